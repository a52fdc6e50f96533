#!/usr/bin/env bash
# The found tune through ALSA: DOS_SPEAKER=alsa:DEVICE with ALSA's own file
# plugin (which writes what it is given to a WAV file over the null device),
# so the tune is heard on a machine without a sound card.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need aubio

modem com3 echo-ok

rc=0
DOS_COM1=$WORK/absent1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/com3 DOS_COM4=$WORK/absent4 \
  DOS_SPEAKER="alsa:file:FILE=$WORK/alsa.wav,FORMAT=wav" "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"

{ banner; progress; printf ' \n'; indent; printf 'Found one on COM 3 \n \n'; } >"$WORK/expected"
check_screen "$WORK/expected" "$WORK/screen"
e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/alsa.wav" 62.5 1047 1175 1319 1397 1568
e2e_finish
