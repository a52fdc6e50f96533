#!/usr/bin/env bash
# iaxmodem, a software modem written by others, on COM2; the other ports
# are paths that do not exist. iaxmodem reads its configuration from
# /etc/iaxmodem/NAME, so it runs in a mount and network namespace of its own
# with that folder bound to a scratch one.
source "$(dirname "$0")/lib.sh"
e2e_need iaxmodem
e2e_need unshare
e2e_need aubio

mkdir -p "$WORK/iax"
name=quorix$$
cat >"$WORK/iax/$name" <<CONF
device          $WORK/ttyIAX
owner           root:root
mode            660
port            4570
refresh         0
server          127.0.0.1
peername        $name
secret          none
codec           slinear
CONF
[ -d /etc/iaxmodem ] || e2e_skip "/etc/iaxmodem is missing (iaxmodem not installed as a package)"
unshare -m -n true 2>/dev/null || e2e_skip "cannot make mount and network namespaces here"
unshare -m -n sh -c "ip link set lo up 2>/dev/null; mount --bind '$WORK/iax' /etc/iaxmodem && exec iaxmodem $name" \
  >"$WORK/iaxmodem.log" 2>&1 &
E2E_PIDS+=($!)
wait_for "$WORK/ttyIAX"

rc=0
DOS_COM1=$WORK/absent1 DOS_COM2=$WORK/ttyIAX DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 \
  DOS_SPEAKER=wav:$WORK/tune.wav "$BLARON_BIN/quorix" >"$WORK/screen" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"

{ banner; progress; printf ' \n'; indent; printf 'Found one on COM 2 \n \n'; } >"$WORK/expected"
check_screen "$WORK/expected" "$WORK/screen"
e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/tune.wav" 62.5 1047 1175 1319 1397 1568
e2e_finish
