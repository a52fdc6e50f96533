#!/usr/bin/env bash
# Four scripted modems on pty pairs: COM1 answers "OK" with its echo, COM2
# answers "ok", COM3 answers "OK" after 3.5 s, COM4 answers "OK" without
# echo. Only COM1 and COM4 are reported, each with its rising tune.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need aubio

modem com1 echo-ok
modem com2 lower
modem com3 late
modem com4 ok

rc=0
DOS_COM1=$WORK/com1 DOS_COM2=$WORK/com2 DOS_COM3=$WORK/com3 DOS_COM4=$WORK/com4 \
  DOS_SPEAKER=wav:$WORK/tune.wav "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"

{ banner; progress; printf ' \n'; indent; printf 'Found one on COM 1 \n'; indent
  printf 'Found one on COM 4\n \n \n'; } >"$WORK/expected"
check_screen "$WORK/expected" "$WORK/screen"

for port in com1 com2 com3 com4; do
  got=$(commands_received $port)
  [ "$got" = "b'ATZ\\r'" ] || e2e_fail "$port received $got, expected ATZ and CR once"
done

e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/tune.wav" 62.5 1047 1175 1319 1397 1568 1047 1175 1319 1397 1568
e2e_finish
