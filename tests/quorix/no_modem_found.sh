#!/usr/bin/env bash
# No modem answers "OK": COM1 never answers, COM2 is a path that does not
# exist, COM3 answers "ok", COM4 answers too late. The summary line and the
# two low tones follow.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need aubio

modem com1 silent
modem com3 lower
modem com4 late

rc=0
DOS_COM1=$WORK/com1 DOS_COM2=$WORK/no-such-device DOS_COM3=$WORK/com3 DOS_COM4=$WORK/com4 \
  DOS_SPEAKER=wav:$WORK/tune.wav "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"

{ banner; progress; printf '\n'; indent; printf 'No modems found.\n \n \n'; } >"$WORK/expected"
check_screen "$WORK/expected" "$WORK/screen"

e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/tune.wav" 500 147 147
e2e_finish
