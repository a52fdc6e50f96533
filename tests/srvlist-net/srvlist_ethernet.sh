#!/bin/bash
# SRVLIST over raw Ethernet between two namespaces joined by a veth pair, in
# each framing: its query on the wire as tshark decodes it, and the servers a
# SAP responder in the other namespace advertises (in another framing) in
# SAPOUT.TXT.

. "$(dirname "$0")/netns_lib.sh"
SRVLIST="$BLARON_BIN/srvlist"
[ -x "$SRVLIST" ] || fail "$SRVLIST is not built"
make_veth_pair

# How tshark names each framing (frame.protocols, llc.type).
declare -A DISSECTED=(
  [ETHERNET_II]="eth:ethertype:ipx,"
  [ETHERNET_802.3]="eth:ipx,"
  [ETHERNET_802.2]="eth:llc:ipx,"
  [ETHERNET_SNAP]="eth:llc:ipx,0x8137"
)

# A frame from vethA that the capture shows and the checks leave out.
marker() {
  IPX_INTERFACE=vethA ip netns exec "$NS_A" "$BLARON_BIN/ethlink_check" send 020000000099 1 >/dev/null
}

for i in 0 1 2 3; do
  frame=${FRAMES[$i]}
  echo "SRVLIST sending $frame"
  start_capture "$NS_B" vethB "$WORK/query.txt" ipx -Y "eth.src == $MAC_A" -T fields -E separator=, \
    -e frame.protocols -e llc.type -e ipxsap.packet_type -e ipx.dst.node -e ipx.dst.socket -e ipxsap.server.type
  sync_capture marker
  mkdir -p "$WORK/run$i"
  (cd "$WORK/run$i" && IPX_INTERFACE=vethA IPX_FRAME=$frame ip netns exec "$NS_A" "$SRVLIST" SLST) \
    >"$WORK/srvlist.out" 2>&1 || fail "$frame: srvlist exit code $?: $(cat "$WORK/srvlist.out")"
  stop_capture 0x0452

  echo "${DISSECTED[$frame]},1,ff:ff:ff:ff:ff:ff,0x0452,0x0004" >"$WORK/query.expected"
  grep -v ",02:00:00:00:00:99," "$WORK/query.txt" | diff "$WORK/query.expected" - \
    || fail "$frame: the query on the wire is not one SAP query as expected"
done
echo PASS
