#!/usr/bin/env bash
# The built blsetup on a real terminal (lib.sh): its screens in each terminal
# type and size, the title block, the answers, the alert and the ends. Keys go
# in with send-keys, the screen comes back with capture-pane (-e for the
# colours); exit codes and standard error are checked from outside.
. "$(dirname "$0")/lib.sh"

# shows_again PANE COLOURED-SCREEN: until the pane shows exactly that screen
# again, with blsetup still running (5 s at most).
shows_again() {
  local i
  for i in $(seq 100); do
    if [ "$(tmux_colours "$1")" = "$2" ] && [ ! -s "$WORK/$1.rc" ]; then return 0; fi
    sleep 0.05
  done
  return 1
}

empty_dir() { [ -z "$(ls -A "$1")" ]; }

QUESTION="          Is it OK to copy the files now ?  (Y/N)  Y"
TITLE=(
  "                     ┌───────────────────────────────┐"
  "                     │         BLARON!  v2.5         │"
  "                     │ Standard Installation Routine │"
  "                     └───────────────────────────────┘"
)

# part1_screen PANE: the Part 1 screen as the copy question shows it.
part1_screen() {
  local text expected
  text=$(tmux_text "$1" | sed 's/ *$//' | head -17)
  expected=$(printf '%s\n' "${TITLE[@]}" "" "                            Part 1 - File Copy" "" \
    "          The installation program will create a \\BLARON" \
    "          directory on your C: drive and copy the files to it." \
    "          You will also be asked to enter some initial default" \
    "          values to configure the program." "" "" "" "" "" "$QUESTION")
  [ "$text" = "$expected" ] && return 0
  diff <(echo "$expected") <(echo "$text") || true
  return 1
}

new_distribution dist --stand-ins

# 1. Too small a terminal: a message on stderr and a non-zero exit, before
#    the terminal or drive C: is touched.
tmux_shell small 60 20
start_blsetup small "$WORK/dist" "$WORK/dist-c" "$QUIET"
if [[ "$(exit_code small)" =~ ^[1-9][0-9]*$ ]] &&
  grep -q "needs a terminal of at least 80x25" "$WORK/small.err" && [ "$(T display -p -t small '#{alternate_on}')" = 0 ] &&
  empty_dir "$WORK/dist-c"; then
  e2e_pass "a 60x20 terminal is refused: $(cat "$WORK/small.err")"
else
  e2e_fail "a 60x20 terminal was not refused"; cat "$WORK/small.err"
fi

# 2. Under each common terminal type: the Part 1 screen with its title block,
#    the copy question taking a lower-case answer shown in capitals, the
#    cursor keys understood, and the abort screen left on the terminal.
for term in xterm-256color tmux-256color screen linux; do
  pane="q-${term%%-*}"
  tmux_shell "$pane"
  BLSETUP_TERM=$term start_blsetup "$pane" "$WORK/dist" "$WORK/dist-c" "$QUIET"
  if ! tmux_wait_for "$pane" "(Y/N)  Y"; then e2e_fail "$term: no copy question"; continue; fi
  if part1_screen "$pane"; then
    e2e_pass "$term: the title block, the heading, the text and the question are in place"
  else
    e2e_fail "$term: the Part 1 screen differs"
  fi
  # Yellow on blue all over the title block: bright yellow as colour 93, or
  # bold and 33 where the terminal has eight colours.
  yellow_on_blue=1
  for n in 1 2 3 4; do
    line=$(tmux_colours "$pane" | sed -n "${n}p")
    if ! [[ "$line" == *$'\e[44m'* ]] || ! { [[ "$line" == *$'\e[93m'* ]] || [[ "$line" == *$'\e[1m'* && "$line" == *$'\e[33m'* ]]; }; then
      yellow_on_blue=0; cat -v <<<"$line"
    fi
  done
  [ "$yellow_on_blue" = 1 ] && e2e_pass "$term: the title block is yellow on blue" || e2e_fail "$term: no yellow on blue in the title block"
  T send-keys -t "$pane" n
  tmux_wait_for "$pane" "(Y/N)  N" && e2e_pass "$term: n is shown as N" || e2e_fail "$term: n was not shown as N"
  # A cursor key the terminal sends in a form blsetup did not know would
  # land in the field as letters.
  T send-keys -t "$pane" Left End Home Right
  sleep 0.3
  [ "$(tmux_row "$pane" 16)" = "${QUESTION%Y}N" ] && e2e_pass "$term: the cursor keys change nothing in the field" ||
    e2e_fail "$term: the cursor keys changed the field: $(tmux_row "$pane" 16)"
  T send-keys -t "$pane" Enter
  if [ "$(exit_code "$pane")" = 0 ] && [ "$(tmux_row "$pane" 1)" = "Installation aborted" ] && tmux_restored "$pane" &&
    empty_dir "$WORK/dist-c"; then
    e2e_pass "$term: N ends with the abort screen left visible, exit code 0, terminal restored, nothing copied"
  else
    e2e_fail "$term: the end after N"; tmux_text "$pane"
  fi
