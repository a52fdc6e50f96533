#!/usr/bin/env bash
# BLSETUP and C:\AUTOEXEC.BAT: the end-of-file marks, a start-up file too long
# to extend ("String overflow", Quit, exit code 1, the file unchanged), a
# write that fails (the old file stays whole), a read-only file, one that
# cannot be read, and the answer N. Each run keeps the data of an earlier
# installation, so it goes from the copy straight to the start-up question.
. "$(dirname "$0")/lib.sh"

new_distribution dist --stand-ins

# to_startup_question NAME CONTENT-FILE [PREFIX]: a drive C: with an earlier
# installation and CONTENT-FILE as its AUTOEXEC.BAT, blsetup up to the question.
to_startup_question() {
  local c=$WORK/c-$1
  mkdir -p "$c/BLARON"
  cp "$WORK/dist/BLARON.CFG" "$c/BLARON/BLARON.CFG"
  cp "$2" "$c/AUTOEXEC.BAT"
  start_blsetup "$1" "$WORK/dist" "$c" "${3:-}"
  wait_for "Is it OK to copy the files now ?" || return 1
  keys Enter
  wait_for "EXISTING INSTALLATION DETECTED" || return 1
  keys Enter
  wait_for "Do you want to modify AUTOEXEC.BAT ?  (Y/N)  Y"
}

# --- End-of-file marks ----------------------------------------------------------
for case in one-mark two-marks; do
  if [ $case = one-mark ]; then printf 'REM END\r\n\x1a' >"$WORK/$case"; kept=$'REM END\r\n'; fi
  if [ $case = two-marks ]; then printf 'REM END\r\n\x1a\x1a' >"$WORK/$case"; kept=$'REM END\r\n\x1a'; fi
  e2e_check "$case: the start-up question" to_startup_question $case "$WORK/$case"
  keys Enter
  e2e_check "$case: the success line" wait_for "Modifying file....."
  keys Space
  pass_completion
  e2e_check "$case: exit code 0" e2e_equal 0 "$(exit_code)"
  { printf '%s' "$kept"; printf '%s\x1a' "$NEWLINE"; } >"$WORK/$case.expected"
  e2e_check "$case: one mark dropped, the lines appended, one mark at the end" \
    e2e_same_file "$WORK/$case.expected" "$WORK/c-$case/AUTOEXEC.BAT"
  e2e_check "$case: the backup is the old file" e2e_same_file "$WORK/$case" "$WORK/c-$case/AUTOEXEC.BBL"
done

# --- 65,500 bytes: String overflow ------------------------------------------------
head -c 65500 /dev/zero | tr '\0' 'r' >"$WORK/long"
e2e_check "long: the start-up question" to_startup_question long "$WORK/long"
keys Enter
e2e_check "long: the String overflow alert" wait_for "Error BASE/1209  String overflow: +"
e2e_check "long: Quit is the only option" e2e_equal "Quit" "$(screen_text | grep -F 'Quit' | sed 's/^[^│]*│\(.*\)│.*$/\1/' | tr -d ' ')"
keys Enter
e2e_check "long: exit code 1" e2e_equal 1 "$(exit_code)"
e2e_check "long: the start-up file is unchanged" e2e_same_file "$WORK/long" "$WORK/c-long/AUTOEXEC.BAT"
e2e_check "long: the backup was made first" e2e_same_file "$WORK/long" "$WORK/c-long/AUTOEXEC.BBL"
e2e_check "long: the trace names MODAEFILE" grep -q "Called from MODAEFILE(" "$WORK/long.err"

# --- A write that fails: a file size limit stands for a full disk ------------------
head -c 40940 /dev/zero | tr '\0' 'f' >"$WORK/full"
e2e_check "full: the start-up question" to_startup_question full "$WORK/full" "ulimit -f 40;"
keys Enter
e2e_check "full: the failure lines" wait_for "       FILE MODIFCATION FAILED !"
e2e_check "full: the second failure line" row_is 20 "                 File will have to be modified manually"
keys Space
pass_completion
e2e_check "full: exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "full: the start-up file is whole" e2e_same_file "$WORK/full" "$WORK/c-full/AUTOEXEC.BAT"
e2e_check "full: the backup was made" e2e_same_file "$WORK/full" "$WORK/c-full/AUTOEXEC.BBL"
e2e_check "full: no half-written file left beside it" e2e_equal "AUTOEXEC.BAT AUTOEXEC.BBL BLARON" "$(ls -A "$WORK/c-full" | tr '\n' ' ' | sed 's/ $//')"
e2e_check "full: the cold-boot line of an agreed change" row_is 22 "  COLD-boot (turn off/on) system to start BLARON!"

# --- Read-only: all write bits off, even for root -----------------------------------
printf 'REM\r\n' >"$WORK/readonly"
c=$WORK/c-readonly
e2e_check "read-only: the start-up question" to_startup_question readonly "$WORK/readonly"
chmod a-w "$c/AUTOEXEC.BAT"
keys Enter
e2e_check "read-only: the failure lines" wait_for "FILE MODIFCATION FAILED !"
keys Space
pass_completion
e2e_check "read-only: the file is unchanged" e2e_same_file "$WORK/readonly" "$c/AUTOEXEC.BAT"

# --- A start-up file that cannot be read: the stage is skipped ----------------------
printf 'REM\r\n' >"$WORK/held"
c=$WORK/c-held
mkdir -p "$c/BLARON"
cp "$WORK/dist/BLARON.CFG" "$c/BLARON/BLARON.CFG"
cp "$WORK/held" "$c/AUTOEXEC.BAT"
e2e_check "held: another process holds the start-up file" hold "$c/AUTOEXEC.BAT"
start_blsetup held "$WORK/dist" "$c"
wait_for "Is it OK to copy the files now ?" && keys Enter
wait_for "EXISTING INSTALLATION DETECTED" && keys Enter
e2e_check "held: no start-up question, completion next" wait_for "Installation Complete"
pass_completion
e2e_check "held: the cold-boot line without a change" row_is 22 "  COLD boot (turn off/on) system before running BLARON!"
e2e_check "held: the file is unchanged" e2e_same_file "$WORK/held" "$c/AUTOEXEC.BAT"
e2e_check "held: no backup" test ! -e "$c/AUTOEXEC.BBL"

# --- Answer N ----------------------------------------------------------------------
printf 'REM\r\n' >"$WORK/declined"
e2e_check "declined: the start-up question" to_startup_question declined "$WORK/declined"
typed n; keys Enter
e2e_check "declined: straight to completion" wait_for "Installation Complete"
pass_completion
e2e_check "declined: the file is unchanged" e2e_same_file "$WORK/declined" "$WORK/c-declined/AUTOEXEC.BAT"
e2e_check "declined: no backup" test ! -e "$WORK/c-declined/AUTOEXEC.BBL"
e2e_finish
