#!/usr/bin/env bash
# What quorix's command line asks is answered before any port is opened:
# --help, -h, --version, an option it does not know and an argument (it
# takes none) send nothing to the modems on COM1 to COM4, and each gives its
# text, its exit code and its messages.
source "$(dirname "$0")/lib.sh"
e2e_need socat

for n in 1 2 3 4; do modem "com$n" echo-ok; done
export DOS_COM1=$WORK/com1 DOS_COM2=$WORK/com2 DOS_COM3=$WORK/com3 DOS_COM4=$WORK/com4 DOS_SPEAKER=none
cd "$WORK"
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$BLARON_SOURCE/CMakeLists.txt")
try="Try 'quorix --help' for more information."

# arguments | exit code | first line of stdout | stderr (lines joined by "/")
while IFS='|' read -r args code out err; do
  # shellcheck disable=SC2086
  rc=0
  "$BLARON_BIN/quorix" $args </dev/null >out.txt 2>err.txt || rc=$?
  e2e_check "'$args': exit $code, stdout and stderr" \
    e2e_equal "$code|$out|$err" "$rc|$(head -1 out.txt)|$(paste -sd/ err.txt)"
done <<EOF
--help|0|Usage: quorix|
-h|0|Usage: quorix|
--version|0|quorix (BLARON helpers) $version|
--foo|2||quorix: unrecognized option '--foo'/$try
-x|2||quorix: unrecognized option '-x'/$try
COM1 --help|0|Usage: quorix|
/dev/ttyUSB0|2||quorix: unexpected argument '/dev/ttyUSB0'/$try
EOF

"$BLARON_BIN/quorix" --help >out.txt 2>/dev/null
for text in DOS_COM1 DOS_SPEAKER 'Exit status' 'man quorix'; do
  e2e_check "--help names $text" grep -qF -- "$text" out.txt
done

# Standard output that cannot be written: a full disk, a closed descriptor.
for args in "--help >/dev/full" "--version >/dev/full" "-h >&-"; do
  rc=0
  eval "\"\$BLARON_BIN/quorix\" $args 2>err.txt" || rc=$?
  e2e_check "'$args': exit 1 and a write error" e2e_equal "1|quorix: write error" "$rc|$(cut -d: -f1-2 err.txt)"
done

for n in 1 2 3 4; do
  e2e_check "COM$n was sent nothing" e2e_equal "" "$(commands_received "com$n")"
done
e2e_finish
