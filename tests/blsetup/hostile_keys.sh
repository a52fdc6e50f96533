#!/usr/bin/env bash
# The built blsetup in tmux, sent escape sequences whose numbers run past any
# int: they are ignored. Taken as they stand they would wrap around to other
# keys (4294967299 is 3, the Del key's number; 4294967301 is 5, Ctrl) and, in
# the sanitized build, stop the program with the terminal left raw. After
# them the copy question still shows its answer, still takes keys, and the
# terminal is given back at the end.
. "$(dirname "$0")/lib.sh"

# send_bytes PANE TEXT: TEXT's bytes as they stand, straight to blsetup.
send_bytes() { T send-keys -t "$1" -H $(printf '%s' "$2" | od -An -tx1); }

new_distribution dist --stand-ins
tmux_shell keys
start_blsetup keys "$WORK/dist" "$WORK/dist-c" "$QUIET"

QUESTION="          Is it OK to copy the files now ?  (Y/N)  Y"
tmux_wait_line keys '\(Y/N\)  Y$' || e2e_abort "no copy question"

for sequence in $'\e[4294967299~' $'\e[7777777777Z' $'\e[1;4294967301D' $'\e[99999999999999999999999~'; do
  send_bytes keys "$sequence"
done
sleep 0.5
if [ "$(tmux_row keys 16)" = "$QUESTION" ] && [ ! -s "$WORK/keys.rc" ]; then
  e2e_pass "the overlong sequences are ignored: the answer stays Y, blsetup runs on"
else
  e2e_fail "after the overlong sequences"; tmux_text keys; cat "$WORK/keys.err"
fi

T send-keys -t keys n
tmux_wait_line keys '\(Y/N\)  N$' && e2e_pass "the question still takes keys" || e2e_fail "n was not taken after the sequences"
T send-keys -t keys Enter
if [ "$(exit_code keys)" = 0 ] && tmux_restored keys && [ ! -s "$WORK/keys.err" ]; then
  e2e_pass "N ends the run with exit code 0 and the terminal given back"
else
  e2e_fail "the end after N"; tmux_text keys; cat "$WORK/keys.err"
fi

e2e_finish
