#!/bin/bash
# SRVLIST on DOSBox's own IPX tunnel server: DOSBox runs headless with
# "ipxnet startserver" in a namespace that has only loopback (the server binds
# every address); sapresponder and SRVLIST attach to it with IPX_TUNNEL.
# tshark decodes the query inside its UDP datagram on the way to the server.

. "$(dirname "$0")/netns_lib.sh"
SRVLIST="$BLARON_BIN/srvlist"
RESPONDER="$BLARON_BIN/sapresponder"
for program in "$SRVLIST" "$RESPONDER"; do
  [ -x "$program" ] || e2e_abort "$program is not built"
done
command -v dosbox >/dev/null || e2e_abort "dosbox is not installed"
NS="${TAG}d"
PORT=19900
MARKER_PORT=19901
make_namespace "$NS"

cat >"$WORK/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=fixed 1000
[mixer]
nosound=true
[ipx]
ipx=true
[autoexec]
ipxnet startserver $PORT
CONF
# DOSBox keeps its own settings under HOME; this one is the test's.
HOME="$WORK" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ip netns exec "$NS" dosbox -conf "$WORK/dosbox.conf" -noconsole >"$WORK/dosbox.out" 2>&1 &
E2E_PIDS+=("$!")
# DOSBox holds its messages in a buffer while it runs: its socket says when
# the server is up.
for i in $(seq 100); do
  [ -n "$(ip netns exec "$NS" ss -Hlun "sport = :$PORT")" ] && break
  sleep 0.1
done
[ -n "$(ip netns exec "$NS" ss -Hlun "sport = :$PORT")" ] \
  || e2e_abort "DOSBox's IPX server did not start: $(cat "$WORK/dosbox.out")"

export IPX_TUNNEL="127.0.0.1:$PORT"
ip netns exec "$NS" "$RESPONDER" --server ACCTSRV --servers 6 >"$WORK/responder.out" 2>&1 &
responder=$!
E2E_PIDS+=("$responder")
e2e_wait_for "$WORK/responder.out" ready 50 || e2e_abort "the responder did not attach: $(cat "$WORK/responder.out")"
# The responder's node is its address and UDP port as the server sees them.
responder_port=$(ip netns exec "$NS" ss -Huanp | awk -v pid="pid=$responder," '
  index($0, pid) { n = split($4, part, ":"); print part[n] }')
[ -n "$responder_port" ] || e2e_abort "cannot find the responder's port"
node=$(printf '7F000001%04X' "$responder_port")

# tshark reads IPX in UDP only when told which port carries it.
start_capture "$NS" lo "$WORK/query.txt" "udp port $PORT or udp port $MARKER_PORT" \
  -d "udp.port==$PORT,ipx" -Y "udp.port == $MARKER_PORT || (udp.dstport == $PORT && ipxsap.packet_type == 1)" \
  -T fields -E separator=, -e udp.dstport -e ipxsap.packet_type -e ipx.dst.node -e ipx.dst.socket \
  -e ipxsap.server.type
sync_capture ip netns exec "$NS" bash -c "echo marker >/dev/udp/127.0.0.1/$MARKER_PORT"

mkdir "$WORK/run"
(cd "$WORK/run" && ip netns exec "$NS" "$SRVLIST" SLST) >"$WORK/srvlist.out" 2>&1 \
  || e2e_fail "srvlist exit code $?: $(cat "$WORK/srvlist.out")"
stop_capture 0x0452

{
  printf '"CONTROL"\r\n'
  printf '"ACCTSRV","00000000:%s:5104","1"\r\n' "$node"
  for n in 1 2 3 4 5 6; do printf '"FS0000%d","00000000:%s:5104","1"\r\n' "$n" "$node"; done
} >"$WORK/expected.txt"
cmp "$WORK/expected.txt" "$WORK/run/SAPOUT.TXT" \
  || e2e_fail "SAPOUT.TXT is not as expected: $(od -c "$WORK/run/SAPOUT.TXT" | head -20)"

echo "$PORT,1,ff:ff:ff:ff:ff:ff,0x0452,0x0004" >"$WORK/query.expected"
grep -v "^$MARKER_PORT," "$WORK/query.txt" | diff "$WORK/query.expected" - \
  || e2e_fail "the query on the wire is not one SAP query as expected"
e2e_finish
