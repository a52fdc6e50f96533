#!/usr/bin/env bash
# The port's terminal settings are given back: a pty set to `stty sane 9600`
# has the same settings after a run that found a modem on it, and after one
# whose open of it failed for want of a thread.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need stty

modem com1 echo-ok
stty -F "$WORK/com1" sane 9600
before=$(stty -F "$WORK/com1" -g)

check_settings() {
  local after
  after=$(stty -F "$WORK/com1" -g)
  [ "$after" = "$before" ] || e2e_fail "$1: the settings were $before, are $after"
}

rc=0
DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
  "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"
grep -q 'Found one on COM 1' "$WORK/screen" || e2e_fail "the modem on COM1 was not found"
check_settings "after a modem was found"

if command -v prlimit >/dev/null; then
  as_user=()
  quorix=$BLARON_BIN/quorix
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$WORK"
    chmod 666 "$(readlink -f "$WORK/com1")"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    quorix=$(e2e_program_for_all quorix)
  fi
  DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    "${as_user[@]}" prlimit --nproc=1 "$quorix" >"$WORK/screen" || true
  grep -q 'No modems found.' "$WORK/screen" || e2e_fail "the open did not fail as meant"
  check_settings "after a failed open"
fi
e2e_finish
