#!/usr/bin/env bash
# A port that another process has open is in use, whatever name either of
# them gave it and whether or not that process took any lock: quorix leaves
# it alone, names the process on standard error, and the modem on it is sent
# nothing. The program that provides a pseudo-terminal (socat here, holding
# its master side and its slave too) is the modem's end, not a user: with
# only socat left, the modem is found.
#
# minicom, when installed, is the program users run: given the port by a
# link, it writes its lock file under the link's name, which no reader of
# the device's own lock names looks for.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need stty

modem com1 echo-ok
device=$(readlink -f "$WORK/com1")
# A name as /dev/serial/by-id gives one: a link to the device.
mkdir "$WORK/dev"
ln -s "$device" "$WORK/dev/modem"
stty -F "$WORK/com1" sane 9600
before=$(stty -F "$WORK/com1" -g)
{ banner; progress; printf '\n'; indent; printf 'No modems found.\n \n \n'; } >"$WORK/no-modem"

# run COM1: quorix with COM1 on that path.
run() {
  local rc=0
  env DOS_COM1="$1" DOS_COM2="$WORK/absent2" DOS_COM3="$WORK/absent3" DOS_COM4="$WORK/absent4" DOS_SPEAKER=none \
    "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" </dev/null || rc=$?
  [ "$rc" -eq 0 ] || { e2e_fail "exit code $rc"; cat "$WORK/stderr" >&2; }
}

# left_alone CASE COM1 PID NAME: the last run left COM1 alone, naming
# process PID (NAME).
left_alone() {
  local failures_before=$E2E_FAILURES
  check_screen "$WORK/no-modem" "$WORK/screen"
  commands_received com1 | grep -q ATZ && e2e_fail "$1: the modem was sent ATZ"
  local got
  got=$(stty -F "$WORK/com1" -g)
  [ "$got" = "$before" ] || e2e_fail "$1: the settings were $before, are $got"
  local expected="quorix: COM1 ($2): in use by process $3 ($4); left alone"
  [ "$(cat "$WORK/stderr")" = "$expected" ] || {
    e2e_fail "$1: standard error was:"; cat "$WORK/stderr" >&2; echo "expected: $expected" >&2; }
  [ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "$1"
}

# A process that opened the port by one name and took no lock at all, while
# quorix is given the other name.
for held_as in link device; do
  if [ "$held_as" = link ]; then held=$WORK/dev/modem probed=$device; else held=$device probed=$WORK/dev/modem; fi
  bash -c 'exec 3<>"$1" && exec sleep 600' holder "$held" &
  holder=$!
  E2E_PIDS+=("$holder")
  for _ in $(seq 100); do [ "$(cat "/proc/$holder/comm" 2>/dev/null)" = sleep ] && break; sleep 0.1; done
  run "$probed"
  left_alone "held open as $held, probed as $probed" "$probed" "$holder" sleep
  kill "$holder"; wait "$holder" 2>/dev/null || true
done

if command -v minicom >/dev/null && command -v tmux >/dev/null; then
  . "$BLARON_SOURCE/tests/lib/tmux.sh"
  # No init or reset string: whatever reaches the modem comes from quorix.
  printf 'pu minit\npu mreset\n' >"$WORK/.minirc.dfl"
  link=$WORK/dev/quorix-test-$$
  ln -s "$device" "$link"
  LOCK=/run/lock/LCK..${link##*/}
  LOCK_FILES+=("$LOCK")
  T new-session -d -s minicom -x 80 -y 25 "HOME='$WORK' exec minicom -D '$link'"
  wait_for "$LOCK"
  for _ in $(seq 50); do [ -s "$LOCK" ] && break; sleep 0.1; done
  minicom=$(tr -d ' \n' <"$LOCK")
  before=$(stty -F "$WORK/com1" -g)  # as minicom set it
  run "$device"
  left_alone "minicom -D a link, its lock file $LOCK" "$device" "$minicom" minicom
  kill "$minicom" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$minicom" 2>/dev/null || break; sleep 0.1; done
else
  echo "skipped: the minicom case needs minicom and tmux"
fi

# Only socat, which provides the pty, has it open now.
failures_before=$E2E_FAILURES
run "$device"
grep -q "Found one on COM 1" "$WORK/screen" || { e2e_fail "the modem was not found"; cat "$WORK/screen"; }
[ ! -s "$WORK/stderr" ] || { e2e_fail "standard error was:"; cat "$WORK/stderr" >&2; }
[ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "the pty's provider does not count as a user"
e2e_finish
