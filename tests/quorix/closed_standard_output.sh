#!/usr/bin/env bash
# Run with standard output closed: the screen goes nowhere, and the WAV file
# opened after it must not stand in for it and collect the screen's text.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need aubio

modem com1 echo-ok

rc=0
DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 \
  DOS_SPEAKER=wav:$WORK/tune.wav "$BLARON_BIN/quorix" >&- || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"
e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/tune.wav" 62.5 1047 1175 1319 1397 1568
e2e_finish
