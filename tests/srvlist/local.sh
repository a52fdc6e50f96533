#!/usr/bin/env bash
# srvlist's endings that need no network peer: the check word and --help,
# the output file that cannot be created, no IPX network, a bad setting (also
# with the tunnel, which does not use IPX_FRAME and IPX_NETWORK), the keyboard.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1

printf 'old\r\n' > SAPOUT.TXT
for args in "" "slst" "SLSTX" "--foo" "-x"; do
  # shellcheck disable=SC2086
  "$BLARON_BIN/srvlist" $args </dev/null >out.txt 2>&1
  rc=$?
  e2e_check "'$args': exit 0 without a word" e2e_equal "0:" "$rc:$(cat out.txt)"
  e2e_check "'$args': SAPOUT.TXT untouched" e2e_equal $'old\r' "$(cat SAPOUT.TXT)"
done

# --help and -h in the check word's place print the usage; the file stays.
for args in "--help" "-h" "-h SLST"; do
  # shellcheck disable=SC2086
  "$BLARON_BIN/srvlist" $args </dev/null >out.txt 2>err.txt
  e2e_check "'$args': exit 0 and the usage" e2e_equal "0|Usage: srvlist SLST|" "$?|$(head -1 out.txt)|$(cat err.txt)"
  e2e_check "'$args': SAPOUT.TXT untouched" e2e_equal $'old\r' "$(cat SAPOUT.TXT)"
done
for text in IPX_TUNNEL IPX_INTERFACE IPX_FRAME IPX_NETWORK 'Exit status' 'man srvlist'; do
  e2e_check "--help names $text" grep -qF -- "$text" out.txt
done
for args in "--help >/dev/full" "--version >/dev/full" "-h >&-"; do
  eval "\"\$BLARON_BIN/srvlist\" $args 2>err.txt"
  e2e_check "'$args': exit 1 and a write error" e2e_equal "1|srvlist: write error" "$?|$(cut -d: -f1-2 err.txt)"
done

# Nobody answers the registration: as on DOS without the IPX driver.
free_port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
IPX_TUNNEL=127.0.0.1:$free_port "$BLARON_BIN/srvlist" SLST </dev/null 2>err.txt
rc=$?
e2e_check "no IPX network: exit 1" e2e_equal 1 "$rc"
e2e_check "no IPX network: the initialisation error line" \
  e2e_equal $'"CONTROL"\r\n"ERROR"," - IPX INITIALIZATION CODE   f0"\r\nEOF' "$(cat SAPOUT.TXT; printf EOF)"
e2e_check "no IPX network: the reason on stderr" \
  e2e_equal "srvlist: IPX tunnel 127.0.0.1:$free_port: no answer to the registration" "$(cat err.txt)"

mkdir blocked && mkdir blocked/SAPOUT.TXT
(cd blocked && "$BLARON_BIN/srvlist" SLST </dev/null >../out.txt 2>&1)
rc=$?
e2e_check "file cannot be created: exit 1" e2e_equal 1 "$rc"
e2e_check "file cannot be created: the message with the error number" \
  e2e_equal "ERROR - FILE ERROR NUMBER 21 - Contact Tech Support !" "$(cat out.txt)"
# A reader that has gone away does not turn exit code 1 into death by SIGPIPE.
(cd blocked && { sleep 0.5; "$BLARON_BIN/srvlist" SLST </dev/null; } | true)
e2e_check "file cannot be created, nobody reading the message: exit 1" e2e_equal 1 "${PIPESTATUS[0]}"

# A setting that cannot be used must not leave yesterday's list in place.
for setting in "IPX_INTERFACE=lo IPX_FRAME=TOKEN_RING" "IPX_INTERFACE=lo IPX_NETWORK=XYZ" \
  "IPX_TUNNEL=127.0.0.1:99999" "IPX_TUNNEL=:213"; do
  printf '"CONTROL"\r\n"OLDSRV","00000001:000000000001:5104","1"\r\n' > SAPOUT.TXT
  # shellcheck disable=SC2086
  env $setting "$BLARON_BIN/srvlist" SLST </dev/null >out.txt 2>err.txt
  rc=$?
  e2e_check "$setting: exit 1" e2e_equal 1 "$rc"
  e2e_check "$setting: the initialisation error line replaces the old list" \
    e2e_equal $'"CONTROL"\r\n"ERROR"," - IPX INITIALIZATION CODE   f0"\r\nEOF' "$(cat SAPOUT.TXT; printf EOF)"
  name=${setting##* }
  e2e_check "$setting: one line on stderr naming it" \
    e2e_equal "1:srvlist: ${name%%=*}" "$(wc -l <err.txt):$(cut -d: -f1-2 err.txt)"
done

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
export IPX_TUNNEL=127.0.0.1:$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)

# With the tunnel reachable, a malformed IPX_FRAME or IPX_NETWORK is still
# the setting error: not ignored for a full list.
for setting in "IPX_FRAME=TOKEN_RING" "IPX_NETWORK=XYZ" "IPX_INTERFACE= IPX_FRAME=ethernet_ii"; do
  printf '"CONTROL"\r\n"OLDSRV","00000001:000000000001:5104","1"\r\n' > SAPOUT.TXT
  # shellcheck disable=SC2086
  env $setting "$BLARON_BIN/srvlist" SLST </dev/null >out.txt 2>err.txt
  rc=$?
  e2e_check "tunnel, $setting: exit 1" e2e_equal 1 "$rc"
  e2e_check "tunnel, $setting: the initialisation error line" \
    e2e_equal $'"CONTROL"\r\n"ERROR"," - IPX INITIALIZATION CODE   f0"\r\nEOF' "$(cat SAPOUT.TXT; printf EOF)"
  e2e_check "tunnel, $setting: stderr names the value" \
    e2e_equal "1|srvlist: ${setting##* }" "$(wc -l <err.txt)|$(cut -d"'" -f1-2 err.txt | sed "s/: '/=/")"
done

# A key pressed on the terminal during the collection ends it with exit 1;
# the key stays unread for whoever reads next.
mkdir key && cd key || exit 1
start=$(date +%s)
# script runs its command with $SHELL, which may be unset or a shell whose
# read lacks -t and -n: name bash.
(sleep 2; printf q) | SHELL=/bin/bash script -qefc "$BLARON_BIN/srvlist SLST; echo rc=\$?; read -r -t 3 -n 1 key; echo key=\$key" /dev/null \
  > ../term.txt
elapsed=$(($(date +%s) - start))
cd ..
e2e_check "keyboard abort: exit 1" grep -q 'rc=1' term.txt
e2e_check "keyboard abort: before the collection's end" test "$elapsed" -lt 8
key_left_for_shell() { grep -q 'key=q' term.txt || { sed 's/^/  terminal: /' term.txt; false; }; }
e2e_check "keyboard abort: the key is left for the shell" key_left_for_shell
e2e_check "keyboard abort: the lines so far stay" e2e_equal $'"CONTROL"\r' "$(cat key/SAPOUT.TXT)"

e2e_finish
