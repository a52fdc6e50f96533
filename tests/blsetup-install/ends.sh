#!/usr/bin/env bash
# BLSETUP's own ends: the abort, the missing-file message, the fatal-error
# screen for missing records, and the configuration table held by another
# process. Each ends with exit code 0.
. "$(dirname "$0")/lib.sh"

# --- The abort ----------------------------------------------------------------
new_distribution dist
mkdir -p "$WORK/c-abort"
start_blsetup abort "$WORK/dist" "$WORK/c-abort"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
typed n; keys Enter
e2e_check "the abort screen" wait_for "Installation aborted"
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "the abort line on row 1" row_is 1 "Installation aborted"
e2e_check "C: is untouched" e2e_equal "" "$(ls -A "$WORK/c-abort")"

# Without DOS_DRIVE_C, C: is made under the user's data directory ($HOME is
# $WORK in the test's shell).
start_blsetup abort-default "$WORK/dist" ""
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
typed n; keys Enter
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "the default drive C: was made, and left empty" e2e_equal "" "$(ls -A "$WORK/.local/share/blaron/drive_c")"

# --- A required file missing --------------------------------------------------
new_distribution incomplete
rm "$WORK/incomplete/DOWNLOG.DAT"
mkdir -p "$WORK/c-missing"
start_blsetup missing "$WORK/incomplete" "$WORK/c-missing"
e2e_check "the missing-file message" wait_for "One of the  BLARON!  files is missing."
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
expected=$'\n\nOne of the  BLARON!  files is missing.\nThe installation cannot be completed.\n\nMake sure you are in the temporary\ndirectory containing the extracted\nBLARON! files before you run INSTALL.\n\nObtain a new copy of the distribution\nfile from\nwww.blaron.example.com'
e2e_check "the message, line by line" e2e_equal "$expected" "$(screen_text | sed 's/ *$//' | head -12)"
e2e_check "C: is untouched" e2e_equal "" "$(ls -A "$WORK/c-missing")"

# --- Records missing from the table: error number 4 ---------------------------
new_distribution norecords --without COMMPORT,ECNAME
mkdir -p "$WORK/c-fatal"
start_blsetup fatal "$WORK/norecords" "$WORK/c-fatal"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
answer_defaults 2 "" n "Jo Bloggs" 5550000
e2e_check "the fatal-error screen" wait_for "A fatal error occured while trying to update"
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "error number 4" row_is 10 "Error number: 4"
e2e_check "the first line on row 3" row_is 3 "A fatal error occured while trying to update"
CFG=$WORK/c-fatal/BLARON/BLARON.CFG
e2e_check "the records found were written" e2e_equal N "$(table_value "$CFG" PDISABLE)"
e2e_check "ECPAGER too, after the missing ones" e2e_equal 5550000 "$(table_value "$CFG" ECPAGER)"
e2e_check "no start-up file stage ran" test ! -e "$WORK/c-fatal/AUTOEXEC.BBL"

# --- BLARON.CFG held by another process, no paging: error number 7 -------------
mkdir -p "$WORK/c-held"
printf 'REM\r\n' >"$WORK/c-held/AUTOEXEC.BAT"
start_blsetup held "$WORK/dist" "$WORK/c-held"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
e2e_check "another process holds BLARON.CFG" hold "$WORK/c-held/BLARON/BLARON.CFG"
typed n; keys Enter
e2e_check "the first alert: recording the search condition" wait_for "Error DBCMD/2001  Workarea not in use: __DBLOCATE"
e2e_check "with Quit and Default" wait_for "Quit    Default"
keys d
e2e_check "the second alert: the move to the first record" wait_for "Error DBCMD/2001  Workarea not in use: DBGOTOP"
keys d
e2e_check "then the fatal-error screen with number 7" wait_for "Error number: 7"
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "the start-up file is untouched" e2e_equal 'REM' "$(tr -d '\r' <"$WORK/c-held/AUTOEXEC.BAT")"
e2e_finish