done

# 3. A larger terminal: the screen sits at the top left. A terminal without
#    colours: the monochrome look, the answer field in reverse video.
tmux_shell large 100 30
start_blsetup large "$WORK/dist" "$WORK/dist-c" "$QUIET"
if tmux_wait_for large "(Y/N)  Y" && part1_screen large && [ -z "$(tmux_text large | sed -n '18,30p' | tr -d ' \n')" ]; then
  e2e_pass "100x30: the screen sits at the top left"
else
  e2e_fail "100x30: the screen is not at the top left"; tmux_text large
fi
T send-keys -t large n Enter
[ "$(exit_code large)" = 0 ] || e2e_fail "100x30: the question did not end"

tmux_shell mono
BLSETUP_TERM=vt100 start_blsetup mono "$WORK/dist" "$WORK/dist-c" "$QUIET"
if tmux_wait_for mono "(Y/N)  Y" && part1_screen mono && [[ "$(tmux_colours mono | sed -n 17p)" == *$'\e[7mY'* ]] &&
  ! tmux_colours mono | grep -qE $'\e\\[(3|4|9|10)[0-7]m'; then
  e2e_pass "vt100: monochrome, the answer field in reverse video"
else
  e2e_fail "vt100: not the monochrome look"; tmux_colours mono | sed -n '1p;17p' | cat -v
fi
T send-keys -t mono n Enter
[ "$(exit_code mono)" = 0 ] || e2e_fail "vt100: the question did not end"

# 4. A copy source that vanishes after the distribution check: BLARONS.EXE
#    is deleted while the copy question waits, and its copy is the first.
#    The first run has standard error on the terminal: Quit puts the message
#    and the call trace below the installer's screen, which stays visible.
#    The trace's line number for BLSETUP is read from it.
new_distribution first --stand-ins
tmux_shell first
BLSETUP_STDERR=terminal start_blsetup first "$WORK/first" "$WORK/first-c" "$QUIET"
tmux_wait_for first "(Y/N)  Y" || e2e_fail "first: no copy question"
rm "$WORK/first/BLARONS.EXE"
T send-keys -t first y Enter
tmux_wait_for first "Quit    Retry    Default" || e2e_fail "first: no alert"
T send-keys -t first q
blsetup_line=
if [ "$(exit_code first)" = 1 ]; then
  blsetup_line=$(tmux_text first | sed -n 's/^Called from BLSETUP(\([0-9][0-9]*\))$/\1/p')
fi
if [ -n "$blsetup_line" ] && [ "$(tmux_row first 18)" = "                       COPYING FILES..." ] &&
  [ "$(tmux_row first 19)" = "Error BASE/2012  Open error: BLARONS.EXE (DOS Error 2)" ] &&
  [ "$(tmux_row first 20)" = "Called from __COPYFILE(0)" ] && [ "$(tmux_row first 0)" = "${TITLE[0]}" ] &&
  ! tmux_text first | grep -qF "Quit    Retry" && tmux_restored first; then
  e2e_pass "Quit with standard error on the terminal: the trace below the restored screen (BLSETUP at line $blsetup_line)"
else
  e2e_fail "the trace on the terminal"; tmux_text first
  blsetup_line=${blsetup_line:-unknown}
fi

# The same alert in full, stderr into a file: the box, Retry, Esc, Quit.
new_distribution alert --stand-ins
tmux_shell alert
start_blsetup alert "$WORK/alert" "$WORK/alert-c" "$QUIET"
tmux_wait_for alert "(Y/N)  Y" || e2e_fail "alert: no copy question"
rm "$WORK/alert/BLARONS.EXE"
T send-keys -t alert y
tmux_wait_for alert "(Y/N)  Y" || e2e_fail "alert: y was not shown as Y"
T send-keys -t alert Enter
tmux_wait_for alert "Quit    Retry    Default" || e2e_fail "no alert"
box=$(for n in 9 10 11 12 13 14; do line=$(tmux_row alert "$n"); echo "${line:18}"; done)
expected_box=$(printf '%s\n' "┌──────────────────────────────────────────┐" "│ Error BASE/2012  Open error: BLARONS.EXE │" \
  "│               (DOS Error 2)              │" "│                                          │" \
  "│          Quit    Retry    Default        │" "└──────────────────────────────────────────┘")
