#!/usr/bin/env bash
# The built blsetup in tmux, started with a signal ignored (nohup, trap '' in
# a script): sent that signal it runs on and still takes keys, as its starter
# meant. A signal that was not ignored still ends it, with the exit status of
# that signal and the terminal given back.
. "$(dirname "$0")/lib.sh"

# start_ignoring PANE DIST SIGNAL: blsetup as start_blsetup starts it, with
# SIGNAL ignored from its start.
start_ignoring() {
  tmux_run "$1" "clear; cd '$WORK/$2' && (trap '' $3; exec env TERM=xterm-256color LC_ALL=C.UTF-8 DOS_SPEAKER=none DOS_DRIVE_C='$WORK/$2-c' $BIN/blsetup 2>'$WORK/$1.err'); echo rc=\$?"
}

# The signal ignored, the one sent after it, and the exit status that one gives.
for case in "HUP TERM 143" "TERM HUP 129"; do
  read -r ignored ender status <<<"$case"
  pane="ignore-$ignored"
  new_distribution "$pane"
  tmux_shell "$pane"
  start_ignoring "$pane" "$pane" "$ignored"
  tmux_wait_for "$pane" "(Y/N)  Y" || e2e_abort "$ignored: no copy question"
  pid=$(pgrep -P "$(T display -p -t "$pane" '#{pane_pid}')")

  kill -"$ignored" "$pid"
  sleep 0.5
  if kill -0 "$pid" 2>/dev/null && ! tmux_text "$pane" | grep -qE '^rc=' &&
    [ "$(T display -p -t "$pane" '#{alternate_on}')" = 1 ]; then
    e2e_pass "SIG$ignored, ignored at the start, leaves blsetup running on its screen"
  else
    e2e_fail "SIG$ignored, ignored at the start, ended blsetup"; tmux_text "$pane"; cat "$WORK/$pane.err"
  fi
  T send-keys -t "$pane" Enter
  if tmux_wait_for "$pane" "Do you want to utilize the paging function ? (Y/N)  Y"; then
    e2e_pass "after SIG$ignored blsetup still takes keys"
  else
    e2e_fail "after SIG$ignored the copy question did not take Enter"
  fi

  kill -"$ender" "$pid" 2>/dev/null || true
  sleep 0.3
  tmux_run "$pane" "stty -a | tr ' ;' '\n\n' | grep -qx echo && stty -a | tr ' ;' '\n\n' | grep -qx icanon && echo typed-back"
  if tmux_wait_line "$pane" '^typed-back$' && tmux_text "$pane" | grep -qx "rc=$status" && tmux_restored "$pane"; then
    e2e_pass "SIG$ender, not ignored, still ends blsetup (rc=$status) with the terminal given back"
  else
    e2e_fail "SIG$ender did not end blsetup with the terminal given back"; tmux_text "$pane"; cat "$WORK/$pane.err"
  fi
done

e2e_finish
