#!/usr/bin/env bash
# The copy's errors in the unexpected-error alert: a source that vanished
# after the distribution check (Retry, then Default: the installation goes
# on), and an absent drive C: left through Quit (exit code 1, the message
# and the call trace on standard error).
. "$(dirname "$0")/lib.sh"

# --- The source vanishes while the copy question waits -------------------------
new_distribution dist
C=$WORK/c
mkdir -p "$C"
start_blsetup vanish "$WORK/dist" "$C"
check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
rm "$WORK/dist/SRVLIST.EXE"
keys Enter
check "the alert names the source" wait_for "Error BASE/2012  Open error: SRVLIST.EXE"
check "with the DOS error on its own line" wait_for "(DOS Error 2)"
check "and Quit, Retry, Default" wait_for "Quit    Retry    Default"
first=$(screen_text)
keys r
sleep 0.3
check "Retry opens again and shows the same alert" equal "$first" "$(screen_text)"
keys d
check "Default: the installation goes on" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
check "the alert left no trace" equal "" "$(screen_text | grep -F 'Error BASE')"
check "the files before it were copied" same_file "$WORK/dist/BLARONS.EXE" "$C/BLARON/BLARONS.EXE"
check "SRVLIST.EXE was not" test ! -e "$C/BLARON/SRVLIST.EXE"
check "the files after it were copied" same_file "$WORK/dist/QUORIX.EXE" "$C/BLARON/QUORIX.EXE"
typed n; keys Enter
pass_completion
check "exit code 0" equal 0 "$(exit_code)"

# --- Drive C: absent: Quit ----------------------------------------------------
new_distribution dist2
start_blsetup absent "$WORK/dist2" "$WORK/no-such-drive"
check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
check "the first copy cannot create its target" wait_for "Error BASE/2012  Create error: C:\\BLARON\\BLARONS.EXE"
check "path not found" wait_for "(DOS Error 3)"
keys q
check "Quit ends with exit code 1" equal 1 "$(exit_code)"
err=$(cat "$WORK/absent.err")
check "the message on standard error" equal $'\r\nError BASE/2012  Create error: C:\\BLARON\\BLARONS.EXE (DOS Error 3) ' "${err%%$'\r\nCalled from'*}"
check "the trace begins with the copy" equal "Called from __COPYFILE(0)  " "$(printf '%s' "$err" | tr -d '\r' | sed -n 3p)"
check "and ends with BLSETUP" grep -qE '^Called from BLSETUP\([0-9]+\)  $' <(printf '%s' "$err" | tr -d '\r' | sed -n 4p)
check "the drive was not made" test ! -e "$WORK/no-such-drive"
finish
