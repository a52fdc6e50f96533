#!/usr/bin/env bash
# The built blsetup in tmux, sent escape sequences whose numbers run past any
# int: they are ignored. Taken as they stand they would wrap around to other
# keys (4294967299 is 3, the Del key's number; 4294967301 is 5, Ctrl) and, in
# the sanitized build, stop the program with the terminal left raw. After
# them the copy question still shows its answer, still takes keys, and the
# terminal is given back at the end.
set -euo pipefail
export LC_ALL=C.UTF-8

SOURCE=${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}
. "$SOURCE/tests/lib/e2e.sh"
BIN=$BLARON_BIN
. "$SOURCE/tests/lib/tmux.sh"
/usr/bin/python3 -c 'import dbf' 2>/dev/null ||
  e2e_skip "python3-dbf (needed to write the distribution's table) is not installed"

WORK=$E2E_SCRATCH

# send_bytes PANE TEXT: TEXT's bytes as they stand, straight to blsetup.
send_bytes() { T send-keys -t "$1" -H $(printf '%s' "$2" | od -An -tx1); }

"$SOURCE/tools/blsetupdist/make-distribution" "$WORK/dist" --stand-ins >/dev/null
mkdir -p "$WORK/c"
tmux_shell keys
tmux_run keys "clear; cd '$WORK/dist' && TERM=xterm-256color DOS_SPEAKER=none DOS_DRIVE_C='$WORK/c' $BIN/blsetup 2>'$WORK/err'; echo rc=\$?"

QUESTION="          Is it OK to copy the files now ?  (Y/N)  Y"
tmux_wait_line keys '\(Y/N\)  Y$' || e2e_abort "no copy question"

for sequence in $'\e[4294967299~' $'\e[7777777777Z' $'\e[1;4294967301D' $'\e[99999999999999999999999~'; do
  send_bytes keys "$sequence"
done
sleep 0.5
if [ "$(tmux_row keys 16)" = "$QUESTION" ] && ! tmux_text keys | grep -qE '^rc='; then
  e2e_pass "the overlong sequences are ignored: the answer stays Y, blsetup runs on"
else
  e2e_fail "after the overlong sequences"; tmux_text keys; cat "$WORK/err"
fi

T send-keys -t keys n
tmux_wait_line keys '\(Y/N\)  N$' && e2e_pass "the question still takes keys" || e2e_fail "n was not taken after the sequences"
T send-keys -t keys Enter
if tmux_wait_line keys '^rc=0$' && tmux_restored keys && [ ! -s "$WORK/err" ]; then
  e2e_pass "N ends the run with exit code 0 and the terminal given back"
else
  e2e_fail "the end after N"; tmux_text keys; cat "$WORK/err"
fi

e2e_finish
