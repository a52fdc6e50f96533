#!/usr/bin/env bash
# The collection ends when its window does: its last pass begins at the first
# clock reading 11 whole seconds after the second in which the query went out
# and runs through the ten slots at once. Measured against the query as it
# reaches a station on the tunnel hub (a station of this test's own):
# replies until shortly before the window's end are listed, one sent 0.25 s
# after it is not, and srvlist exits within moments of that second.
#
# The late reply is aimed at the slot a pass looks at last: eight replies
# early in the window fill slots 0 to 7, one shortly before the end fills
# slot 8, so the late one lands in slot 9.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)
mkdir run

/usr/bin/python3 - "$port" "$BLARON_BIN/srvlist" >timing.txt <<'PY'
import math, os, socket, struct, subprocess, sys, threading, time

port, srvlist = int(sys.argv[1]), sys.argv[2]
hub = ("127.0.0.1", port)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(5)
# Registration: an IPX header to socket 2 of nobody; the answer is addressed
# to the station's new address.
s.sendto(bytes([0xFF, 0xFF, 0, 30, 0, 0]) + bytes(10) + b"\x00\x02" + bytes(10) + b"\x00\x02", hub)
answer = s.recv(64)
me = answer[6:16]

proc = subprocess.Popen([srvlist, "SLST"], cwd="run", stdin=subprocess.DEVNULL,
                        env=dict(os.environ, IPX_TUNNEL=f"127.0.0.1:{port}"))
ended = {}
def watch():
    ended["rc"] = proc.wait()
    ended["at"] = time.time()
watcher = threading.Thread(target=watch)
watcher.start()
s.settimeout(10)
while True:
    packet = s.recv(2048)
    if packet[16:18] == b"\x04\x52" and packet[30:34] == b"\x00\x01\x00\x04":
        query_at = time.time()
        break
asker = packet[18:30]
window_end = math.floor(query_at) + 11

def reply(name):
    entry = struct.pack(">H48s4s6sHH", 4, name.encode(), bytes(4), bytes(6), 0x0451, 1)
    data = b"\x00\x02" + entry
    header = struct.pack(">HHBB", 0xFFFF, 30 + len(data), 0, 4) + asker + me + b"\x04\x52"
    s.sendto(header + data, hub)

def at(moment):
    time.sleep(max(0.0, moment - time.time()))

at(window_end - 2)
for n in range(1, 9):
    reply(f"EARLY{n}")
at(window_end - 0.3)
reply("INWINDOW")
at(window_end + 0.25)
reply("LATE")
watcher.join()
print(f"rc {ended['rc']}")
print(f"ended {ended['at'] - window_end:+.3f}")
print(f"query {query_at - math.floor(query_at):.3f}")
PY
cat timing.txt
rc=$(sed -n 's/^rc //p' timing.txt)
ended=$(sed -n 's/^ended //p' timing.txt)
e2e_check "the collection ran to its end" e2e_equal 0 "$rc"
e2e_check "the replies before the window's end are listed" \
  e2e_equal "EARLY1 EARLY2 EARLY3 EARLY4 EARLY5 EARLY6 EARLY7 EARLY8 INWINDOW" \
  "$(tail -n +2 run/SAPOUT.TXT | cut -d'"' -f2 | grep -v LATE | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
e2e_check "the reply sent 0.25 s after the window's end is not listed" \
  e2e_equal "" "$(grep LATE run/SAPOUT.TXT)"
# Generous bounds: the run ends within milliseconds of that second; a loaded
# machine may take longer, but not a pass of waits (0.4 s).
e2e_check "srvlist did not end before the window's end" awk -v t="$ended" 'BEGIN { exit !(t > -0.05) }'
e2e_check "srvlist ended within 0.3 s after the window's end" awk -v t="$ended" 'BEGIN { exit !(t < 0.3) }'
e2e_finish
