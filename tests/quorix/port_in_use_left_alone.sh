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
need socat
need stty
need setsid
[ -d /run/lock ] || { echo "skipped: no /run/lock"; exit 77; }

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
  [ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc" >&2; cat "$WORK/stderr" >&2; exit 1; }
}

# left_alone CASE REASON: the last run left COM1 alone, saying REASON.
left_alone() {
  check_screen "$WORK/no-modem" "$WORK/screen"
  local got
  got=$(commands_received com1)
  [ -z "$got" ] || { echo "FAIL: $1: the modem was sent $got" >&2; exit 1; }
  got=$(stty -F "$WORK/com1" -g)
  [ "$got" = "$before" ] || { echo "FAIL: $1: the settings were $before, are $got" >&2; exit 1; }
  local expected="quorix: COM1 ($WORK/com1): $2; left alone"
  [ "$(cat "$WORK/stderr")" = "$expected" ] || {
    echo "FAIL: $1: standard error was:" >&2; cat "$WORK/stderr" >&2; echo "expected: $expected" >&2; exit 1; }
  echo "ok - $1"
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
PIDS+=($owner)
for spelling in underscore colon; do
  lock_file com1 "$spelling"
  printf '%10d\n' "$owner" >"$LOCK"
  run
  left_alone "UUCP lock file $LOCK" "in use by process $owner (lock file $LOCK)"
  [ "$(cat "$LOCK")" = "$(printf '%10d' "$owner")" ] || { echo "FAIL: $LOCK was changed" >&2; exit 1; }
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
true &
dead=$!
wait "$dead"
lock_file com1
printf '%10d\n' "$dead" >"$LOCK"
run
grep -q "Found one on COM 1" "$WORK/screen" || {
  echo "FAIL: a stale lock file kept the modem from being found:" >&2; cat "$WORK/stderr" >&2; exit 1; }
[ ! -s "$WORK/stderr" ] || { echo "FAIL: standard error was:" >&2; cat "$WORK/stderr" >&2; exit 1; }
[ ! -e "$LOCK" ] || { echo "FAIL: $LOCK is left behind" >&2; exit 1; }
echo "ok - stale UUCP lock file"
echo "PASS"
