#!/usr/bin/env bash
# A port whose device exists but cannot be opened gets one line on standard
# error naming the port, the device and the reason; the screen stays the
# one of a machine without that port, and ports that do not exist get no
# line. Run as nobody: COM1 is a pty that only root and group dialout may
# open, then a pty that root holds in exclusive mode.
source "$(dirname "$0")/lib.sh"
e2e_need socat
[ "$(id -u)" -eq 0 ] || e2e_skip "needs root to run quorix as another user"
e2e_need setpriv

modem com1 echo-ok
device=$(readlink -f "$WORK/com1")
chmod 755 "$WORK"
quorix=$(e2e_program_for_all quorix)
{ banner; progress; printf '\n'; indent; printf 'No modems found.\n \n \n'; } >"$WORK/no-modem"

# refused CASE REASON: quorix as nobody says REASON about COM1, and only that.
refused() {
  local failures_before=$E2E_FAILURES
  local rc=0
  DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$quorix" >"$WORK/screen" 2>"$WORK/stderr" || rc=$?
  [ "$rc" -eq 0 ] || e2e_fail "$1: exit code $rc"
  check_screen "$WORK/no-modem" "$WORK/screen"
  local expected="quorix: COM1 ($WORK/com1): cannot open: $2"
  [ "$(cat "$WORK/stderr")" = "$expected" ] || {
    e2e_fail "$1: standard error was:"; cat "$WORK/stderr" >&2; echo "expected: $expected" >&2; }
  [ "$E2E_FAILURES" -ne "$failures_before" ] || e2e_pass "$1"
}

# As a serial port is: owned by root and group dialout, which nobody is not in.
if getent group dialout >/dev/null; then
  chgrp dialout "$device"
  chmod 660 "$device"
  refused "no permission" "Permission denied (the device's group is dialout)"
else
  chmod 600 "$device"
  refused "no permission" "Permission denied"
fi

chmod 666 "$device"
hold com1 exclusive
refused "busy" "Device or resource busy"
e2e_finish
