#!/usr/bin/env bash
# A port that another program uses is a port the machine does not have: with
# a modem on COM1 that would answer, quorix sends it nothing, changes none of
# its settings, reports "No modems found." and says on standard error why it
# left COM1 alone. In use means: another process holds an flock lock on it
# or has it in exclusive mode, a UUCP lock file (either spelling) names a
# live process, it is quorix's own controlling terminal, or it is the system
# console. A lock file whose process has ended does not count: it is removed,
# the modem is found, and no lock file is left.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need stty
e2e_need setsid
[ -d /run/lock ] || e2e_skip "no /run/lock"

modem com1 echo-ok
stty -F "$WORK/com1" sane 9600
before=$(stty -F "$WORK/com1" -g)
ports=(DOS_COM1="$WORK/com1" DOS_COM2="$WORK/absent2" DOS_COM3="$WORK/absent3" DOS_COM4="$WORK/absent4"
       DOS_SPEAKER=none)
{ banner; progress; printf '\n'; indent; printf 'No modems found.\n \n \n'; } >"$WORK/no-modem"

# run [PREFIX...]: quorix on COM1, started through PREFIX, its standard
# input $INPUT.
INPUT=/dev/null
run() {
  local rc=0
  env "${ports[@]}" "$@" "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" <"$INPUT" || rc=$?
  [ "$rc" -eq 0 ] || { e2e_fail "exit code $rc"; cat "$WORK/stderr" >&2; }
}

# left_alone CASE REASON: the last run left COM1 alone, saying REASON.
left_alone() {
  local failures_before=$E2E_FAILURES
  check_screen "$WORK/no-modem" "$WORK/screen"
  local got
  got=$(commands_received com1)
  [ -z "$got" ] || e2e_fail "$1: the modem was sent $got"
  got=$(stty -F "$WORK/com1" -g)
  [ "$got" = "$before" ] || e2e_fail "$1: the settings were $before, are $got"
  local expected="quorix: COM1 ($WORK/com1): $2; left alone"
  [ "$(cat "$WORK/stderr")" = "$expected" ] || {
    e2e_fail "$1: standard error was:"; cat "$WORK/stderr" >&2; echo "expected: $expected" >&2; }
  [ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "$1"
}

hold com1 flock
run
left_alone "flock lock" "in use: another program holds an flock lock on it"
kill "$HOLDER"; wait "$HOLDER" 2>/dev/null || true; rm -f "$WORK/com1.held"

hold com1 exclusive
run
left_alone "exclusive mode" "in use: another program has it in exclusive mode (TIOCEXCL)"
kill "$HOLDER"; wait "$HOLDER" 2>/dev/null || true; rm -f "$WORK/com1.held"

sleep 600 &
owner=$!
E2E_PIDS+=($owner)
for spelling in underscore colon; do
  lock_file com1 "$spelling"
  printf '%10d\n' "$owner" >"$LOCK"
  run
  left_alone "UUCP lock file $LOCK" "in use by process $owner (lock file $LOCK)"
  [ "$(cat "$LOCK")" = "$(printf '%10d' "$owner")" ] || e2e_fail "$LOCK was changed"
  rm -f "$LOCK"
done

INPUT=$WORK/com1 run setsid -w -c
left_alone "controlling terminal" "is this program's own terminal"

if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  # The console is named by sysfs: in a mount namespace of its own, quorix
  # sees a sysfs tty folder whose console is the pty.
  device=$(readlink -f "$WORK/com1")
  numbers=$((16#$(stat -c %t "$device"))):$((16#$(stat -c %T "$device")))
  run unshare -m bash -c 'mount -t tmpfs quorix-test /sys/class/tty && mkdir /sys/class/tty/console /sys/class/tty/ttyX &&
    echo ttyX >/sys/class/tty/console/active && echo "$0" >/sys/class/tty/ttyX/dev && exec "$@"' "$numbers"
  left_alone "system console" "is the system console"
else
  echo "skipped: the system console case needs root and unshare"
fi

# A process that has ended holds nothing.
failures_before=$E2E_FAILURES
true &
dead=$!
wait "$dead"
lock_file com1
printf '%10d\n' "$dead" >"$LOCK"
run
grep -q "Found one on COM 1" "$WORK/screen" || {
  e2e_fail "a stale lock file kept the modem from being found:"; cat "$WORK/stderr" >&2; }
[ ! -s "$WORK/stderr" ] || { e2e_fail "standard error was:"; cat "$WORK/stderr" >&2; }
[ ! -e "$LOCK" ] || e2e_fail "$LOCK is left behind"
[ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "stale UUCP lock file"
e2e_finish
