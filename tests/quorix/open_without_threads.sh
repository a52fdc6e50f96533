#!/usr/bin/env bash
# A process limit that leaves no room for the port's reader thread (limit 1)
# or for its sender thread (limit 2): the open fails like any other, the port
# counts as not found and the run ends normally with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need prlimit

modem com1 echo-ok

# RLIMIT_NPROC does not bind root: run as nobody, who then needs to reach
# the pty. Any other user already owns more processes than the limit allows.
as_user=()
quorix=$BLARON_BIN/quorix
if [ "$(id -u)" -eq 0 ]; then
  e2e_need setpriv
  chmod 755 "$WORK"
  chmod 666 "$(readlink -f "$WORK/com1")"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  quorix=$(e2e_program_for_all quorix)
fi

{ banner; progress; printf '\n'; indent; printf 'No modems found.\n \n \n'; } >"$WORK/expected"
for limit in 1 2; do
  echo "process limit $limit"
  rc=0
  DOS_COM1=$WORK/com1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    "${as_user[@]}" prlimit --nproc="$limit" "$quorix" >"$WORK/screen" 2>"$WORK/stderr" || rc=$?
  [ "$rc" -eq 0 ] || { e2e_fail "exit code $rc"; cat "$WORK/stderr" >&2; }
  check_screen "$WORK/expected" "$WORK/screen"
done
e2e_finish
