# Sourced by every end-to-end script: a scratch directory, cleanup of what a
# test started, checks that count and go on, and the exit codes ctest reads
# (0 passed, 1 failed, 77 skipped). Helpers for one program (modems, tmux,
# namespaces) live beside its tests and build on these. BLARON_BIN names the
# built programs.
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
  set +e  # a hook that finds nothing to undo must not cut the cleanup short
  for hook in "${E2E_ON_EXIT[@]}"; do eval "$hook"; done
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if [ "$E2E_FAILURES" -eq 0 ]; then rm -rf "$E2E_SCRATCH"; else echo "scratch kept: $E2E_SCRATCH"; fi
}
trap e2e_cleanup EXIT
# A time-out or ^C ends the test through the same cleanup.
trap 'exit 1' INT TERM HUP

# Starts a command in the background; its output goes to FILE.
e2e_start() {  # FILE command...
  local out=$1
  shift
  "$@" >"$out" 2>&1 &
  E2E_PIDS+=($!)
}

# Ends a process the test started and waits for it.
e2e_stop() {  # PID [SIGNAL]
  kill "-${2:-TERM}" "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

# Waits until FILE holds a line matching PATTERN (at most 10 s).
e2e_wait_for() {  # FILE PATTERN [TENTHS]
  local i
  for i in $(seq "${3:-100}"); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$2' in $1:"
  cat "$1"
  return 1
}

# Waits until PATH (a file, a link, a pty) exists (at most 10 s).
e2e_wait_file() {  # PATH
  local i
  for i in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for $1 to appear"
  return 1
}

e2e_pass() {  # DESCRIPTION
  E2E_CHECKS=$((E2E_CHECKS + 1))
  echo "ok   - $*"
}

e2e_fail() {  # DESCRIPTION
  E2E_CHECKS=$((E2E_CHECKS + 1))
  E2E_FAILURES=$((E2E_FAILURES + 1))
  echo "FAIL - $*"
}

e2e_check() {  # DESCRIPTION command...
  local what=$1
  shift
  if "$@"; then e2e_pass "$what"; else e2e_fail "$what"; fi
}

# A failure the rest of the test cannot go on from (a peer that never came
# up, a step whose result the next ones need): counted, then the end.
e2e_abort() {  # DESCRIPTION
  e2e_fail "$@"
  e2e_finish
  exit 1
}

e2e_equal() {  # EXPECTED ACTUAL
  [ "$1" == "$2" ] && return 0
  echo "  expected: $(printf '%q' "$1")"
  echo "  actual:   $(printf '%q' "$2")"
  return 1
}

e2e_same_file() {  # EXPECTED ACTUAL: byte for byte
  cmp -- "$1" "$2" && return 0
  echo "  $2 differs from $1"
  return 1
}

e2e_skip() {  # REASON
  echo "SKIPPED: $*"
  exit 77
}

# Skips the test unless each COMMAND is installed.
e2e_need() {  # COMMAND...
  local command
  for command; do
    command -v "$command" >/dev/null || e2e_skip "$command is not installed"
  done
}

# A copy of the built PROGRAM that any user may run, in the scratch directory,
# for a test that runs it as another user: the build tree may lie where
# only its owner can go (a checkout under /root).
e2e_program_for_all() {  # PROGRAM: prints the copy's path
  local copy=$E2E_SCRATCH/bin/$1
  if [ ! -x "$copy" ]; then
    mkdir -p "$E2E_SCRATCH/bin"
    cp -- "$BLARON_BIN/$1" "$copy"
    chmod 755 "$E2E_SCRATCH" "$E2E_SCRATCH/bin" "$copy"
  fi
  printf '%s\n' "$copy"
}

# The last line of a script: the count, and the exit code that says it.
e2e_finish() {
  echo "$((E2E_CHECKS - E2E_FAILURES)) passed, $E2E_FAILURES failed"
  [ "$E2E_FAILURES" -eq 0 ]
}
