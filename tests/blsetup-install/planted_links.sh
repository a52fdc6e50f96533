#!/usr/bin/env bash
# BLSETUP as root on a drive C: another user may write to (mode 0777, not
# sticky, so that the kernel's protected_symlinks does not step in): links
# that user planted as AUTOEXEC.BAT, AUTOEXEC.BBL, BLARON\BLARON.CFG and
# BLARON\SRVLIST.EXE, each leading to a root-only file elsewhere, count as
# files that cannot be opened (the step's alert) and the root file stays as
# it was; a link root made itself keeps working; the start-up sweep leaves
# another user's .BLSETUP-* file and one a live process holds with an fcntl
# lock.
. "$(dirname "$0")/lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to run as another user"
id nobody >/dev/null 2>&1 || e2e_skip "no user nobody"
# The other user must reach the drives; the root-only files stay unreadable.
chmod 0711 "$WORK"
as_nobody() { runuser -u nobody -- "$@"; }

new_distribution dist --stand-ins

# secret NAME: a root-only file, mode 0600, with its own text.
secret() {
  printf 'root only: %s\r\n' "$1" >"$WORK/$1"
  chmod 0600 "$WORK/$1"
  cp -p "$WORK/$1" "$WORK/$1.before"
}
# untouched NAME: the file has its text, mode 0600 and owner root.
untouched() {
  e2e_same_file "$WORK/$1.before" "$WORK/$1" && e2e_equal "600 root" "$(stat -c '%a %U' "$WORK/$1")"
}
# drive NAME: an empty drive C: of mode 0777 without the sticky bit.
drive() {
  mkdir -p "$WORK/$1"
  chmod 0777 "$WORK/$1"
}

# --- The copies and the table: BLARON\SRVLIST.EXE and BLARON\BLARON.CFG planted ---
secret exe
secret cfg
drive c-copies
C=$WORK/c-copies
mkdir "$C/BLARON"
chmod 0777 "$C/BLARON"
as_nobody ln -s "$WORK/exe" "$C/BLARON/SRVLIST.EXE"
as_nobody ln -s "$WORK/cfg" "$C/BLARON/BLARON.CFG"
start_blsetup copies "$WORK/dist" "$C"
e2e_check "copies: the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
# The planted table looks like an earlier installation; N replaces its data.
e2e_check "copies: the planted table counts as an earlier installation" wait_for "EXISTING INSTALLATION DETECTED"
typed n; keys Enter
e2e_check "copies: SRVLIST.EXE cannot be created" wait_for "Error BASE/2012  Create error: C:\\BLARON\\SRVLIST.EXE"
e2e_check "copies: access denied" wait_for "(DOS Error 5)"
keys d
e2e_check "copies: BLARON.CFG cannot be created" wait_for "Error BASE/2012  Create error: C:\\BLARON\\BLARON.CFG"
keys d
e2e_check "copies: the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "copies: the table cannot be opened" wait_for "Error DBF/1001  Open error: C:\\BLARON\\BLARON.CFG"
keys d
wait_for "Error DBCMD/2001  Workarea not in use: __DBLOCATE" && keys d
wait_for "Error DBCMD/2001  Workarea not in use: DBGOTOP" && keys d
e2e_check "copies: the fatal-error screen" wait_for "Error number: 7"
e2e_check "copies: exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "copies: root's file behind SRVLIST.EXE is untouched" untouched exe
e2e_check "copies: root's file behind BLARON.CFG is untouched" untouched cfg
e2e_check "copies: the links are left as they were" e2e_equal "$WORK/exe $WORK/cfg" \
  "$(readlink "$C/BLARON/SRVLIST.EXE") $(readlink "$C/BLARON/BLARON.CFG")"
e2e_check "copies: the other files were copied" e2e_same_file "$WORK/dist/BLARONS.EXE" "$C/BLARON/BLARONS.EXE"
e2e_check "copies: no temporary file left" e2e_equal "" "$(ls -A "$C" "$C/BLARON" | grep -F .BLSETUP-)"

# --- AUTOEXEC.BAT planted: it cannot be read, the stage is skipped ---------------
secret bat
drive c-bat
C=$WORK/c-bat
as_nobody ln -s "$WORK/bat" "$C/AUTOEXEC.BAT"
start_blsetup bat "$WORK/dist" "$C"
e2e_check "bat: the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "bat: the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "bat: the start-up file cannot be opened" wait_for "Error BASE/2012  Open error: C:\\AUTOEXEC.BAT"
e2e_check "bat: access denied" wait_for "(DOS Error 5)"
keys d
e2e_check "bat: no start-up question, completion next" wait_for "Installation Complete"
pass_completion
e2e_check "bat: exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "bat: root's file behind AUTOEXEC.BAT is untouched" untouched bat
e2e_check "bat: no backup" test ! -e "$C/AUTOEXEC.BBL"

# --- AUTOEXEC.BBL planted, AUTOEXEC.BAT root's own link; the sweep ---------------
secret bbl
drive c-bbl
C=$WORK/c-bbl
printf 'REM own\r\n' >"$WORK/own-autoexec"
ln -s "$WORK/own-autoexec" "$C/AUTOEXEC.BAT"
as_nobody ln -s "$WORK/bbl" "$C/AUTOEXEC.BBL"
# Left for the sweep: a killed run's file (removed), another user's file of
# that name, and one a live process holds with an fcntl record lock.
printf 'stale' >"$C/.BLSETUP-stale1"
as_nobody sh -c "printf planted >'$C/.BLSETUP-nobod1'"
printf 'held' >"$C/.BLSETUP-held12"
/usr/bin/python3 -c '
import fcntl, os, sys, time
f = open(sys.argv[1], "r+")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)
' "$C/.BLSETUP-held12" "$WORK/held.ready" &
E2E_PIDS+=($!)
for i in $(seq 100); do [ -e "$WORK/held.ready" ] && break; sleep 0.05; done
e2e_check "sweep: the record lock is taken" test -e "$WORK/held.ready"
start_blsetup bbl "$WORK/dist" "$C"
e2e_check "bbl: the copy question" wait_for "Is it OK to copy the files now ?"
e2e_check "sweep: a killed run's file is removed" test ! -e "$C/.BLSETUP-stale1"
e2e_check "sweep: another user's file stays" e2e_equal "planted" "$(cat "$C/.BLSETUP-nobod1")"
e2e_check "sweep: the file held with an fcntl lock stays" e2e_equal "held" "$(cat "$C/.BLSETUP-held12")"
keys Enter
e2e_check "bbl: the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "bbl: the start-up question" wait_for "Do you want to modify AUTOEXEC.BAT ?  (Y/N)  Y"
keys Enter
e2e_check "bbl: the backup cannot be created" wait_for "Error BASE/2012  Create error: C:\\AUTOEXEC.BBL"
e2e_check "bbl: access denied" wait_for "(DOS Error 5)"
keys d
e2e_check "bbl: the start-up file is still changed" wait_for "Modifying file....."
keys Space
pass_completion
e2e_check "bbl: exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "bbl: root's file behind AUTOEXEC.BBL is untouched" untouched bbl
{ printf 'REM own\r\n'; printf '%s\x1a' "$NEWLINE"; } >"$WORK/own.expected"
e2e_check "bbl: root's own link still leads to the changed file" e2e_same_file "$WORK/own.expected" "$WORK/own-autoexec"
e2e_check "bbl: and stays a link" test -L "$C/AUTOEXEC.BAT"
e2e_finish
