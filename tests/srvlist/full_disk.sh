#!/usr/bin/env bash
# SAPOUT.TXT that cannot be written to the end: a full disk during a burst of
# replies. The run stops as a failure with the file error message and exit
# 1; the file keeps whole lines only. A link to /dev/full is no regular
# file: refused before anything is written.
. "$(dirname "$0")/../lib/e2e.sh"
cd "$E2E_SCRATCH" || exit 1

mkdir disk
mount -t tmpfs -o size=16k "blaron-full-$$" disk 2>/dev/null || e2e_skip "cannot mount a tmpfs"
e2e_on_exit "umount '$E2E_SCRATCH/disk'"

e2e_start hub.out "$BLARON_BIN/ipxhub" --port 0
e2e_wait_for hub.out listening || exit 1
export IPX_TUNNEL=127.0.0.1:$(sed -n 's/.*:\([0-9]*\)$/\1/p' hub.out)
# About 3,000 lines: far more than 16 KiB.
e2e_start responder.out "$BLARON_BIN/sapresponder" --servers 3000
e2e_wait_for responder.out ready || exit 1

start=$(date +%s)
(cd disk && "$BLARON_BIN/srvlist" SLST </dev/null >../out.txt 2>&1)
rc=$?
elapsed=$(($(date +%s) - start))
e2e_check "full disk: exit 1" e2e_equal 1 "$rc"
e2e_check "full disk: the file error message with ENOSPC" \
  e2e_equal "ERROR - FILE ERROR NUMBER 28 - Contact Tech Support !" "$(cat out.txt)"
e2e_check "full disk: the collection stops at once" test "$elapsed" -lt 8
e2e_check "full disk: the first line stays" e2e_equal $'"CONTROL"\r' "$(head -1 disk/SAPOUT.TXT)"
e2e_check "full disk: the file ends with a whole line" e2e_equal "0d0a" "$(tail -c 2 disk/SAPOUT.TXT | od -An -tx1 | tr -d ' ')"
line=$'^"FS[0-9]{5}","00000000:[0-9A-F]{12}:5104","1"\r$'
e2e_check "full disk: every line after the first is a whole server line" \
  e2e_equal "" "$(tail -n +2 disk/SAPOUT.TXT | grep -a -v -E "$line" | head -3)"
e2e_check "full disk: some server lines were kept" test "$(wc -l <disk/SAPOUT.TXT)" -gt 100

mkdir devfull && ln -s /dev/full devfull/SAPOUT.TXT
(cd devfull && "$BLARON_BIN/srvlist" SLST </dev/null >../out.txt 2>&1)
rc=$?
e2e_check "/dev/full: exit 1" e2e_equal 1 "$rc"
e2e_check "/dev/full: the file error message with EINVAL (not a regular file)" \
  e2e_equal "ERROR - FILE ERROR NUMBER 22 - Contact Tech Support !" "$(cat out.txt)"

e2e_finish
