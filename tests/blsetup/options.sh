#!/usr/bin/env bash
# What blsetup's command line asks is answered before anything is looked up
# or made: --help, -h, --version, an option it does not know and an argument
# (it takes none) give their text, exit code and messages, and no default
# drive C: appears under XDG_DATA_HOME.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1
unset DOS_DRIVE_C
export XDG_DATA_HOME=$E2E_SCRATCH/data HOME=$E2E_SCRATCH/home DOS_SPEAKER=none
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$BLARON_SOURCE/CMakeLists.txt")
try="Try 'blsetup --help' for more information."
set -f  # /? is an argument, not a pattern

# arguments | exit code | first line of stdout | stderr (lines joined by "/")
while IFS='|' read -r args code out err; do
  # shellcheck disable=SC2086
  "$BLARON_BIN/blsetup" $args </dev/null >out.txt 2>err.txt
  rc=$?
  e2e_check "'$args': exit $code, stdout and stderr" \
    e2e_equal "$code|$out|$err" "$rc|$(head -1 out.txt)|$(paste -sd/ err.txt)"
done <<EOF
--help|0|Usage: blsetup|
-h|0|Usage: blsetup|
--version|0|blsetup (BLARON helpers) $version|
--drive=/tmp|2||blsetup: unrecognized option '--drive=/tmp'/$try
-y|2||blsetup: unrecognized option '-y'/$try
/?|2||blsetup: unexpected argument '/?'/$try
EOF

"$BLARON_BIN/blsetup" --help >out.txt 2>/dev/null
for text in DOS_DRIVE_C DOS_SPEAKER 80x25 'Exit status' 'man blsetup'; do
  e2e_check "--help names $text" grep -qF -- "$text" out.txt
done

for args in "--help >/dev/full" "--version >/dev/full" "-h >&-"; do
  eval "\"\$BLARON_BIN/blsetup\" $args 2>err.txt"
  e2e_check "'$args': exit 1 and a write error" e2e_equal "1|blsetup: write error" "$?|$(cut -d: -f1-2 err.txt)"
done

e2e_check "no drive C: was made" e2e_equal "" "$(ls -A "$XDG_DATA_HOME" "$HOME" 2>/dev/null)"
e2e_finish
