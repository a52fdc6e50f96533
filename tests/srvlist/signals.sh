#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP during the collection end it like a keyboard
# abort: exit 1, every line collected so far in SAPOUT.TXT, whole.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1
# Job control: background jobs keep the default SIGINT instead of ignoring it.
set -m

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
export IPX_TUNNEL=127.0.0.1:$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)
# 1,400 lines: more than any stdio buffer holds.
e2e_start responder.out "$BLARON_BIN/sapresponder" --servers 1400
e2e_wait_for responder.out ready || exit 1

for signal in INT TERM HUP; do
  mkdir "$signal" && cd "$signal" || exit 1
  start=$(date +%s)
  "$BLARON_BIN/srvlist" SLST </dev/null >out.txt 2>&1 &
  pid=$!
  sleep 2  # the replies are in by now
  kill -"$signal" "$pid"
  wait "$pid"
  rc=$?
  elapsed=$(($(date +%s) - start))
  cd ..
  e2e_check "SIG$signal: exit 1" e2e_equal 1 "$rc"
  e2e_check "SIG$signal: ended before the collection's end" test "$elapsed" -lt 8
  e2e_check "SIG$signal: every server line collected is in the file" \
    e2e_equal 1400 "$(grep -c -a -E '^"FS[0-9]{5}",".*","1"'$'\r$' "$signal/SAPOUT.TXT")"
  e2e_check "SIG$signal: the file ends with a whole line" \
    e2e_equal "0d0a" "$(tail -c 2 "$signal/SAPOUT.TXT" | od -An -tx1 | tr -d ' ')"
  e2e_check "SIG$signal: nothing on the screen" e2e_equal "" "$(cat "$signal/out.txt")"
done

# SAPOUT.TXT a pipe nobody reads (here through the user's own link): it is
# no regular file, so it is refused before anything is written; no write
# can block, and no signal is needed to end the run. More lines than the
# pipe holds:
kill "${E2E_PIDS[1]}"
e2e_start more.out "$BLARON_BIN/sapresponder" --servers 5000
e2e_wait_for more.out ready || exit 1
mkdir stuck && mkfifo stuck/pipe && ln -s pipe stuck/SAPOUT.TXT
(cd stuck && exec timeout 20 "$BLARON_BIN/srvlist" SLST </dev/null >../stuck.out 2>&1)
e2e_check "a pipe as SAPOUT.TXT: exit 1 at once, no signal needed" e2e_equal 1 "$?"
e2e_check "a pipe as SAPOUT.TXT: the file error 22" \
  e2e_equal "ERROR - FILE ERROR NUMBER 22 - Contact Tech Support !" "$(cat stuck.out)"

e2e_finish
