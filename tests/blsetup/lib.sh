# Shared by the tests of blsetup on a terminal (sourced): each run gets its
# own tmux server (tests/lib/tmux.sh) holding windows with a plain shell;
# blsetup is started there with TERM set in the command itself, inside a
# scratch distribution made by tools/blsetupdist/make-distribution, with
# drive C: on a scratch directory and the tones silenced.
set -euo pipefail
export LC_ALL=C.UTF-8

SOURCE=${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}
. "$SOURCE/tests/lib/e2e.sh"
BIN=$BLARON_BIN
. "$SOURCE/tests/lib/tmux.sh"
/usr/bin/python3 -c 'import dbf' 2>/dev/null ||
  e2e_skip "python3-dbf (needed to write the distribution's table) is not installed"

WORK=$E2E_SCRATCH

# new_distribution NAME: a scratch distribution $WORK/NAME and an empty drive
# C: $WORK/NAME-c for it.
new_distribution() {
  "$SOURCE/tools/blsetupdist/make-distribution" "$WORK/$1" --stand-ins >/dev/null
  mkdir -p "$WORK/$1-c"
}

# start_blsetup PANE DIST TERM [REDIRECTION]: blsetup in the shell of PANE,
# in the distribution DIST, then "rc=" and its exit code.
start_blsetup() {
  tmux_run "$1" "clear; cd '$WORK/$2' && TERM=$3 LC_ALL=C.UTF-8 DOS_SPEAKER=none DOS_DRIVE_C='$WORK/$2-c' $BIN/blsetup ${4:-}; echo rc=\$?"
}
