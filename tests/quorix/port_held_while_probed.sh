#!/usr/bin/env bash
# While quorix probes COM1 (in the three-second wait after "ATZ") the port is
# busy for every other program: its UUCP lock file names quorix's process,
# it is in exclusive mode, its flock lock is taken, and a second quorix
# leaves it alone. quorix is stopped (SIGSTOP) in the wait while the checks
# run, so that they do not race its end. After the run none of this is left.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need flock
[ -d /run/lock ] || e2e_skip "no /run/lock"

modem com1 silent
lock_file com1
hold_port="$(dirname "$0")/hold-port"
ports=(DOS_COM1="$WORK/com1" DOS_COM2="$WORK/absent2" DOS_COM3="$WORK/absent3" DOS_COM4="$WORK/absent4"
       DOS_SPEAKER=none)

failures_before=$E2E_FAILURES
env "${ports[@]}" "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" &
quorix=$!
E2E_PIDS+=($quorix)
for i in $(seq 100); do [ -n "$(commands_received com1)" ] && break; sleep 0.1; done
[ -n "$(commands_received com1)" ] || e2e_fail "ATZ never came"
kill -STOP "$quorix"

[ "$(cat "$LOCK" 2>/dev/null)" = "$(printf '%10d' "$quorix")" ] || {
  e2e_fail "$LOCK does not name quorix ($quorix):"; cat "$LOCK" >&2; }
[ "$(stat -c %a "$LOCK")" = 644 ] || e2e_fail "$LOCK is not readable by all"
[ "$("$hold_port" "$WORK/com1" is-exclusive)" = 1 ] || e2e_fail "not in exclusive mode"
! flock -n "$WORK/com1" true || e2e_fail "the flock lock is free"
env "${ports[@]}" "$BLARON_BIN/quorix" >"$WORK/screen2" 2>"$WORK/stderr2"
expected="quorix: COM1 ($WORK/com1): in use by process $quorix (lock file $LOCK); left alone"
[ "$(cat "$WORK/stderr2")" = "$expected" ] || {
  e2e_fail "a second quorix said:"; cat "$WORK/stderr2" >&2; echo "expected: $expected" >&2; }
[ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "busy while probed"
failures_before=$E2E_FAILURES
kill -CONT "$quorix"

rc=0
wait "$quorix" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"
[ ! -s "$WORK/stderr" ] || { e2e_fail "standard error was:"; cat "$WORK/stderr" >&2; }
[ ! -e "$LOCK" ] || e2e_fail "$LOCK is left behind"
[ "$("$hold_port" "$WORK/com1" is-exclusive)" = 0 ] || e2e_fail "left in exclusive mode"
flock -n "$WORK/com1" true || e2e_fail "the flock lock stays"
[ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "free after the run"
e2e_finish
