#!/bin/bash
# The raw Ethernet link between two namespaces: every framing sent is read
# back whole by a receiver set to another framing; frames for another node are
# skipped; a burst sent while the receiver is not reading waits in the kernel;
# without CAP_NET_RAW the link does not open.

. "$(dirname "$0")/netns_lib.sh"
CHECK="$BLARON_BIN/ethlink_check"
[ -x "$CHECK" ] || e2e_abort "$CHECK is not built"
make_veth_pair
node_b=$(mac_of "$NS_B" vethB)

for i in 0 1 2 3; do
  send_frame=${FRAMES[$i]}
  recv_frame=${FRAMES[$(( (i + 1) % 4 ))]}
  echo "sending $send_frame, receiving as $recv_frame"
  IPX_INTERFACE=vethB IPX_FRAME=$recv_frame ip netns exec "$NS_B" \
    "$CHECK" recv 310 1500 >"$WORK/recv.txt" 2>"$WORK/recv.err" &
  receiver=$!
  e2e_wait_for "$WORK/recv.txt" '^node ' 50 || e2e_abort "the receiver did not start: $(cat "$WORK/recv.err")"
  send() {
    IPX_INTERFACE=vethA IPX_FRAME=$send_frame IPX_NETWORK=1A2B3C4D ip netns exec "$NS_A" "$CHECK" send "$@"
  }
  send 020000000099 1 >/dev/null || e2e_abort "sending to another node failed"
  send ffffffffffff 300 >"$WORK/sent.txt" || e2e_abort "sending broadcasts failed"
  send "$node_b" 10 >>"$WORK/sent.txt" || e2e_abort "sending to the receiver's node failed"
  wait "$receiver" || e2e_fail "the receiver got $(( $(wc -l <"$WORK/recv.txt") - 1 )) of 310 packets: $(cat "$WORK/recv.err")"
  tail -n +2 "$WORK/recv.txt" | cmp -s - "$WORK/sent.txt" \
    || e2e_fail "$send_frame: packets received differ from those sent"
  grep -qE "^ffff.{4}0004.{24}1a2b3c4d" "$WORK/sent.txt" || e2e_fail "the source network is not IPX_NETWORK"
done

echo "opening without CAP_NET_RAW"
if IPX_INTERFACE=vethA ip netns exec "$NS_A" setpriv --inh-caps=-all --bounding-set=-net_raw -- \
  "$CHECK" recv 1 0 >"$WORK/nocap.txt" 2>"$WORK/nocap.err"; then
  e2e_fail "the link opened without CAP_NET_RAW"
fi
grep -q "Operation not permitted" "$WORK/nocap.err" || e2e_fail "unexpected error: $(cat "$WORK/nocap.err")"
e2e_finish
