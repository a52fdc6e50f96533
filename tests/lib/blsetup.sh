# Sourced by BLSETUP's end-to-end tests (tests/blsetup, tests/blsetup-install)
# after tests/lib/e2e.sh and tests/lib/tmux.sh: scratch distributions made by
# tools/blsetupdist/make-distribution, and the built blsetup in a tmux window
# with a plain shell, drive C: on a scratch directory.
/usr/bin/python3 -c 'import dbf' 2>/dev/null ||
  e2e_skip "python3-dbf (needed to write the distribution's table) is not installed"

WORK=$E2E_SCRATCH
MAKE_DIST="$BLARON_SOURCE/tools/blsetupdist/make-distribution"

# new_distribution NAME [make-distribution options]: a scratch distribution
# $WORK/NAME, and an empty drive C: $WORK/NAME-c for it.
new_distribution() {
  local name=$1
  shift
  "$MAKE_DIST" "$WORK/$name" "$@" >/dev/null
  mkdir -p "$WORK/$name-c"
}

# start_blsetup PANE DIST DRIVE_C [PREFIX]: blsetup in the shell of the window
# PANE (made here unless the test made it first, e.g. in another size), in
# the distribution directory DIST, C: on DRIVE_C; PREFIX goes in front of the
# command (ulimit, setpriv, DOS_SPEAKER=none and the like). The exit code
# goes to $WORK/PANE.rc (exit_code reads it), standard error to
# $WORK/PANE.err, or stays on the terminal when BLSETUP_STDERR is
# "terminal". TERM is $BLSETUP_TERM and the locale $BLSETUP_LOCALE
# (xterm-256color and C.UTF-8 when unset). The helpers that take no pane
# work on the window of the last start ($PANE).
start_blsetup() {
  PANE=$1
  local dist=$2 drive=$3 prefix=${4:-} stderr="2>'$WORK/$1.err'"
  [ "${BLSETUP_STDERR:-}" = terminal ] && stderr=
  T has-session -t "=$PANE" 2>/dev/null || tmux_shell "$PANE" >/dev/null
  tmux_run "$PANE" "clear; cd '$dist' && $prefix TERM=${BLSETUP_TERM:-xterm-256color} LC_ALL=${BLSETUP_LOCALE:-C.UTF-8} DOS_DRIVE_C='$drive' $BLARON_BIN/blsetup $stderr; echo \$? >'$WORK/$PANE.rc'"
}

# exit_code [PANE]: blsetup's exit code once it has ended (10 s at most).
exit_code() {
  local rc=$WORK/${1:-$PANE}.rc i
  for i in $(seq 200); do
    [ -s "$rc" ] && { cat "$rc"; return 0; }
    sleep 0.05
  done
  echo "still running"
}
