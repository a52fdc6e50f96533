# Sourced after tests/lib/e2e.sh by the tests that hold a program on a real
# terminal: a tmux server of the test's own (tmux -L SOCKET, a socket per
# run) that goes when the test ends, windows with a plain shell, keys in with
# send-keys, the screen back with capture-pane. Each helper takes the pane (a
# session name) first.
e2e_need tmux

SOCKET="blaron-$(basename "$0" .sh)-$$"
T() { tmux -L "$SOCKET" "$@"; }
e2e_on_exit 'T kill-server 2>/dev/null || true'

tmux_text() { T capture-pane -p -t "$1"; }
# tmux_colours PANE: the screen with its colours and attributes as escapes.
tmux_colours() { T capture-pane -p -e -t "$1"; }
# tmux_row PANE N: row N (0-based) as the screen shows it, trailing blanks removed.
tmux_row() { tmux_text "$1" | sed -n "$(($2 + 1))p" | sed 's/ *$//'; }

# tmux_wait PANE GREP-OPTION PATTERN WHAT: until grep finds PATTERN on the
# screen (10 s at most); else the screen is printed with WHAT was awaited.
tmux_wait() {
  local i
  for i in $(seq 200); do
    tmux_text "$1" | grep -q "$2" -- "$3" && return 0
    sleep 0.05
  done
  echo "--- pane $1 while waiting for $4: $3"; tmux_text "$1"; echo "---"
  return 1
}
# tmux_wait_for PANE TEXT: until the pane shows TEXT.
tmux_wait_for() { tmux_wait "$1" -F "$2" text; }
# tmux_wait_line PANE REGEX: until a line of the pane matches the extended REGEX.
tmux_wait_line() { tmux_wait "$1" -E "$2" "a line"; }
# tmux_wait_gone PANE TEXT: until the pane no longer shows TEXT (10 s at most).
tmux_wait_gone() {
  local i
  for i in $(seq 200); do
    tmux_text "$1" | grep -qF -- "$2" || return 0
    sleep 0.05
  done
  echo "--- pane $1 still shows: $2"; tmux_text "$1"; echo "---"
  return 1
}

# tmux_shell PANE [COLS ROWS]: a window with a plain shell in it, its home
# the test's scratch directory, no status line, ready for a command.
tmux_shell() {
  T new-session -d -s "$1" -x "${2:-80}" -y "${3:-25}" \
    "env -i PATH=/usr/bin:/bin HOME=$E2E_SCRATCH HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile"
  T set-option -t "$1" -g status off >/dev/null
  T resize-window -t "$1" -x "${2:-80}" -y "${3:-25}"
  tmux_wait_for "$1" '$'
}

# tmux_type PANE TEXT: TEXT typed as it stands (no key names).
tmux_type() { T send-keys -t "$1" -l -- "$2"; }
# tmux_run PANE COMMAND: COMMAND typed into the shell of PANE, then Enter.
tmux_run() { tmux_type "$1" "$2"; T send-keys -t "$1" Enter; }

# tmux_restored PANE: the program has given the terminal back (normal screen,
# cursor on).
tmux_restored() { [ "$(T display -p -t "$1" '#{alternate_on} #{cursor_flag}')" = "0 1" ]; }
