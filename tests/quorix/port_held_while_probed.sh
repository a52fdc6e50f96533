#!/usr/bin/env bash
# While quorix probes COM1 (in the three-second wait after "ATZ") the port is
# busy for every other program: its UUCP lock file names quorix's process,
# it is in exclusive mode, its flock lock is taken, and a second quorix
# leaves it alone. quorix is stopped (SIGSTOP) in the wait while the checks
# run, so that they do not race its end. After the run none of this is left.
source "$(dirname "$0")/lib.sh"
need socat
need flock
[ -d /run/lock ] || { echo "skipped: no /run/lock"; exit 77; }

modem com1 silent
lock_file com1
hold_port="$(dirname "$0")/hold-port"
ports=(DOS_COM1="$WORK/com1" DOS_COM2="$WORK/absent2" DOS_COM3="$WORK/absent3" DOS_COM4="$WORK/absent4"
       DOS_SPEAKER=none)

env "${ports[@]}" "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" &
quorix=$!
PIDS+=($quorix)
for i in $(seq 100); do [ -n "$(commands_received com1)" ] && break; sleep 0.1; done
[ -n "$(commands_received com1)" ] || { echo "FAIL: ATZ never came" >&2; exit 1; }
kill -STOP "$quorix"

[ "$(cat "$LOCK" 2>/dev/null)" = "$(printf '%10d' "$quorix")" ] || {
  echo "FAIL: $LOCK does not name quorix ($quorix):" >&2; cat "$LOCK" >&2; exit 1; }
[ "$(stat -c %a "$LOCK")" = 644 ] || { echo "FAIL: $LOCK is not readable by all" >&2; exit 1; }
[ "$("$hold_port" "$WORK/com1" is-exclusive)" = 1 ] || { echo "FAIL: not in exclusive mode" >&2; exit 1; }
! flock -n "$WORK/com1" true || { echo "FAIL: the flock lock is free" >&2; exit 1; }
env "${ports[@]}" "$BLARON_BIN/quorix" >"$WORK/screen2" 2>"$WORK/stderr2"
expected="quorix: COM1 ($WORK/com1): in use by process $quorix (lock file $LOCK); left alone"
[ "$(cat "$WORK/stderr2")" = "$expected" ] || {
  echo "FAIL: a second quorix said:" >&2; cat "$WORK/stderr2" >&2; echo "expected: $expected" >&2; exit 1; }
echo "ok - busy while probed"
kill -CONT "$quorix"

rc=0
wait "$quorix" || rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc" >&2; exit 1; }
[ ! -s "$WORK/stderr" ] || { echo "FAIL: standard error was:" >&2; cat "$WORK/stderr" >&2; exit 1; }
[ ! -e "$LOCK" ] || { echo "FAIL: $LOCK is left behind" >&2; exit 1; }
[ "$("$hold_port" "$WORK/com1" is-exclusive)" = 0 ] || { echo "FAIL: left in exclusive mode" >&2; exit 1; }
flock -n "$WORK/com1" true || { echo "FAIL: the flock lock stays" >&2; exit 1; }
echo "ok - free after the run"
echo "PASS"
