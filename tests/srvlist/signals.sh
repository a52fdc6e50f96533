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

# SAPOUT.TXT a pipe nobody reads: the first write that fills it never
# returns, so the main line never reaches its next test. A second signal
# of the same kind ends srvlist at once. More lines than the pipe holds:
kill "${E2E_PIDS[1]}"
e2e_start more.out "$BLARON_BIN/sapresponder" --servers 5000
e2e_wait_for more.out ready || exit 1
mkdir stuck && mkfifo stuck/pipe && ln -s pipe stuck/SAPOUT.TXT
(cd stuck && exec "$BLARON_BIN/srvlist" SLST </dev/null >/dev/null 2>&1) &
pid=$!
sleep 2
kill -TERM "$pid"
sleep 1
e2e_check "a writer stuck in a full pipe: the first SIGTERM is only noted" kill -0 "$pid"
kill -TERM "$pid"
wait "$pid"
e2e_check "a writer stuck in a full pipe: the second SIGTERM ends it" e2e_equal 143 "$?"

e2e_finish
