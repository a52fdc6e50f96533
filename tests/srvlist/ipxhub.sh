#!/usr/bin/env bash
# The tunnel hub and the SAP responder: their options; the hub's table of
# stations (a full table of active stations refuses newcomers; an idle one
# gives way), the log of arrivals and departures, and the default port
# 213 that a bare host in IPX_TUNNEL reaches. Runs in a network namespace
# of its own, so port 213 on its loopback is free.
if [ -z "${IPXHUB_TEST_NETNS:-}" ]; then
  IPXHUB_TEST_NETNS=1 exec unshare --net "$0" "$@" 2>/dev/null
  echo "SKIPPED: cannot make a network namespace"
  exit 77
fi
. "$(dirname "$0")/../lib/e2e.sh"
ip link set lo up || e2e_skip "no loopback in the namespace"
cd "$E2E_SCRATCH" || exit 1
HUB=$BLARON_BIN/ipxhub

"$HUB" --help >out.txt 2>err.txt
e2e_check "--help: exit 0" e2e_equal 0 "$?"
e2e_check "--help: on stdout, naming the default port" grep -q 'default 213' out.txt
e2e_check "--help: nothing on stderr" e2e_equal "" "$(cat err.txt)"
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$BLARON_SOURCE/CMakeLists.txt")
"$HUB" --version >out.txt
e2e_check "--version: exit 0 and the version" e2e_equal "0:ipxhub (BLARON helpers) $version" "$?:$(cat out.txt)"
for bad in "--port 70000" "--port -1" "--port 21x" "--idle 0" "--active 0"; do
  # shellcheck disable=SC2086
  "$HUB" $bad >out.txt 2>err.txt
  e2e_check "$bad: exit 2 naming the bad value" \
    e2e_equal "2:ipxhub: ${bad% *} '${bad#* }'" "$?:$(head -1 err.txt | cut -d"'" -f1-2)'"
done

RESPONDER=$BLARON_BIN/sapresponder
"$RESPONDER" --help >out.txt 2>err.txt
e2e_check "sapresponder --help: exit 0 on stdout" e2e_equal "0:usage: sapresponder:" "$?:$(head -c 19 out.txt):$(cat err.txt)"
"$RESPONDER" --version >out.txt
e2e_check "sapresponder --version: exit 0 and the version" \
  e2e_equal "0:sapresponder (BLARON helpers) $version" "$?:$(cat out.txt)"
for bad in "--hops 70000" "--servers -3" "--garbage 1e3" "--spray 10000"; do
  # shellcheck disable=SC2086
  "$RESPONDER" $bad >out.txt 2>err.txt
  e2e_check "sapresponder $bad: exit 2 naming the bad value" \
    e2e_equal "2:sapresponder: ${bad% *} '${bad#* }'" "$?:$(head -1 err.txt | cut -d"'" -f1-2)'"
done

# Both peers: the short forms, getopt's messages under the program's name
# (not the path typed, here a full one), the Try line after every refusal,
# and a --help or --version that cannot be written.
for program in ipxhub sapresponder; do
  "$BLARON_BIN/$program" -h >out.txt 2>err.txt
  e2e_check "$program -h: exit 0 and the usage" e2e_equal "0|usage: $program|" "$?|$(head -1 out.txt | cut -d' ' -f1-2)|$(cat err.txt)"
  "$BLARON_BIN/$program" -V >out.txt
  e2e_check "$program -V: exit 0 and the version" e2e_equal "0:$program (BLARON helpers) $version" "$?:$(cat out.txt)"
  for args in "--help >/dev/full" "--version >/dev/full" "-h >&-"; do
    eval "\"\$BLARON_BIN/\$program\" $args 2>err.txt"
    e2e_check "$program $args: exit 1 and a write error" e2e_equal "1|$program: write error" "$?|$(cut -d: -f1-2 err.txt)"
  done
done
# program | arguments | the message before the Try line
while IFS='|' read -r program args message; do
  # shellcheck disable=SC2086
  "$BLARON_BIN/$program" $args >out.txt 2>err.txt
  e2e_check "$program $args: exit 2, the message and the Try line" \
    e2e_equal "2|$message/Try '$program --help' for more information." "$?|$(paste -sd/ err.txt)"
done <<EOF
ipxhub|--bogus|ipxhub: unrecognized option '--bogus'
ipxhub|-x|ipxhub: invalid option -- 'x'
ipxhub|--port|ipxhub: option '--port' requires an argument
ipxhub|--quiet=yes|ipxhub: option '--quiet' doesn't allow an argument
ipxhub|--port 70000|ipxhub: --port '70000' is not a number from 0 to 65535
ipxhub|--idle 0|ipxhub: --idle '0' is not a number from 1 to 86400
ipxhub|--bind nowhere|ipxhub: --bind 'nowhere' is not an IPv4 address
ipxhub|extra|ipxhub: unexpected argument 'extra'
sapresponder|--bogus|sapresponder: unrecognized option '--bogus'
sapresponder|--hops|sapresponder: option '--hops' requires an argument
sapresponder|--hops 70000|sapresponder: --hops '70000' is not a number from 0 to 65535
sapresponder|--spray 10000|sapresponder: --spray '10000' is not a hex number from 1 to FFFF
sapresponder|--crafted 0|sapresponder: --crafted '0' is not an even number of hex digits, at most 1500 bytes
sapresponder|extra|sapresponder: unexpected argument 'extra'
EOF

