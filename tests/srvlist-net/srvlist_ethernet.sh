#!/bin/bash
# SRVLIST over raw Ethernet between two namespaces joined by a veth pair,
# sending in each framing and hearing each framing: its query on the wire as
# tshark decodes it, and in SAPOUT.TXT the servers that a SAP responder in the
# other namespace advertises in the next framing.

. "$(dirname "$0")/netns_lib.sh"
SRVLIST="$BLARON_BIN/srvlist"
RESPONDER="$BLARON_BIN/sapresponder"
for program in "$SRVLIST" "$RESPONDER" "$BLARON_BIN/ethlink_check"; do
  [ -x "$program" ] || e2e_abort "$program is not built"
done
make_veth_pair

# Seven servers: one full reply, so the file's lines have one order.
{
  printf '"CONTROL"\r\n'
  printf '"ACCTSRV","1A2B3C4D:02000000000B:5104","2"\r\n'
  for n in 1 2 3 4 5 6; do printf '"FS0000%d","1A2B3C4D:02000000000B:5104","2"\r\n' "$n"; done
} >"$WORK/expected.txt"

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
  answer=${FRAMES[$(( (i + 1) % 4 ))]}
  echo "SRVLIST sending $frame, the responder answering in $answer"
  IPX_INTERFACE=vethB IPX_FRAME=$answer IPX_NETWORK=1A2B3C4D ip netns exec "$NS_B" \
    "$RESPONDER" --server ACCTSRV --servers 6 --hops 2 >"$WORK/responder.out" 2>&1 &
  responder=$!
  E2E_PIDS+=("$responder")
  e2e_wait_for "$WORK/responder.out" ready 50 || e2e_abort "the responder did not start: $(cat "$WORK/responder.out")"
  start_capture "$NS_B" vethB "$WORK/query.txt" ipx -Y "eth.src == $MAC_A" -T fields -E separator=, \
    -e frame.protocols -e llc.type -e ipxsap.packet_type -e ipx.dst.node -e ipx.dst.socket -e ipxsap.server.type \
    -e ipx.src.net -e ipx.src.node -e frame.len
  sync_capture marker
  mkdir -p "$WORK/run$i"
  (cd "$WORK/run$i" && IPX_INTERFACE=vethA IPX_FRAME=$frame IPX_NETWORK=BEEF ip netns exec "$NS_A" "$SRVLIST" SLST) \
    >"$WORK/srvlist.out" 2>&1 || e2e_fail "$frame: srvlist exit code $?: $(cat "$WORK/srvlist.out")"
  stop_capture 0x0452
  kill "$responder"
  wait "$responder"

  cmp "$WORK/expected.txt" "$WORK/run$i/SAPOUT.TXT" \
    || e2e_fail "$frame/$answer: SAPOUT.TXT is not as expected: $(od -c "$WORK/run$i/SAPOUT.TXT" | head -20)"

  # Padded to 60 bytes; the source is the interface and IPX_NETWORK.
  echo "${DISSECTED[$frame]},1,ff:ff:ff:ff:ff:ff,0x0452,0x0004,0x0000beef,$MAC_A,60" >"$WORK/query.expected"
  grep -v ",02:00:00:00:00:99," "$WORK/query.txt" | diff "$WORK/query.expected" - \
    || e2e_fail "$frame: the query on the wire is not one SAP query as expected"
done
e2e_finish