if [ "$box" = "$expected_box" ] && [ "$(tmux_row alert 9 | cut -c1-18)" = "          You will" ] &&
  [ "$(tmux_row alert 18)" = "                       COPYING FILES..." ]; then
  e2e_pass "the alert shows the message, the DOS error on its own line and three options, over the copy screen"
else
  e2e_fail "the alert differs"; tmux_text alert
fi
options=$(tmux_colours alert | sed -n 14p)
if [[ "$options" == *$'\e[97m\e[41m'* && "$options" == *$'\e[44m Quit \e[41m'* ]]; then
  e2e_pass "the box is white on red with Quit highlighted on blue"
else
  e2e_fail "the alert's colours"; cat -v <<<"$options"
fi
first_alert=$(tmux_colours alert)
T send-keys -t alert Right r
if shows_again alert "$first_alert"; then
  e2e_pass "Retry while the file stays missing shows the same alert again, highlight on Quit"
else
  e2e_fail "no same alert after Retry"; tmux_text alert
fi
T send-keys -t alert Left
sleep 0.2
[[ "$(tmux_colours alert | sed -n 14p)" == *$'\e[44m Default '* ]] || e2e_fail "Left from Quit did not highlight Default"
T send-keys -t alert Escape
if shows_again alert "$first_alert"; then
  e2e_pass "Esc shows the alert again with the highlight back on Quit"
else
  e2e_fail "Esc did not show the same alert"; tmux_colours alert | sed -n 14p | cat -v
fi
T send-keys -t alert q
[ "$(exit_code alert)" = 1 ] && e2e_pass "Quit ends with exit code 1" || e2e_fail "Quit did not end with exit code 1"
printf '\r\nError BASE/2012  Open error: BLARONS.EXE (DOS Error 2) \r\nCalled from __COPYFILE(0)  \r\nCalled from BLSETUP(%s)  ' \
  "$blsetup_line" >"$WORK/alert.expected"
if cmp -s "$WORK/alert.err" "$WORK/alert.expected"; then
  e2e_pass "Quit wrote CR LF, the message with the DOS error and one Called from line per level to stderr"
else
  e2e_fail "the quit sequence's stderr differs"; od -c "$WORK/alert.expected"; od -c "$WORK/alert.err"
fi
if [ -d "$WORK/alert-c/BLARON" ] && empty_dir "$WORK/alert-c/BLARON" && tmux_restored alert; then
  e2e_pass "after Quit: C:\\BLARON made, nothing copied, terminal restored"
else
  e2e_fail "after Quit: C: or the terminal"; ls -lR "$WORK/alert-c"
fi

# 5. Ctrl-C at the copy question, SIGTERM at the paging question (after the
#    Y/N condition has kept an X in the field): the terminal is given back.
for how in C-c TERM; do
  pane="sig-$how"
  new_distribution "$pane" --stand-ins
  tmux_shell "$pane"
  start_blsetup "$pane" "$WORK/$pane" "$WORK/$pane-c" "$QUIET"
  tmux_wait_for "$pane" "(Y/N)  Y" || e2e_fail "$how: no copy question"
  if [ "$how" = C-c ]; then
    T send-keys -t "$pane" C-c
  else
    T send-keys -t "$pane" Enter
    tmux_wait_for "$pane" "Do you want to utilize the paging function ? (Y/N)  Y" || e2e_fail "$how: no paging question"
    T send-keys -t "$pane" x Enter
    sleep 0.3
    if [ "$(tmux_row "$pane" 12)" = "          Do you want to utilize the paging function ? (Y/N)  X" ] &&
      [ "$(T display -p -t "$pane" '#{cursor_y} #{cursor_x}')" = "12 62" ]; then
      e2e_pass "the Y/N question keeps a confirmed X in its field with the cursor"
    else
      e2e_fail "the Y/N question took X"; tmux_text "$pane"
    fi
    kill -TERM "$(pgrep -P "$(T display -p -t "$pane" '#{pane_pid}')")"
  fi
  # An interactive shell drops the rest of the command line after Ctrl-C, so
  # what shows the end is the shell taking a command again.
  sleep 0.3
  tmux_run "$pane" "stty -a | tr ' ;' '\n\n' | grep -qx echo && stty -a | tr ' ;' '\n\n' | grep -qx icanon && echo typed-back"
  if tmux_wait_line "$pane" '^typed-back$' && tmux_restored "$pane" && tmux_text "$pane" | grep -q "^typed-back"; then
    e2e_pass "$how: the terminal is restored (echo and line editing on, normal screen, cursor on)"
  else
    e2e_fail "$how: the terminal was not restored"; tmux_text "$pane"
  fi
done

e2e_finish