# A malformed IPX_FRAME or IPX_NETWORK is a wrong IPX_ variable with the
# tunnel too, before the responder attaches.
for setting in IPX_FRAME=TOKEN_RING IPX_NETWORK=XYZ; do
  env "$setting" "$RESPONDER" >out.txt 2>err.txt
  e2e_check "sapresponder, $setting: exit 2 naming the value" \
    e2e_equal "2|sapresponder: ${setting%%=*}: '${setting#*=}'" "$?|$(cut -d"'" -f1-2 err.txt)'"
done

# Registers COUNT stations, each from a port of its own (from FIRST on,
# default 20000), at the hub on PORT; prints how many were answered. With
# "at-once", all registrations go first, and the answers are counted for a
# second after.
register() {  # PORT COUNT [FIRST [at-once]]
  /usr/bin/python3 - "$1" "$2" "${3:-20000}" "${4:-}" <<'PY'
import select, socket, sys
port, count, first, at_once = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "at-once"

request = bytes([0xFF, 0xFF, 0, 30, 0, 0]) + bytes(4) + bytes(6) + b"\x00\x02" + bytes(10) + b"\x00\x02"
answered = 0
stations = []  # kept open, so that no port serves twice
for _ in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # Below the ephemeral range: srvlist and the responder, started later,
    # must not come from a port the hub already knows as a station.
    s.bind(("127.0.0.1", first + len(stations)))
    stations.append(s)
    s.settimeout(2)
    s.sendto(request, ("127.0.0.1", port))
    if at_once:
        continue
    try:
        answer = s.recv(64)
        answered += answer[16:18] == b"\x00\x02"
    except socket.timeout:
        pass
if at_once:
    ready, _, _ = select.select(stations, [], [], 1)
    answered = sum(s.recv(64)[16:18] == b"\x00\x02" for s in ready)
print(answered)
PY
}

# On its default port: more stations than the table has places. While all
# are active the newcomers are refused; once idle for --active they give
# way, and the stations registered last still reach each other.
e2e_start hub.out "$HUB" --active 10
e2e_wait_for hub.out 'listening on 127.0.0.1:213$' || exit 1
e2e_check "a registration for each place is answered" e2e_equal 256 "$(register 213 256)"
e2e_check "with all places held by active stations, newcomers are refused" \
  e2e_equal 0 "$(register 213 44 20256 at-once)"
e2e_check "the refusal logged" grep -q '^station 127\.0\.0\.1:[0-9]* refused: all 256 places are held by active stations$' hub.out
sleep 10.5
export IPX_TUNNEL=127.0.0.1  # a bare host: port 213
e2e_start responder.out "$BLARON_BIN/sapresponder" --server LATECOMER
e2e_wait_for responder.out ready || exit 1
mkdir run && (cd run && "$BLARON_BIN/srvlist" SLST </dev/null)
e2e_check "srvlist after 300 other stations: exit 0" e2e_equal 0 "$?"
e2e_check "srvlist after 300 other stations: the server listed" grep -q '^"LATECOMER",' run/SAPOUT.TXT
e2e_check "each arrival logged" e2e_equal 258 "$(grep -c '^station 127\.0\.0\.1:[0-9]* arrived$' hub.out)"
e2e_check "the longest idle gave way when the table was full" \
  e2e_equal 2 "$(grep -c '^station 127\.0\.0\.1:[0-9]* left: gave way' hub.out)"

# Idle stations are forgotten, and --quiet keeps the log out.
e2e_start idle.out "$HUB" --port 0 --idle 1
e2e_start quiet.out "$HUB" --port 0 --idle 1 --quiet
e2e_wait_for idle.out listening && e2e_wait_for quiet.out listening || exit 1
for log in idle quiet; do register "$(sed -n 's/.*:\([0-9]*\)$/\1/p' $log.out)" 1 >/dev/null; done
e2e_wait_for idle.out 'left: idle' >/dev/null
e2e_check "an idle station is forgotten and its departure logged" \
  e2e_equal 1 "$(grep -c '^station 127\.0\.0\.1:[0-9]* left: idle for 1 s$' idle.out)"
e2e_check "--quiet: only the listening line" e2e_equal 1 "$(wc -l <quiet.out)"

e2e_finish
