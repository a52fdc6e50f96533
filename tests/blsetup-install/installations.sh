#!/usr/bin/env bash
# BLSETUP over real files, three times on the same drive C:: a fresh
# installation with paging; a second run that keeps the data; a third that
# replaces it and declines paging.
. "$(dirname "$0")/lib.sh"

new_distribution dist
C=$WORK/c
mkdir -p "$C"
# A start-up file whose last line has no line end, in small letters on C:.
printf '@ECHO OFF\r\nPROMPT $P$G\r\nREM END' >"$C/autoexec.bat"
cp "$C/autoexec.bat" "$WORK/autoexec.before"

# --- 1. Fresh installation with paging --------------------------------------
start_blsetup fresh "$WORK/dist" "$C"
e2e_check "the Part 1 screen and the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
e2e_check "the title block" e2e_equal "                     │         BLARON!  v2.5         │" "$(row 1)"
e2e_check "the Part 1 heading" row_is 5 "                            Part 1 - File Copy"
e2e_check "the Part 1 text" row_is 8 "          directory on your C: drive and copy the files to it."
typed y; keys Enter
e2e_check "the Part 2 screen" wait_for "Information entered here can be changed in BLARON! (F7 key)."
e2e_check "the paging question at row 12" row_is 12 "          Do you want to utilize the paging function ? (Y/N)  Y"
answer_defaults 1 9 n "Pat Smith" 5551234
e2e_check "the start-up question" wait_for "Do you want to modify AUTOEXEC.BAT ?  (Y/N)  Y"
e2e_check "the Part 3 heading" row_is 5 "                            Part 3 - Startup"
e2e_check "the Part 3 text" row_is 15 "          saved as AUTOEXEC.BBL (as in Before BLaron)."
keys Enter
e2e_check "the success line" wait_for "             Modifying file....."
keys Space
e2e_check "the completion screen" wait_for "     Installation Complete     "
e2e_check "the web address" row_is 10 "          ordering information are available at  www.blaron.example.com"
e2e_check "where the files went" row_is 12 "          The files have been installed in the C:\\BLARON directory"
pass_completion
e2e_check "the cold-boot line after a change" row_is 22 "  COLD-boot (turn off/on) system to start BLARON!"
e2e_check "the closing note stays" row_is 16 "                        May your servers stay up and"
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"

e2e_check "C:\\BLARON was made with its capital name" test -d "$C/BLARON"
for f in BLARONS.EXE SRVLIST.EXE BLARON.DAT DOWNLOG.DAT NODEPOLL.EXE QUORIX.EXE; do
  e2e_check "$f copied byte for byte" e2e_same_file "$WORK/dist/$f" "$C/BLARON/$f"
done
CFG=$C/BLARON/BLARON.CFG
e2e_check "PDISABLE is N" e2e_equal N "$(table_value "$CFG" PDISABLE)"
e2e_check "COMMPORT is 1" e2e_equal 1 "$(table_value "$CFG" COMMPORT)"
e2e_check "DPREFIX is 9" e2e_equal 9 "$(table_value "$CFG" DPREFIX)"
e2e_check "POCHECK is left at N" e2e_equal N "$(table_value "$CFG" POCHECK)"
e2e_check "ECNAME is the contact" e2e_equal "Pat Smith" "$(table_value "$CFG" ECNAME)"
e2e_check "ECPAGER is the pager" e2e_equal 5551234 "$(table_value "$CFG" ECPAGER)"
e2e_check "other records are left alone" e2e_equal 60 "$(table_value "$CFG" SRVPOLL)"
e2e_check "the table's date is today" e2e_equal "date $(date +%F)" "$("$DUMP_DBF" "$CFG" | head -1)"
e2e_check "the backup is the old start-up file" e2e_same_file "$WORK/autoexec.before" "$C/AUTOEXEC.BBL"
{ cat "$WORK/autoexec.before"; printf '%s\x1a' "$NEWLINE"; } >"$WORK/autoexec.expected"
e2e_check "the start-up file is appended byte for byte" e2e_same_file "$WORK/autoexec.expected" "$C/autoexec.bat"
e2e_check "nothing else on C:" e2e_equal "AUTOEXEC.BBL BLARON autoexec.bat" "$(ls "$C" | tr '\n' ' ' | sed 's/ $//')"
cp "$CFG" "$WORK/cfg.after-fresh"
cp "$C/BLARON/DOWNLOG.DAT" "$WORK/downlog.after-fresh"

# --- 2. Second run: keep the data -------------------------------------------
printf 'STAND-IN for BLARONS.EXE, version 2\r\n' >"$WORK/dist/BLARONS.EXE"
rm "$C/BLARON/BLARON.DAT"
start_blsetup keep "$WORK/dist" "$C"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the existing-installation box" wait_for "EXISTING INSTALLATION DETECTED"
e2e_check "the box's frame" e2e_equal "╔════════════════════════════════════════════╗" "$(part 5 15 46)"
e2e_check "the save question" e2e_equal "║   and configuration files ? (Y/N)  Y       ║" "$(part 9 15 46)"
typed x; keys Enter
e2e_check "a confirmed X stays in the field" wait_for "(Y/N)  X"
keys BSpace; typed Y; keys Enter
e2e_check "no defaults dialogue and no start-up question: completion next" wait_for "Installation Complete"
pass_completion
e2e_check "the cold-boot line without a change" row_is 22 "  COLD boot (turn off/on) system before running BLARON!"
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "BLARONS.EXE replaced" e2e_same_file "$WORK/dist/BLARONS.EXE" "$C/BLARON/BLARONS.EXE"
e2e_check "the deleted BLARON.DAT supplied again" e2e_same_file "$WORK/dist/BLARON.DAT" "$C/BLARON/BLARON.DAT"
e2e_check "BLARON.CFG kept" e2e_same_file "$WORK/cfg.after-fresh" "$CFG"
e2e_check "DOWNLOG.DAT kept" e2e_same_file "$WORK/downlog.after-fresh" "$C/BLARON/DOWNLOG.DAT"
e2e_check "the start-up file is not extended again" e2e_same_file "$WORK/autoexec.expected" "$C/autoexec.bat"

# --- 3. Third run: replace the data, no paging ------------------------------
start_blsetup replace "$WORK/dist" "$C"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the existing-installation box" wait_for "EXISTING INSTALLATION DETECTED"
typed n; keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
typed n; keys Enter
e2e_check "completion without further questions" wait_for "Installation Complete"
pass_completion
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "PDISABLE is Y" e2e_equal Y "$(table_value "$CFG" PDISABLE)"
e2e_check "COMMPORT is the distribution's again" e2e_equal 1 "$(table_value "$CFG" COMMPORT)"
e2e_check "ECNAME is the distribution's again" e2e_equal "" "$(table_value "$CFG" ECNAME)"
for f in BLARONS.EXE BLARON.DAT DOWNLOG.DAT; do
  e2e_check "$f replaced" e2e_same_file "$WORK/dist/$f" "$C/BLARON/$f"
done
e2e_finish
