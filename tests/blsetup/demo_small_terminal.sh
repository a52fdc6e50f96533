#!/usr/bin/env bash
# make demo's BLSETUP step on a terminal of 80x24, an xterm's size, one row
# short of BLSETUP's screen: the step says why in one line, tmux holds
# BLSETUP at 80x25, the installation runs to its end and the step exits 0.
. "$(dirname "$0")/lib.sh"

tmux_shell small 80 24
run=$WORK/demo-run
tmux_run small "BLARON_BIN=$BIN BLARON_DEMO_RUN=$run $SOURCE/scripts/demo/30-blsetup; echo \$? >$WORK/step.rc"
# The step's own waits end it within about a minute whatever happens.
for _ in $(seq 900); do [ -s "$WORK/step.rc" ] && break; sleep 0.1; done
T capture-pane -p -S - -t small >"$WORK/shown.txt"

e2e_check "the step exits 0" e2e_equal 0 "$(cat "$WORK/step.rc" 2>/dev/null)"
e2e_check "one line says why tmux holds BLSETUP" \
  e2e_equal 1 "$(grep -c '^=== BLSETUP needs 80x25, this terminal is 80x24: tmux holds it, the demo answers$' "$WORK/shown.txt")"
e2e_check "BLSETUP's screens are shown" grep -qF "Is it OK to copy the files now ?" "$WORK/shown.txt"
e2e_check "blsetup exited 0 and installed" grep -q 'blsetup exited with 0; C:\\BLARON holds: .*BLARON.CFG' "$WORK/shown.txt"
e2e_check "the installation is on the demo's drive C:" test -s "$run/blsetup-c/BLARON/BLARON.CFG"
e2e_check "no 'needs a terminal' refusal" bash -c '! grep -q "needs a terminal" "$0"' "$WORK/shown.txt"
e2e_finish
