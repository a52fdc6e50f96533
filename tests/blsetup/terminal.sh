#!/usr/bin/env bash
# BLSETUP's screen, read and alert on a real terminal. Each run gets its own
# tmux server (tmux -L) holding an 80x25 window with a plain shell; the
# programs are started with TERM set in the command itself, driven with
# send-keys and read back with capture-pane.
#
# While the installer's stages cannot yet reach a question or the alert on
# their own, screen-probe (tools/screen_probe) shows them with the same
# library and terminal backend that blsetup uses.
set -euo pipefail

BIN=${BLARON_BIN:?BLARON_BIN must name the bin directory of the build}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }

SOCKET="blsetup-e2e-$$"
WORK=$(mktemp -d "/tmp/blsetup-e2e-$$.XXXX")
T() { tmux -L "$SOCKET" "$@"; }
cleanup() { T kill-server 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

screen_text() { T capture-pane -p -t "$1"; }
screen_colours() { T capture-pane -p -e -t "$1"; }

# wait_for PANE TEXT: until the pane shows TEXT (5 s at most).
wait_for() {
  local i
  for i in $(seq 100); do
    if screen_text "$1" | grep -qF -- "$2"; then return 0; fi
    sleep 0.05
  done
  echo "--- pane $1 while waiting for: $2"; screen_text "$1"; echo "---"
  return 1
}

# wait_line PANE REGEX: until a line of the pane matches the extended REGEX.
wait_line() {
  local i
  for i in $(seq 100); do
    if screen_text "$1" | grep -qE -- "$2"; then return 0; fi
    sleep 0.05
  done
  echo "--- pane $1 while waiting for a line: $2"; screen_text "$1"; echo "---"
  return 1
}

# new_shell NAME [COLS ROWS]: a window with a plain shell in it.
new_shell() {
  T new-session -d -s "$1" -x "${2:-80}" -y "${3:-25}" "env -i PATH=/usr/bin:/bin HOME=$WORK HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile"
  T set-option -t "$1" -g status off >/dev/null
  T resize-window -t "$1" -x "${2:-80}" -y "${3:-25}"
  wait_for "$1" '$'
}

run_in() { T send-keys -t "$1" -l -- "$2"; T send-keys -t "$1" Enter; }

PROBE="$BIN/screen-probe"
QUESTION="'   Part 1 - File Copy' 'Is it OK to copy the files now ?  (Y/N) ' 16 10"

# 1. Too small a terminal: a message on stderr and a non-zero exit, before
#    the terminal is touched.
new_shell small 60 20
run_in small "TERM=xterm-256color $BIN/blsetup 2>$WORK/small.err; echo rc=\$?"
if wait_line small '^rc=[0-9]+$' && screen_text small | grep -qE '^rc=[1-9][0-9]*$' && grep -q "needs a terminal of at least 80x25" "$WORK/small.err" &&
  [ "$(T display -p -t small '#{alternate_on}')" = 0 ]; then
  pass "a 60x20 terminal is refused: $(cat "$WORK/small.err")"
else
  fail "a 60x20 terminal was not refused"; cat "$WORK/small.err"
fi

# 2. The title block and a Y/N answer, under each common terminal type.
for term in xterm-256color tmux-256color screen linux; do
  pane="q-${term%%-*}"
  new_shell "$pane"
  run_in "$pane" "clear; TERM=$term LC_ALL=C.UTF-8 $PROBE question $QUESTION; echo rc=\$?"
  if ! wait_for "$pane" "(Y/N)  Y"; then fail "$term: no question"; continue; fi
  text=$(screen_text "$pane")
  colours=$(screen_colours "$pane")
  row() { sed -n "$(($1 + 1))p" <<<"$text"; }
  if [ "$(row 0)" = "                     ┌───────────────────────────────┐" ] &&
    [ "$(row 1)" = "                     │         BLARON!  v2.5         │" ] &&
    [ "$(row 2)" = "                     │ Standard Installation Routine │" ] &&
    [ "$(row 3)" = "                     └───────────────────────────────┘" ] &&
    [ "$(row 5)" = "                            Part 1 - File Copy" ] &&
    [ "$(row 16)" = "          Is it OK to copy the files now ?  (Y/N)  Y" ]; then
    pass "$term: the title block and the question are in place"
  else
    fail "$term: the screen differs"; echo "$text"
  fi
  # Yellow on blue in the frame: bright yellow as colour 93, or bold and 33.
  line=$(sed -n 1p <<<"$colours")
  if [[ "$line" == *$'\e[44m'* ]] && { [[ "$line" == *$'\e[93m'* ]] || [[ "$line" == *$'\e[1m'* && "$line" == *$'\e[33m'* ]]; }; then
    pass "$term: the title block is yellow on blue"
  else
    fail "$term: no yellow on blue in the title block"; cat -v <<<"$line"
  fi
  # x is refused by the Y/N condition: Enter leaves it in the field.
  T send-keys -t "$pane" x Enter
  wait_for "$pane" "(Y/N)  X" || fail "$term: x was not shown"
  T send-keys -t "$pane" Left End Home n
  wait_for "$pane" "(Y/N)  N" || fail "$term: n was not shown as N"
  T send-keys -t "$pane" Enter
  if wait_for "$pane" "rc=0" && screen_text "$pane" | grep -qx "answer: N"; then
    pass "$term: typed x, Enter, n, Enter: the answer is N"
  else
    fail "$term: the answer was not N"
  fi
  # What the program left stays on the normal screen; the terminal is sane.
  if screen_text "$pane" | grep -qF "Standard Installation Routine" &&
    [ "$(T display -p -t "$pane" '#{alternate_on}')" = 0 ] && [ "$(T display -p -t "$pane" '#{cursor_flag}')" = 1 ]; then
    pass "$term: the screen stays visible after the end, terminal restored"
  else
    fail "$term: the screen was not left visible or the terminal not restored"; screen_text "$pane"
  fi
done

# 2b. A larger terminal: the screen sits at the top left. A terminal without
#     colours: the monochrome look, the answer field in reverse video.
new_shell large 100 30
run_in large "clear; TERM=xterm-256color LC_ALL=C.UTF-8 $PROBE question $QUESTION; echo rc=\$?"
if wait_for large "(Y/N)  Y" && [ "$(screen_text large | sed -n 1p)" = "                     ┌───────────────────────────────┐" ] &&
  [ "$(screen_text large | sed -n 17p)" = "          Is it OK to copy the files now ?  (Y/N)  Y" ]; then
  pass "100x30: the screen sits at the top left"
else
  fail "100x30: the screen is not at the top left"; screen_text large
fi
T send-keys -t large y Enter
wait_for large "rc=0" || fail "100x30: the question did not end"

new_shell mono
run_in mono "clear; TERM=vt100 LC_ALL=C.UTF-8 $PROBE question $QUESTION; echo rc=\$?"
if wait_for mono "(Y/N)  Y" && [[ "$(screen_colours mono | sed -n 17p)" == *$'\e[7mY'* ]] &&
  [[ "$(screen_colours mono | sed -n 1p)" != *$'\e[4'[0-7]m* ]]; then
  pass "vt100: monochrome, the answer field in reverse video"
else
  fail "vt100: not the monochrome look"; screen_colours mono | sed -n '1p;17p' | cat -v
fi
T send-keys -t mono y Enter
wait_for mono "rc=0" || fail "vt100: the question did not end"

# 3. The alert for a copy whose source is missing, Retry, then Quit: the
#    terminal first, then CR LF, the message and the call trace on stderr,
#    exit code 1.
new_shell alert
run_in alert "clear; TERM=xterm-256color LC_ALL=C.UTF-8 $PROBE alert BLARONS.EXE 2 2>$WORK/alert.err; echo rc=\$?"
wait_for alert "Quit    Retry    Default" || fail "no alert"
text=$(screen_text alert)
if [ "$(sed -n 11p <<<"$text")" = "                  │ Error BASE/2012  Open error: BLARONS.EXE │" ] &&
  [ "$(sed -n 12p <<<"$text")" = "                  │               (DOS Error 2)              │" ] &&
  [ "$(sed -n 14p <<<"$text")" = "                  │          Quit    Retry    Default        │" ]; then
  pass "the alert shows the message, the DOS error on its own line and three options"
else
  fail "the alert differs"; echo "$text"
fi
T send-keys -t alert r
sleep 0.3
if screen_text alert | grep -qF "(DOS Error 2)" && ! screen_text alert | grep -qE '^rc='; then
  pass "Retry while the file stays missing shows the alert again"
else
  fail "no alert after Retry"
fi
T send-keys -t alert Left Enter
wait_for alert "rc=0" && screen_text alert | grep -q "default after 1 retries" && pass "Default gives the step up" ||
  fail "Default did not give the step up"

run_in alert "clear; TERM=xterm-256color LC_ALL=C.UTF-8 $PROBE alert BLARONS.EXE 2 2>$WORK/quit.err; echo rc=\$?"
wait_for alert "Quit    Retry    Default" || fail "no alert the second time"
T send-keys -t alert Escape
sleep 0.2
T send-keys -t alert q
wait_for alert "rc=1" && pass "Quit ends with exit code 1" || fail "Quit did not end with exit code 1"
printf '\r\nError BASE/2012  Open error: BLARONS.EXE (DOS Error 2) \r\nCalled from COPYFILE(0)  \r\nCalled from BLSETUP(42)  ' >"$WORK/quit.expected"
if cmp -s "$WORK/quit.err" "$WORK/quit.expected"; then
  pass "Quit wrote CR LF, the message and one Called from line per level to stderr"
else
  fail "the quit sequence's stderr differs"; od -c "$WORK/quit.err" | head
fi

# 4. Quit with stderr on the terminal: the trace appears below the installer's
#    screen, which stays visible.
run_in alert "clear; TERM=xterm-256color LC_ALL=C.UTF-8 $PROBE alert BLARONS.EXE 2; echo rc=\$?"
wait_for alert "Quit    Retry    Default" || fail "no alert the third time"
T send-keys -t alert Q
if wait_for alert "rc=1" && screen_text alert | grep -qF "Called from BLSETUP(42)" &&
  screen_text alert | grep -qF "Part 1 - File Copy" && ! screen_text alert | grep -qF "(DOS Error 2)  "; then
  pass "the trace follows the restored screen on the terminal"
else
  fail "the trace on the terminal"; screen_text alert
fi

# 5. Ctrl-C and SIGTERM give the terminal back.
for how in C-c TERM; do
  pane="sig-$how"
  new_shell "$pane"
  run_in "$pane" "TERM=xterm-256color LC_ALL=C.UTF-8 $PROBE question $QUESTION; echo rc=\$?"
  wait_for "$pane" "(Y/N)  Y" || fail "$how: no question"
  if [ "$how" = C-c ]; then
    T send-keys -t "$pane" C-c
  else
    kill -TERM "$(pgrep -P "$(T display -p -t "$pane" '#{pane_pid}')")"
  fi
  # An interactive shell drops the rest of the command line after Ctrl-C, so
  # what shows the end is the shell taking a command again.
  sleep 0.3
  run_in "$pane" "stty -a | tr ' ;' '\n\n' | grep -qx echo && stty -a | tr ' ;' '\n\n' | grep -qx icanon && echo typed-back"
  if wait_line "$pane" '^typed-back$' && [ "$(T display -p -t "$pane" '#{alternate_on}')" = 0 ] &&
    [ "$(T display -p -t "$pane" '#{cursor_flag}')" = 1 ] && screen_text "$pane" | grep -q "^typed-back"; then
    pass "$how: the terminal is restored (echo and line editing on, normal screen, cursor on)"
  else
    fail "$how: the terminal was not restored"; screen_text "$pane"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
