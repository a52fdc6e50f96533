#!/usr/bin/env bash
# The port's terminal settings are given back: a pty set to `stty sane 9600`
# has the same settings after a run that found a modem on it, and after one
# whose open of it failed for want of a thread.
source "$(dirname "$0")/lib.sh"
need socat
need stty

modem com1 echo-ok
stty -F "$WORK/com1" sane 9600
before=$(stty -F "$WORK/com1" -g)

check_settings() {
  local after
  after=$(stty -F "$WORK/com1" -g)
  [ "$after" = "$before" ] || { echo "FAIL: $1: the settings were $before, are $after" >&2; exit 1; }
}

rc=0
DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
  "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc" >&2; exit 1; }
grep -q 'Found one on COM 1' "$WORK/screen" || { echo "FAIL: the modem on COM1 was not found" >&2; exit 1; }
check_settings "after a modem was found"

if command -v prlimit >/dev/null; then
  as_user=()
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$WORK"
    chmod 666 "$(readlink -f "$WORK/com1")"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    "${as_user[@]}" prlimit --nproc=1 "$BLARON_BIN/quorix" >"$WORK/screen" || true
  grep -q 'No modems found.' "$WORK/screen" || { echo "FAIL: the open did not fail as meant" >&2; exit 1; }
  check_settings "after a failed open"
fi
echo "PASS"
