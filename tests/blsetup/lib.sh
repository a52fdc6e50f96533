# Shared by the tests of blsetup on a terminal (sourced): each run gets its
# own tmux server (tests/lib/tmux.sh) holding windows with a plain shell;
# blsetup is started there by start_blsetup (tests/lib/blsetup.sh) inside a
# scratch distribution with drive C: on a scratch directory, its tones
# silenced by the prefix $QUIET.
set -euo pipefail
export LC_ALL=C.UTF-8

SOURCE=${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}
. "$SOURCE/tests/lib/e2e.sh"
BIN=$BLARON_BIN
. "$SOURCE/tests/lib/tmux.sh"
. "$SOURCE/tests/lib/blsetup.sh"

QUIET="DOS_SPEAKER=none"
