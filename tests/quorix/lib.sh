# Shared by the QUORIX end-to-end tests (sourced): a scratch folder, pty
# pairs made by socat with a scripted modem on the far end, and the screens
# quorix is expected to write.
: "${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}"
. "$BLARON_SOURCE/tests/lib/e2e.sh"
set -e
WORK=$E2E_SCRATCH
LOCK_FILES=()  # lock files a test made, for its own ptys only
e2e_on_exit 'rm -f "${LOCK_FILES[@]}"'

# wait_for PATH: up to 10 s for a file or link to appear; without it the
# test cannot go on.
wait_for() { e2e_wait_file "$1" || e2e_abort "$1 did not appear"; }

# modem NAME MODE: $WORK/NAME is a pty whose far end is a scripted modem
# (tools/modempeer/modem-peer MODE) that logs its commands to $WORK/NAME.log.
modem() {
  socat "pty,raw,echo=0,link=$WORK/$1" "pty,raw,echo=0,link=$WORK/$1.peer" &
  E2E_PIDS+=($!)
  wait_for "$WORK/$1"
  wait_for "$WORK/$1.peer"
  "$BLARON_SOURCE/tools/modempeer/modem-peer" "$WORK/$1.peer" "$2" --log "$WORK/$1.log" &
  E2E_PIDS+=($!)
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
  E2E_PIDS+=($HOLDER)
  wait_for "$WORK/$1.held"
}

# Screens: the banner, the progress line and the result lines.
banner() { printf ' \n \n%24sQuorix  -  The Modem Sniffer\n%24sVersion 1.0 for Linux\n \n' '' ''; }
progress() { printf 'Sniffing out modems (this may take a minute).....'; }
indent() { printf '%51s' ''; }

# check_screen EXPECTED GOT: byte for byte, showing both on a difference.
check_screen() {
  cmp -s "$1" "$2" && { e2e_pass "the screen is byte for byte the expected one"; return 0; }
  e2e_fail "the screen differs from the expected one"
  echo "--- expected"; cat -A "$1"
  echo "--- got"; cat -A "$2"
}

# commands_received NAME: what the modem NAME was sent, one command a line.
commands_received() { grep -v '^ready$' "$WORK/$1.log" | cut -d' ' -f2- || true; }
