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
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
rm "$WORK/dist/SRVLIST.EXE"
keys Enter
e2e_check "the alert names the source" wait_for "Error BASE/2012  Open error: SRVLIST.EXE"
e2e_check "with the DOS error on its own line" wait_for "(DOS Error 2)"
e2e_check "and Quit, Retry, Default" wait_for "Quit    Retry    Default"
first=$(screen_text)
keys r
sleep 0.3
e2e_check "Retry opens again and shows the same alert" e2e_equal "$first" "$(screen_text)"
keys d
e2e_check "Default: the installation goes on" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
e2e_check "the alert left no trace" e2e_equal "" "$(screen_text | grep -F 'Error BASE')"
e2e_check "the files before it were copied" e2e_same_file "$WORK/dist/BLARONS.EXE" "$C/BLARON/BLARONS.EXE"
e2e_check "SRVLIST.EXE was not" test ! -e "$C/BLARON/SRVLIST.EXE"
e2e_check "the files after it were copied" e2e_same_file "$WORK/dist/QUORIX.EXE" "$C/BLARON/QUORIX.EXE"
typed n; keys Enter
pass_completion
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"

# --- Drive C: absent: Quit ----------------------------------------------------
new_distribution dist2
start_blsetup absent "$WORK/dist2" "$WORK/no-such-drive"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the first copy cannot create its target" wait_for "Error BASE/2012  Create error: C:\\BLARON\\BLARONS.EXE"
e2e_check "path not found" wait_for "(DOS Error 3)"
keys q
e2e_check "Quit ends with exit code 1" e2e_equal 1 "$(exit_code)"
err=$(cat "$WORK/absent.err")
e2e_check "the message on standard error" e2e_equal $'\r\nError BASE/2012  Create error: C:\\BLARON\\BLARONS.EXE (DOS Error 3) ' "${err%%$'\r\nCalled from'*}"
e2e_check "the trace begins with the copy" e2e_equal "Called from __COPYFILE(0)  " "$(printf '%s' "$err" | tr -d '\r' | sed -n 3p)"
e2e_check "and ends with BLSETUP" grep -qE '^Called from BLSETUP\([0-9]+\)  $' <(printf '%s' "$err" | tr -d '\r' | sed -n 4p)
e2e_check "the drive was not made" test ! -e "$WORK/no-such-drive"

# --- A damaged configuration table: Quit is the only way on ----------------------
new_distribution damaged
printf '\x8b' | dd of="$WORK/damaged/BLARON.CFG" bs=1 count=1 conv=notrunc status=none
mkdir -p "$WORK/c-damaged"
start_blsetup damaged "$WORK/damaged" "$WORK/c-damaged"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "the corruption alert names the table" wait_for "Error DBF/1012  Corruption detected: C:\\BLARON\\BLARON.CFG"
e2e_check "Quit is the only option" e2e_equal "Quit" "$(screen_text | grep -F 'Quit' | sed 's/^[^│]*│\(.*\)│.*$/\1/' | tr -d ' ')"
keys Enter
e2e_check "exit code 1" e2e_equal 1 "$(exit_code)"
err=$(tr -d '\r' <"$WORK/damaged.err" | sed 's/^Called from BLSETUP([0-9][0-9]*)/Called from BLSETUP(n)/')
e2e_check "the message, then the table open and BLSETUP in the trace" e2e_equal \
  $'\nError DBF/1012  Corruption detected: C:\\BLARON\\BLARON.CFG\nCalled from DBUSEAREA(0)  \nCalled from BLSETUP(n)  ' "$err"
e2e_finish
