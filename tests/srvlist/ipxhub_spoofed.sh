#!/usr/bin/env bash
# ipxhub against forged sources on loopback (stations at 127.0.0.x, as a
# forger's datagrams would come): a flood of registrations does not push out
# a station in use, and broadcasts from one source address cannot make the
# hub send much more than it receives. Runs in a network namespace of its
# own, so that its UDP counters are the hub's and the test's alone.
if [ -z "${IPXHUB_TEST_NETNS:-}" ]; then
  IPXHUB_TEST_NETNS=1 exec unshare --net "$0" "$@" 2>/dev/null
  echo "SKIPPED: cannot make a network namespace"
  exit 77
fi
. "$(dirname "$0")/../lib/e2e.sh"
ip link set lo up || e2e_skip "no loopback in the namespace"
cd "$E2E_SCRATCH" || exit 1

hub_port() { sed -n 's/.*:\([0-9]*\)$/\1/p' "$1"; }

# A station in use (127.0.0.1) heard from every 0.2 s, then 300 forged
# registrations from 127.0.0.2 to 127.0.0.61 in one burst. Afterwards the
# station registers again: only a station the hub still knows is answered,
# since the flood holds every other place.
e2e_start flood.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for flood.out listening || exit 1
/usr/bin/python3 - "$(hub_port flood.out)" >flood.result <<'PY'
import select, socket, sys, time
hub = ("127.0.0.1", int(sys.argv[1]))
register = bytes([0xFF, 0xFF, 0, 30, 0, 0]) + bytes(4) + bytes(6) + b"\x00\x02" + bytes(10) + b"\x00\x02"
def broadcast(socket_number):
    return bytes([0xFF, 0xFF, 0, 30, 0, 0]) + bytes(4) + b"\xff" * 6 + socket_number + bytes(12)

def answered(s, seconds):
    while select.select([s], [], [], seconds)[0]:
        if s.recv(2048)[16:18] == b"\x00\x02":
            return True
    return False

station = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
station.bind(("127.0.0.1", 0))
station.sendto(register, hub)
if not answered(station, 2):
    print("the station was not answered"); sys.exit()
flood = []
for i in range(300):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.%d" % (2 + i % 60), 0))
    flood.append(s)
for round in range(5):
    station.sendto(broadcast(b"\x40\x00"), hub)  # in use: heard from
    time.sleep(0.2)
    for s in flood[round * 60:(round + 1) * 60]:
        s.sendto(register, hub)
time.sleep(0.5)
station.sendto(register, hub)
print("kept" if answered(station, 2) else "pushed out")
PY
e2e_check "a flood of forged registrations: the station in use keeps its place" e2e_equal kept "$(cat flood.result)"
e2e_check "no station in use gave way" e2e_equal 0 "$(grep -c 'left: gave way' flood.out)"
e2e_check "the refusals logged" grep -q '^station 127\.0\.0\.[0-9]*:[0-9]* refused: all 256 places are held by active stations$' flood.out

# Fan-out: 50 stations listen at 127.0.0.3; a forger at 127.0.0.2
# registers and sends 3000 broadcasts of 1000 bytes. The hub's datagrams
# (the namespace's UDP count less the test's own) stay within three times
# what it received; without a budget each broadcast would leave 50 times.
e2e_start fanout.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for fanout.out listening || exit 1
udp_out() { awk '/^Udp:/ { if (n++) print $5 }' /proc/net/snmp; }
before=$(udp_out)
/usr/bin/python3 - "$(hub_port fanout.out)" >fanout.result <<'PY'
import select, socket, sys, time
hub = ("127.0.0.1", int(sys.argv[1]))
register = bytes([0xFF, 0xFF, 0, 30, 0, 0]) + bytes(4) + bytes(6) + b"\x00\x02" + bytes(10) + b"\x00\x02"
def station(address):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 0))
    s.sendto(register, hub)
    select.select([s], [], [], 2)
    return s
listeners = [station("127.0.0.3") for _ in range(50)]
forger = station("127.0.0.2")
packet = bytes([0xFF, 0xFF, 0x03, 0xE8, 0, 0]) + bytes(4) + b"\xff" * 6 + b"\x40\x00" + bytes(12) + bytes(970)
sent = 51
for _ in range(3000):
    forger.sendto(packet, hub)
    sent += 1
print(sent)
# The hub is done once the count stops growing.
def count():
    with open("/proc/net/snmp") as f:
        return int([l for l in f if l.startswith("Udp:")][1].split()[4])
last, still = count(), 0
for _ in range(100):
    time.sleep(0.2)
    now = count()
    still = still + 1 if now == last else 0
    last = now
    if still >= 3:
        break
PY
after=$(udp_out)
sent=$(cat fanout.result)
hub_sent=$((after - before - sent))
echo "  the forger sent 3000 broadcasts; the hub sent $hub_sent datagrams"
e2e_check "the fan-out of one address's broadcasts is bounded" test "$hub_sent" -le $((3 * 3000))
e2e_check "the forger's address is told to be over its budget, once" \
  e2e_equal 1 "$(grep -c '^station 127\.0\.0\.2:[0-9]* broadcasts dropped: its address is over its budget$' fanout.out)"
e2e_finish
