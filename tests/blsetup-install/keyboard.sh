#!/usr/bin/env bash
# BLSETUP's keyboard and terminal: a field takes exactly its width; Alt with
# a key is one keystroke that types nothing; Ctrl-S and Ctrl-Q are keys, not
# the terminal's flow control; Ctrl-\ gives the terminal back; without a
# UTF-8 locale the screen left behind has the running screen's line drawing.
. "$(dirname "$0")/lib.sh"

new_distribution dist

# pane_ixon: the flow-control flag of the pane's terminal, as stty shows it.
pane_ixon() { stty -F "$(T display -p -t "$PANE" '#{pane_tty}')" -a | tr ' ' '\n' | grep -xE -- '-?ixon'; }

# still_shows ROW TEXT: ROW still shows TEXT a moment later, blsetup running.
still_shows() {
  sleep 0.5
  row_is "$1" "$2" && [ ! -s "$WORK/$PANE.rc" ]
}

# --- Flow control, widths and Alt keys over a whole installation ---------------
mkdir -p "$WORK/c"
start_blsetup keys "$WORK/dist" "$WORK/c"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
e2e_check "flow control is off while blsetup runs" e2e_equal -ixon "$(pane_ixon)"
keys C-s
typed x
e2e_check "after Ctrl-S the screen still follows the keys" wait_for "(Y/N)  X"
keys C-q
e2e_check "Ctrl-Q types nothing" still_shows 16 "          Is it OK to copy the files now ?  (Y/N)  X"
keys BSpace; typed y
e2e_check "a key that edits lets typing in again" wait_for "(Y/N)  Y"
keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ? (Y/N)  Y"
keys M-n
e2e_check "Alt-N types nothing into the Y/N field" still_shows 12 \
  "          Do you want to utilize the paging function ? (Y/N)  Y"
keys Enter
e2e_check "so paging stays Y" wait_for "Enter the COM port number of your modem (1/2):  2"
typed 1; keys Enter
typed 123
e2e_check "a third digit does not enter the two-digit prefix" wait_for "dial prefix number:  12"
keys Enter
e2e_check "the power question" wait_for "Do you want to utilize power monitoring ? (Y/N)  Y"
keys Enter
e2e_check "the name field" wait_for "Enter name of site contact:"
typed Pat; keys M-a; typed " Smith of the Night Shift Crew"
e2e_check "the name takes its first 26 characters, without the Alt key's" \
  wait_for "Enter name of site contact:  Pat Smith of the Night Shi"
keys Enter
typed 123456789012345
e2e_check "the pager takes its first 14 digits" wait_for "             12345678901234"
keys Enter Enter
e2e_check "the first key wait of the completion" wait_for "Press any key to continue...."
keys M-x
e2e_check "Alt-X passes one wait: the IMPORTANT notice shows" wait_for "IMPORTANT"
e2e_check "and stays until the next key" still_shows 9 "$(printf "%34s" "")IMPORTANT"
keys Enter
e2e_check "the closing note" wait_for "your pager remain silent."
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "flow control is back on afterwards" e2e_equal ixon "$(pane_ixon)"
expected_table "$WORK/dist/BLARON.CFG" "$WORK/keys.expected" PDISABLE=N COMMPORT=1 DPREFIX=12 POCHECK=Y \
  "ECNAME=Pat Smith of the Night Shi" ECPAGER=12345678901234
e2e_check "the table holds what the fields took, byte for byte" e2e_same_file "$WORK/keys.expected" "$WORK/c/BLARON/BLARON.CFG"

# --- Ctrl-\ ---------------------------------------------------------------------
mkdir -p "$WORK/c-quit"
start_blsetup quit "$WORK/dist" "$WORK/c-quit"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?  (Y/N)  Y"
keys 'C-\'
sleep 0.3
# An interactive shell drops the rest of the command line after the signal:
# what shows the end is the shell taking a command again.
typed "stty -a | tr ' ;' '\n\n' | grep -qx echo && stty -a | tr ' ;' '\n\n' | grep -qx ixon && echo typed-back"
keys Enter
e2e_check "Ctrl-\\ gives the terminal back: echo and flow control on" wait_for "typed-back"
e2e_check "the normal screen, the cursor on" e2e_equal "0 1" "$(T display -p -t "$PANE" '#{alternate_on} #{cursor_flag}')"
e2e_check "nothing copied" e2e_equal "" "$(ls -A "$WORK/c-quit")"

# --- Without a UTF-8 locale -------------------------------------------------------
mkdir -p "$WORK/c-plain"
BLSETUP_LOCALE=C start_blsetup plain "$WORK/dist" "$WORK/c-plain"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "the completion screen" wait_for "Installation Complete"
e2e_check "its first key wait" wait_for "Press any key to continue...."
running=$(screen_text | sed -n '2,4p')
keys Enter
e2e_check "the second key wait" wait_for "IMPORTANT"
keys Enter
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "the frame left behind is drawn as it was while running" e2e_equal "$running" "$(screen_text | sed -n '2,4p')"
e2e_finish
