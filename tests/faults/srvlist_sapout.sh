#!/usr/bin/env bash
# SRVLIST with the writing of SAPOUT.TXT failing: a collection of 300
# servers from a SAP responder over the tunnel hub, run once for each write,
# fsync and close of the file with that call failing (ENOSPC, then EIO;
# injected by strace). Each run must end with exit code 1 and leave a file
# of whole lines only, the first "CONTROL".
. "$(dirname "$0")/../lib/e2e.sh"
command -v strace >/dev/null || e2e_skip "strace is not installed"
cd "$E2E_SCRATCH" || exit 1

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
export IPX_TUNNEL=127.0.0.1:$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)
e2e_start responder.out "$BLARON_BIN/sapresponder" --server ACCTSRV --servers 300
e2e_wait_for responder.out ready || exit 1
# strace refuses to trace another program's tracee: none may be attached yet.
strace -o /dev/null true 2>/dev/null || e2e_skip "this machine does not let strace trace"

CALLS="write,fsync,fdatasync,close"
# run DIR [INJECT]: srvlist in DIR, the file's calls traced to DIR/trace.
run() {
  mkdir -p "$1"
  (
    cd "$1" || exit 1
    : >SAPOUT.TXT
    strace -f -qq -o trace -P SAPOUT.TXT -P "$PWD/SAPOUT.TXT" -e trace="$CALLS" ${2:+-e inject=$2} \
      "$BLARON_BIN/srvlist" SLST </dev/null >out 2>&1
    echo $? >rc
  )
}

run clean
e2e_check "a clean collection exits 0" e2e_equal 0 "$(cat clean/rc)"
e2e_check "a clean collection lists the servers" test "$(wc -l <clean/SAPOUT.TXT)" -gt 300

# whole_lines FILE: nothing, or "CONTROL" first and every line a whole
# record ending with CR LF.
whole_lines() {
  [ -s "$1" ] || return 0
  local bad
  bad=$(grep -vcE $'^"[^"]*"(,"[^"]*")*\r$' "$1")
  [ "$bad" = 0 ] && [ "$(head -c 10 "$1")" = $'"CONTROL"\r' ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
    return 0
  echo "  $1: $bad lines are not whole records, or it does not begin with CONTROL or end with a line end"
  return 1
}
e2e_check "a clean collection is whole lines" whole_lines clean/SAPOUT.TXT

# One run per call of the clean run: its Nth write, fsync or close fails.
# strace names a descriptor's path from /proc as the call is made; on a busy
# machine a clean run has come back with no call matched, so it is taken
# again before the list counts as empty.
list_points() {
  points=()
  local call n i
  for call in ${CALLS//,/ }; do
    n=$(grep -c "^[0-9]* $call(" clean/trace)
    for ((i = 1; i <= n; i++)); do points+=("$call:$i"); done
  done
}
list_points
for _ in 1 2; do
  [ "${#points[@]}" -ge 2 ] && break
  rm -rf clean && run clean && list_points
done
e2e_check "the clean run wrote and closed the file" test "${#points[@]}" -ge 2 ||
  { sed "s/^/  trace: /" clean/trace | head -20; e2e_finish; exit 1; }

runs=()
for point in "${points[@]}"; do
  for err in ENOSPC EIO; do
    run "${point/:/-}-$err" "${point%%:*}:error=$err:when=${point##*:}" &
    runs+=($!)
  done
done
[ ${#runs[@]} -eq 0 ] || wait "${runs[@]}"
for point in "${points[@]}"; do
  for err in ENOSPC EIO; do
    dir=${point/:/-}-$err
    e2e_check "$point failing with $err: exit 1" e2e_equal 1 "$(cat "$dir/rc")"
    e2e_check "$point failing with $err: the call failed" grep -q INJECTED "$dir/trace"
    e2e_check "$point failing with $err: SAPOUT.TXT holds whole lines" whole_lines "$dir/SAPOUT.TXT"
  done
done
e2e_finish
