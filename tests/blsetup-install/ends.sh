#!/usr/bin/env bash
# BLSETUP's own ends: the abort, the missing-file message, the fatal-error
# screen for missing records, and the configuration table held by another
# process. Each ends with exit code 0.
. "$(dirname "$0")/lib.sh"

# --- The abort ----------------------------------------------------------------
new_distribution dist
mkdir -p "$WORK/c-abort"
start_blsetup abort "$WORK/dist" "$WORK/c-abort"
check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
typed n; keys Enter
check "the abort screen" wait_for "Installation aborted"
check "exit code 0" equal 0 "$(exit_code)"
check "the abort line on row 1" row_is 1 "Installation aborted"
check "C: is untouched" equal "" "$(ls -A "$WORK/c-abort")"

# Without DOS_DRIVE_C, C: is made under the user's data directory ($HOME is
# $WORK in the test's shell).
start_blsetup abort-default "$WORK/dist" ""
check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
typed n; keys Enter
check "exit code 0" equal 0 "$(exit_code)"
check "the default drive C: was made, and left empty" equal "" "$(ls -A "$WORK/.local/share/blaron/drive_c")"

# --- A required file missing --------------------------------------------------
new_distribution incomplete
rm "$WORK/incomplete/DOWNLOG.DAT"
mkdir -p "$WORK/c-missing"
start_blsetup missing "$WORK/incomplete" "$WORK/c-missing"
check "the missing-file message" wait_for "One of the  BLARON!  files is missing."
check "exit code 0" equal 0 "$(exit_code)"
expected=$'\n\nOne of the  BLARON!  files is missing.\nThe installation cannot be completed.\n\nMake sure you are in the temporary\ndirectory containing the extracted\nBLARON! files before you run INSTALL.\n\nObtain a new copy of the distribution\nfile from\nwww.blaron.example.com'
check "the message, line by line" equal "$expected" "$(screen_text | sed 's/ *$//' | head -12)"
check "C: is untouched" equal "" "$(ls -A "$WORK/c-missing")"

# --- Records missing from the table: error number 4 ---------------------------
new_distribution norecords --without COMMPORT,ECNAME
mkdir -p "$WORK/c-fatal"
start_blsetup fatal "$WORK/norecords" "$WORK/c-fatal"
check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
answer_defaults 2 "" n "Jo Bloggs" 5550000
check "the fatal-error screen" wait_for "A fatal error occured while trying to update"
check "exit code 0" equal 0 "$(exit_code)"
check "error number 4" row_is 10 "Error number: 4"
check "the first line on row 3" row_is 3 "A fatal error occured while trying to update"
CFG=$WORK/c-fatal/BLARON/BLARON.CFG
check "the records found were written" equal N "$(table_value "$CFG" PDISABLE)"
check "ECPAGER too, after the missing ones" equal 5550000 "$(table_value "$CFG" ECPAGER)"
check "no start-up file stage ran" test ! -e "$WORK/c-fatal/AUTOEXEC.BBL"

# --- BLARON.CFG held by another process, no paging: error number 7 -------------
mkdir -p "$WORK/c-held"
printf 'REM\r\n' >"$WORK/c-held/AUTOEXEC.BAT"
start_blsetup held "$WORK/dist" "$WORK/c-held"
check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
check "the paging question" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
check "another process holds BLARON.CFG" hold "$WORK/c-held/BLARON/BLARON.CFG"
typed n; keys Enter
check "the first alert: recording the search condition" wait_for "Error DBCMD/2001  Workarea not in use: __DBLOCATE"
check "with Quit and Default" wait_for "Quit    Default"
keys d
check "the second alert: the move to the first record" wait_for "Error DBCMD/2001  Workarea not in use: DBGOTOP"
keys d
check "then the fatal-error screen with number 7" wait_for "Error number: 7"
check "exit code 0" equal 0 "$(exit_code)"
check "the start-up file is untouched" equal 'REM' "$(tr -d '\r' <"$WORK/c-held/AUTOEXEC.BAT")"
finish
