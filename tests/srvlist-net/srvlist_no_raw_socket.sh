#!/bin/bash
# SRVLIST on an interface it cannot open: without CAP_NET_RAW (as root with
# the capability dropped, and as an unprivileged user) and on an interface
# that does not exist, IPXInitialize answers F0h and SAPOUT.TXT says so; the
# reason is one line on stderr.

. "$(dirname "$0")/netns_lib.sh"
SRVLIST="$BLARON_BIN/srvlist"
[ -x "$SRVLIST" ] || e2e_abort "$SRVLIST is not built"
command -v setpriv >/dev/null || e2e_skip "setpriv (util-linux) is not installed"
NS="${TAG}n"
make_namespace "$NS"
ip -n "$NS" link add eth0 type veth peer name eth1 || e2e_skip "cannot make a veth pair"
ip -n "$NS" link set eth0 up || e2e_abort "cannot bring up eth0"

printf '"CONTROL"\r\n"ERROR"," - IPX INITIALIZATION CODE   f0"\r\n' >"$WORK/expected.txt"
mkdir -m 777 "$WORK/run"

check() {
  local name=$1 interface=$2 reason=$3
  shift 3
  echo "$name"
  rm -f "$WORK/run/SAPOUT.TXT"
  (cd "$WORK/run" && IPX_INTERFACE=$interface ip netns exec "$NS" "$@" "$SRVLIST" SLST) \
    >"$WORK/out.txt" 2>"$WORK/err.txt"
  local code=$?
  [ "$code" = 1 ] || e2e_fail "$name: exit code $code, expected 1 ($(cat "$WORK/out.txt" "$WORK/err.txt"))"
  [ "$(wc -l <"$WORK/err.txt")" = 1 ] && grep -q "^srvlist: .*$reason" "$WORK/err.txt" \
    || e2e_fail "$name: stderr is not one line giving the reason '$reason': $(cat "$WORK/err.txt")"
  cmp -s "$WORK/run/SAPOUT.TXT" "$WORK/expected.txt" \
    || e2e_fail "$name: SAPOUT.TXT is: $(od -c "$WORK/run/SAPOUT.TXT" 2>&1)"
}

check "CAP_NET_RAW dropped" eth0 "Operation not permitted" setpriv --inh-caps=-all --bounding-set=-net_raw --
check "unprivileged user" eth0 "Operation not permitted" setpriv --reuid=65534 --regid=65534 --clear-groups --
check "no such interface" eth9 "no interface eth9" env
e2e_finish
