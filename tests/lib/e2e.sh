# Sourced by the end-to-end scripts: a scratch directory, cleanup of what a
# test started, and small assertions. BLARON_BIN names the built programs.
set -uo pipefail

: "${BLARON_BIN:?BLARON_BIN must name the directory of the built programs}"
E2E_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/blaron-e2e.XXXXXX")
E2E_PIDS=()
E2E_ON_EXIT=()
E2E_FAILURES=0
E2E_CHECKS=0

# Runs COMMAND (a string) on exit, before the started processes are ended.
e2e_on_exit() { E2E_ON_EXIT+=("$1"); }

e2e_cleanup() {
  local pid hook
  for hook in "${E2E_ON_EXIT[@]}"; do eval "$hook"; done
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if [ "$E2E_FAILURES" -eq 0 ]; then rm -rf "$E2E_SCRATCH"; else echo "scratch kept: $E2E_SCRATCH"; fi
}
trap e2e_cleanup EXIT

# Starts a command in the background; its output goes to FILE.
e2e_start() {  # FILE command...
  local out=$1
  shift
  "$@" >"$out" 2>&1 &
  E2E_PIDS+=($!)
}

# Waits until FILE holds a line matching PATTERN (at most 10 s).
e2e_wait_for() {  # FILE PATTERN
  local i
  for i in $(seq 100); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$2' in $1:"
  cat "$1"
  return 1
}

e2e_check() {  # DESCRIPTION command...
  local what=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "ok   - $what"
  else
    echo "FAIL - $what"
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

e2e_equal() {  # EXPECTED ACTUAL
  [ "$1" == "$2" ] && return 0
  echo "  expected: $(printf '%q' "$1")"
  echo "  actual:   $(printf '%q' "$2")"
  return 1
}

e2e_skip() {  # REASON
  echo "SKIPPED: $1"
  exit 77
}

e2e_finish() {
  echo "$((E2E_CHECKS - E2E_FAILURES)) passed, $E2E_FAILURES failed"
  [ "$E2E_FAILURES" -eq 0 ]
}
