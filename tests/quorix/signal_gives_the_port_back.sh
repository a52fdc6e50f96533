#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while COM1 is being probed (after "ATZ", in the
# three-second wait): the run ends by the signal, and the pty has the
# settings it had before (stty sane 9600), is out of exclusive mode, holds no
# flock lock, and its UUCP lock file is gone.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need stty
e2e_need flock
[ -d /run/lock ] || e2e_skip "no /run/lock"
set -m  # a background job of a script would otherwise ignore SIGINT

modem com1 silent
lock_file com1
hold_port="$(dirname "$0")/hold-port"

for signal in INT TERM HUP; do
  echo "SIG$signal"
  stty -F "$WORK/com1" sane 9600
  before=$(stty -F "$WORK/com1" -g)
  commands_before=$(commands_received com1 | wc -l)

  DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" &
  quorix=$!
  for i in $(seq 100); do
    [ "$(commands_received com1 | wc -l)" -gt "$commands_before" ] && break
    sleep 0.1
  done
  [ "$(commands_received com1 | wc -l)" -gt "$commands_before" ] || e2e_fail "ATZ never came"
  during=$(stty -F "$WORK/com1" -g)
  [ "$during" != "$before" ] || e2e_fail "the port was not set up for the probe"

  kill -s "$signal" "$quorix"
  rc=0
  wait "$quorix" || rc=$?
  expected_rc=$((128 + $(kill -l "$signal")))
  [ "$rc" -eq "$expected_rc" ] || e2e_fail "exit status $rc, expected $expected_rc (SIG$signal)"

  after=$(stty -F "$WORK/com1" -g)
  [ "$after" = "$before" ] || e2e_fail "SIG$signal: the settings were $before, are $after"
  [ "$("$hold_port" "$WORK/com1" is-exclusive)" = 0 ] || {
    e2e_fail "SIG$signal: left in exclusive mode"; }
  flock -n "$WORK/com1" true || e2e_fail "SIG$signal: the flock lock stays"
  [ ! -e "$LOCK" ] || e2e_fail "SIG$signal: $LOCK is left behind"
  [ ! -e "/run/lock/.quorix.$quorix" ] || e2e_fail "SIG$signal: a lock being made is left"
done
e2e_finish
