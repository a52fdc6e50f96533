#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while COM1 is being probed (after "ATZ", in the
# three-second wait): the run ends by the signal, and the pty has the
# settings it had before (stty sane 9600), is out of exclusive mode, holds no
# flock lock, and its UUCP lock file is gone.
source "$(dirname "$0")/lib.sh"
need socat
need stty
need flock
[ -d /run/lock ] || { echo "skipped: no /run/lock"; exit 77; }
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
  [ "$(commands_received com1 | wc -l)" -gt "$commands_before" ] || { echo "FAIL: ATZ never came" >&2; exit 1; }
  during=$(stty -F "$WORK/com1" -g)
  [ "$during" != "$before" ] || { echo "FAIL: the port was not set up for the probe" >&2; exit 1; }

  kill -s "$signal" "$quorix"
  rc=0
  wait "$quorix" || rc=$?
  expected_rc=$((128 + $(kill -l "$signal")))
  [ "$rc" -eq "$expected_rc" ] || { echo "FAIL: exit status $rc, expected $expected_rc (SIG$signal)" >&2; exit 1; }

  after=$(stty -F "$WORK/com1" -g)
  [ "$after" = "$before" ] || { echo "FAIL: SIG$signal: the settings were $before, are $after" >&2; exit 1; }
  [ "$("$hold_port" "$WORK/com1" is-exclusive)" = 0 ] || {
    echo "FAIL: SIG$signal: left in exclusive mode" >&2; exit 1; }
  flock -n "$WORK/com1" true || { echo "FAIL: SIG$signal: the flock lock stays" >&2; exit 1; }
  [ ! -e "$LOCK" ] || { echo "FAIL: SIG$signal: $LOCK is left behind" >&2; exit 1; }
  [ ! -e "/run/lock/.quorix.$quorix" ] || { echo "FAIL: SIG$signal: a lock being made is left" >&2; exit 1; }
done
echo "PASS"
