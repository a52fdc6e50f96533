#!/usr/bin/env bash
# SRVLIST run by root in a folder another user may write to (mode 0777, no
# sticky bit): what that user plants as SAPOUT.TXT cannot make the run write
# elsewhere or hang. A link of another user's is followed only to a file of
# that user's; anything else is the file error (13, EACCES), with the file
# it leads to untouched. A named pipe is the file error 22 (EINVAL) at once.
# The user's own links keep working.
. "$(dirname "$0")/../lib/e2e.sh"
[ "$(id -u)" = 0 ] || e2e_skip "needs root, to plant files as nobody"
id nobody >/dev/null 2>&1 || e2e_skip "no user nobody"
cd "$E2E_SCRATCH" || exit 1
chmod 755 "$E2E_SCRATCH"
# No hub: each run that gets its file ends with the f0 line after a second.
export IPX_TUNNEL=127.0.0.1:9

as_nobody() { runuser -u nobody -- "$@"; }

# run CASE: srvlist in the shared folder CASE, bounded in time; its output
# in CASE.out, its exit code in CASE.rc.
run() {
  (cd "$1" && timeout 20 "$BLARON_BIN/srvlist" SLST </dev/null >"../$1.out" 2>&1)
  echo $? >"$1.rc"
}
shared() { mkdir "$1" && chmod 0777 "$1"; }

printf 'root secret\n' >secret && chmod 600 secret
cp secret secret.orig

# Cases refused: another user's link to root's file, through a second link,
# to a file that does not exist yet, and in another letter case.
shared link && as_nobody ln -s ../secret link/SAPOUT.TXT
shared chain && as_nobody ln -s hop chain/SAPOUT.TXT && as_nobody ln -s ../secret chain/hop
shared dangling && as_nobody ln -s ../made-by-root dangling/SAPOUT.TXT
shared lower && as_nobody ln -s ../secret lower/sapout.txt
for c in link chain dangling lower; do
  run $c
  e2e_check "$c: exit 1" e2e_equal 1 "$(cat $c.rc)"
  e2e_check "$c: the file error 13 on the screen" grep -q 'ERROR - FILE ERROR NUMBER 13 - Contact Tech Support !' $c.out
done
e2e_check "root's file is untouched" e2e_same_file secret.orig secret
e2e_check "root's file keeps its mode" e2e_equal 600 "$(stat -c %a secret)"
e2e_check "nothing made through a dangling link" test ! -e made-by-root

# A named pipe: refused at once, no hang, no reader needed.
shared fifo && as_nobody mkfifo fifo/SAPOUT.TXT
start=$SECONDS
run fifo
e2e_check "named pipe: exit 1 (not a time-out)" e2e_equal 1 "$(cat fifo.rc)"
e2e_check "named pipe: the file error 22" grep -q 'FILE ERROR NUMBER 22 ' fifo.out
e2e_check "named pipe: over within 5 s" test $((SECONDS - start)) -lt 5

# Links that are followed: root's own link, and another user's link to a
# file of that user's. Each gets the list (here the f0 error line).
shared own && ln -s ../root-list own/SAPOUT.TXT
shared theirs && as_nobody touch theirs/list && as_nobody ln -s list theirs/SAPOUT.TXT
for c in own theirs; do run $c; done
e2e_check "root's own link: the file it leads to gets the list" grep -q '^"CONTROL"' root-list
e2e_check "nobody's link to nobody's file: that file gets the list" grep -q '^"CONTROL"' theirs/list
e2e_check "nobody's file stays nobody's" e2e_equal nobody "$(stat -c %U theirs/list)"
e2e_check "a followed link stays a link" test -L theirs/SAPOUT.TXT

# A file another user made (no link) is simply replaced, as before.
shared plain && as_nobody sh -c 'echo old >plain/SAPOUT.TXT'
run plain
e2e_check "another user's plain file is replaced" grep -q '^"CONTROL"' plain/SAPOUT.TXT
e2e_finish
