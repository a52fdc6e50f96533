# Sourced by the tests in this folder: a scratch directory, network namespaces
# and a veth pair of the test's own, all named after the test's process id and
# removed on exit, so parallel runs never meet and nothing reaches the host's
# own network.

. "$(dirname "${BASH_SOURCE[0]}")/../lib/e2e.sh"

TAG="bl$$"
WORK=$E2E_SCRATCH
NAMESPACES=()
e2e_on_exit 'for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null; done'

# make_namespace NAME: a namespace whose only interface is its loopback, up.
make_namespace() {
  [ "$(id -u)" = 0 ] || e2e_skip "making network namespaces needs root"
  command -v ip >/dev/null || e2e_skip "ip (iproute2) is not installed"
  ip netns add "$1" 2>"$WORK/netns.err" || e2e_skip "ip netns add failed: $(cat "$WORK/netns.err")"
  NAMESPACES+=("$1")
  ip -n "$1" link set lo up || e2e_abort "cannot bring up lo in $1"
}

# make_veth_pair: namespaces $NS_A and $NS_B joined by vethA (in A, MAC
# $MAC_A) and vethB (in B, MAC $MAC_B).
MAC_A=02:00:00:00:00:0a
MAC_B=02:00:00:00:00:0b
make_veth_pair() {
  NS_A="${TAG}a"
  NS_B="${TAG}b"
  make_namespace "$NS_A"
  make_namespace "$NS_B"
  ip link add vethA netns "$NS_A" type veth peer name vethB netns "$NS_B" \
    || e2e_skip "cannot make a veth pair"
  ip -n "$NS_A" link set vethA address "$MAC_A" up || e2e_abort "cannot bring up vethA"
  ip -n "$NS_B" link set vethB address "$MAC_B" up || e2e_abort "cannot bring up vethB"
}

# mac_of NS IFACE: the interface's MAC address as 12 hex digits.
mac_of() {
  ip -n "$1" link show "$2" | awk '/link\/ether/ { gsub(":", "", $2); print $2 }'
}

# start_capture NS IFACE OUT FILTER TSHARK_ARGS...: tshark prints one line per
# frame seen on IFACE that passes the capture FILTER to OUT, as it comes.
# tshark's "Capturing on" comes a little before frames really reach it, so
# sync_capture repeats a command that sends a marker frame until one shows.
start_capture() {
  command -v tshark >/dev/null || e2e_abort "tshark is not installed"
  local ns=$1 iface=$2 out=$3 filter=$4
  shift 4
  rm -f "$out"
  CAPTURE_OUT=$out
  ip netns exec "$ns" tshark -l -n -i "$iface" -f "$filter" "$@" >"$out" 2>"$out.log" &
  CAPTURE=$!
  E2E_PIDS+=("$CAPTURE")
}
sync_capture() {
  local i
  for i in $(seq 50); do
    "$@" || e2e_abort "cannot send a marker frame: $*"
    sleep 0.2
    [ -s "$CAPTURE_OUT" ] && return 0
  done
  e2e_abort "tshark saw no marker frame: $(cat "$CAPTURE_OUT.log")"
}
# stop_capture PATTERN: waits up to 5 s for a line matching PATTERN, then ends tshark.
stop_capture() {
  e2e_wait_for "$CAPTURE_OUT" "$1" 50
  kill -INT "$CAPTURE"
  wait "$CAPTURE"
}

FRAMES=(ETHERNET_II ETHERNET_802.3 ETHERNET_802.2 ETHERNET_SNAP)
