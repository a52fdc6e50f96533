#!/usr/bin/env bash
# srvlist against our tunnel hub and SAP responders on loopback.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
export IPX_TUNNEL=127.0.0.1:$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)

# One reply written by hand: quotes and commas, a name of all 48 bytes, a
# name with line ends, a name with 1Ah (a DOS end of file), an entry whose name begins with a zero byte (skipped
# whatever else it holds), a hop count of 8000h.
crafted=$(python3 - <<'PY'
import struct
def entry(name, net=b"\x1a\x2b\x3c\x4d", node=b"\x00\x00\x00\x00\x00\x01", sock=0x0451, hops=1):
    return struct.pack(">H48s4s6sHH", 4, name, net, node, sock, hops)
data = struct.pack(">H", 2)
data += entry(b'SAY "HI", ALL')
data += entry(b"N" * 48)
data += entry(b"TWO\r\nLINES", hops=0x8000)
data += entry(b"DOS\x1aEOF")
data += entry(b"\x00HIDDEN", net=b"\xff\xff\xff\xff")
print(data.hex())
PY
)

e2e_start first.out "$BLARON_BIN/sapresponder" --server ACCTSRV --servers 8 --crafted "$crafted"
e2e_start second.out "$BLARON_BIN/sapresponder" --server ACCTSRV --hops 3
e2e_wait_for first.out ready && e2e_wait_for second.out ready || exit 1

mkdir run && cd run || exit 1
printf 'stale\r\n' > sapout.txt  # DOS names ignore letter case: this is SAPOUT.TXT
"$BLARON_BIN/srvlist" SLST </dev/null
rc=$?
cd ..
e2e_check "a full collection exits 0" e2e_equal 0 "$rc"
e2e_check "the existing sapout.txt is the file replaced" e2e_equal "sapout.txt" "$(ls run)"

e2e_check "the first line is CONTROL" e2e_equal $'"CONTROL"\r' "$(head -1 run/sapout.txt)"
e2e_check "every line ends with CR LF" e2e_equal "" "$(grep -v $'\r$' run/sapout.txt)"

# Replies land in slots in arrival order, so compare the lines as a set,
# node addresses aside (they are the responders' ports).
normalise() { sed -E 's/:7F000001[0-9A-F]{4}:/:NODE:/' "$1" | LC_ALL=C sort; }
{
  printf '"CONTROL"\r\n'
  printf '"ACCTSRV","00000000:NODE:5104","1"\r\n'
  printf '"ACCTSRV","00000000:NODE:5104","3"\r\n'
  for n in 1 2 3 4 5 6 7 8; do printf '"FS0000%d","00000000:NODE:5104","1"\r\n' "$n"; done
  printf '"SAY "HI", ALL","1A2B3C4D:000000000001:5104","1"\r\n'
  printf '"%s","1A2B3C4D:000000000001:5104","1"\r\n' NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
  printf '"TWO??LINES","1A2B3C4D:000000000001:5104","-32768"\r\n'
  printf '"DOS?EOF","1A2B3C4D:000000000001:5104","1"\r\n'
} > expected.txt
e2e_check "one line per named entry of every reply" e2e_equal "$(normalise expected.txt)" "$(normalise run/sapout.txt)"
e2e_check "entries of one reply keep their order" \
  e2e_equal "ACCTSRV FS00001 FS00002 FS00003 FS00004 FS00005 FS00006" \
  "$(grep -A6 '"ACCTSRV".*"1"' run/sapout.txt | cut -d'"' -f2 | tr '\n' ' ' | sed 's/ $//')"

# Bad input: random bytes, an over-long reply, replies nobody asked for.
long_reply=$(python3 -c "print('0002' + '41' * 1400)")
e2e_start bad.out "$BLARON_BIN/sapresponder" --server GOODSRV --garbage 30 --crafted "$long_reply" --crafted "" \
  --crafted 00
# This one also sends its list, unasked, to socket 4000h of every station
# once a second: srvlist's socket.
e2e_start spray.out "$BLARON_BIN/sapresponder" --server UNASKED --spray 4000
e2e_wait_for bad.out ready && e2e_wait_for spray.out ready || exit 1
kill "${E2E_PIDS[1]}" "${E2E_PIDS[2]}"  # the first two responders are done
mkdir bad && cd bad || exit 1
"$BLARON_BIN/srvlist" SLST </dev/null
rc=$?
cd ..
e2e_check "bad input does not stop the collection" e2e_equal 0 "$rc"
e2e_check "the good server is listed" grep -q '^"GOODSRV",' bad/SAPOUT.TXT
e2e_check "replies nobody asked for are listed too" test "$(grep -c '^"UNASKED",' bad/SAPOUT.TXT)" -ge 5
e2e_check "the over-long reply is cut to its seven entries" \
  e2e_equal 7 "$(grep -c "^\"$(printf 'A%.0s' $(seq 48))\"," bad/SAPOUT.TXT)"
line=$'^"[^\r]*","[0-9A-F]{8}:[0-9A-F]{12}:[0-9A-F]{4}","-?[0-9]+"\r$'
e2e_check "every line after the first is a whole server line" \
  e2e_equal "" "$(tail -n +2 bad/SAPOUT.TXT | LC_ALL=C grep -a -v -E "$line" | head -3)"

e2e_finish
