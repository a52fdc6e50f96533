#!/usr/bin/env bash
# srvlist under an interactive shell on a terminal: as a background job it
# runs to its end without touching the terminal; in the foreground, Ctrl-C
# ends it like a keyboard abort and gives the terminal back as it was.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1
command -v script >/dev/null || e2e_skip "script (util-linux) is not installed"

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)
e2e_start responder.out env IPX_TUNNEL=127.0.0.1:$port "$BLARON_BIN/sapresponder" --server BGSRV
e2e_wait_for responder.out ready || exit 1
mkdir bg fg

# The shell's own words go to the terminal; what the checks read goes to
# files, so the terminal's echo of the commands cannot be mistaken for it.
cat > session.sh <<SESSION
export IPX_TUNNEL=127.0.0.1:$port
cd "$E2E_SCRATCH"
stty -g > tty.before
(cd bg && exec "$BLARON_BIN/srvlist" SLST) & pid=\$!
sleep 2; ps -o stat= -p \$pid > bg.state; kill -TERM \$pid; kill -CONT \$pid; wait \$pid; echo \$? > bg.rc
stty -g > tty.between
SESSION
# Ctrl-C comes from the terminal while srvlist runs in the foreground.
foreground="(cd fg && exec $BLARON_BIN/srvlist SLST); echo \$? > fg.rc; stty -g > tty.after"
# Each step waits for the file the one before leaves, not for a fixed time,
# so a loaded machine cannot send a key to the wrong program.
until_file() { for _ in $(seq 200); do [ -s "$1" ] && return; sleep 0.1; done; }
{
  sleep 0.5
  printf '. %s/session.sh\n' "$E2E_SCRATCH"
  until_file tty.between
  printf '%s\n' "$foreground"
  until_file fg/SAPOUT.TXT
  sleep 1
  printf '\003'
  until_file tty.after
  printf 'exit\n'
} | SHELL=/bin/bash timeout 60 script -qfc "bash --norc --noprofile -i" /dev/null >term.txt 2>&1

show_terminal() { sed 's/^/  terminal: /' term.txt; }
e2e_check "background job: never stopped" \
  e2e_equal "" "$(grep T bg.state 2>/dev/null || { [ -s bg.state ] || echo missing; })"
e2e_check "background job: SAPOUT.TXT created" e2e_equal $'"CONTROL"\r' "$(head -1 bg/SAPOUT.TXT 2>/dev/null)"
e2e_check "background job: SIGTERM ends it with exit 1" e2e_equal 1 "$(cat bg.rc 2>/dev/null)"
e2e_check "background job: the terminal untouched" e2e_equal "$(cat tty.before)" "$(cat tty.between 2>/dev/null)"
e2e_check "Ctrl-C: exit 1" e2e_equal 1 "$(cat fg.rc 2>/dev/null)" || show_terminal
e2e_check "Ctrl-C: the lines so far stay" e2e_equal $'"CONTROL"\r' "$(head -1 fg/SAPOUT.TXT 2>/dev/null)"
e2e_check "Ctrl-C: the terminal given back as it was" e2e_equal "$(cat tty.before)" "$(cat tty.after 2>/dev/null)"

e2e_finish
