# Shared by the QUORIX end-to-end tests (sourced): a scratch folder, pty
# pairs made by socat with a scripted modem on the far end, and the screens
# quorix is expected to write.
set -euo pipefail
: "${BLARON_BIN:?BLARON_BIN must name the bin folder of the build}"
: "${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorix-e2e.XXXXXX")
PIDS=()
LOCK_FILES=()  # lock files a test made, for its own ptys only
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "${LOCK_FILES[@]}"
  rm -rf "$WORK"
}
trap cleanup EXIT

need() {
  command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }
}

# wait_for PATH: up to 10 s for a file or link to appear.
wait_for() {
  local i
  for i in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
  echo "FAIL: $1 did not appear" >&2
  exit 1
}

# modem NAME MODE: $WORK/NAME is a pty whose far end is a scripted modem
# (tools/modempeer/modem-peer MODE) that logs its commands to $WORK/NAME.log.
modem() {
  socat "pty,raw,echo=0,link=$WORK/$1" "pty,raw,echo=0,link=$WORK/$1.peer" &
  PIDS+=($!)
  wait_for "$WORK/$1"
  wait_for "$WORK/$1.peer"
  "$BLARON_SOURCE/tools/modempeer/modem-peer" "$WORK/$1.peer" "$2" --log "$WORK/$1.log" &
  PIDS+=($!)
  wait_for "$WORK/$1.log"
}

# lock_file NAME [SPELLING]: sets LOCK to the UUCP lock file of the pty
# $WORK/NAME, as quorix makes it ("/" as "_": /run/lock/LCK..pts_7) or in
# another spelling ("colon": liblockdev's LCK..pts:7); the test removes it at
# its end.
lock_file() {
  local below
  below=$(readlink -f "$WORK/$1")
  below=${below#/dev/}
  if [ "${2:-}" = colon ]; then below=${below//\//:}; else below=${below//\//_}; fi
  LOCK=/run/lock/LCK..$below
  LOCK_FILES+=("$LOCK")
}

# hold NAME MODE: a second process holds the pty $WORK/NAME (hold-port MODE).
hold() {
  "$(dirname "${BASH_SOURCE[0]}")/hold-port" "$WORK/$1" "$2" "$WORK/$1.held" &
  HOLDER=$!
  PIDS+=($HOLDER)
  wait_for "$WORK/$1.held"
}

# Screens: the banner, the progress line and the result lines.
banner() { printf ' \n \n%24sQuorix  -  The Modem Sniffer\n%24sVersion 1.0 for Linux\n \n' '' ''; }
progress() { printf 'Sniffing out modems (this may take a minute).....'; }
indent() { printf '%51s' ''; }

# check_screen EXPECTED GOT: byte for byte, showing both on a difference.
check_screen() {
  cmp -s "$1" "$2" && return 0
  echo "FAIL: the screen differs from the expected one" >&2
  echo "--- expected" >&2; cat -A "$1" >&2
  echo "--- got" >&2; cat -A "$2" >&2
  exit 1
}

# commands_received NAME: what the modem NAME was sent, one command a line.
commands_received() { grep -v '^ready$' "$WORK/$1.log" | cut -d' ' -f2- || true; }
