#!/usr/bin/env bash
# What the copies leave in C:\BLARON: programs that can run, a backup of
# the start-up file no more open than the file, nothing copied onto itself
# when the distribution is the install directory, and a target that is the
# old file or the new one, never one cut short, whatever ends the copy.
. "$(dirname "$0")/lib.sh"

mode() { stat -c %a "$1"; }
owner() { stat -c %U:%G "$1"; }
no_hidden_files() {  # DIR...
  local left
  left=$(find "$@" -maxdepth 1 -name '.BLSETUP-*')
  [ -z "$left" ] && return 0
  echo "  left behind: $left"
  return 1
}
# The blsetup running in the distribution directory DIR.
blsetup_pid() {
  local p
  for p in $(pgrep -x blsetup); do
    [ "$(readlink "/proc/$p/cwd")" = "$1" ] && { echo "$p"; return 0; }
  done
  return 1
}
# Starts with the Part 1 screen answered, the earlier installation replaced.
replace_earlier() {  # PANE DIST DRIVE_C [PREFIX]
  start_blsetup "$@"
  wait_for "Is it OK to copy the files now ?" || return 1
  keys Enter
  wait_for "EXISTING INSTALLATION DETECTED" || return 1
  typed n
  keys Enter
}
# An earlier installation on DRIVE_C (its table without the padding of "big").
earlier_installation() {  # DRIVE_C
  new_distribution earlier-dist --stand-ins
  mkdir -p "$1/BLARON"
  cp "$WORK"/earlier-dist/* "$1/BLARON/"
}

# --- Programs run; the copies take their permissions as cp gives them --------
new_distribution dist
C=$WORK/c
mkdir -p "$C"
printf 'NET USE F: \\\\SERVER\\DATA secret\r\n' >"$C/AUTOEXEC.BAT"
chmod 640 "$C/AUTOEXEC.BAT"
printf 'an old backup\r\n' >"$C/AUTOEXEC.BBL"
chmod 644 "$C/AUTOEXEC.BBL"
cp "$C/AUTOEXEC.BAT" "$WORK/autoexec.orig"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$C/AUTOEXEC.BAT"
start_blsetup modes "$WORK/dist" "$C" "umask 027;"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the paging question" wait_for "Do you want to utilize the paging function ?"
typed n; keys Enter
e2e_check "the start-up question" wait_for "Do you want to modify AUTOEXEC.BAT ?"
keys Enter
pass_completion
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
for f in BLARONS.EXE SRVLIST.EXE BLARON.DAT DOWNLOG.DAT NODEPOLL.EXE QUORIX.EXE; do
  e2e_check "$f copied byte for byte" e2e_same_file "$WORK/dist/$f" "$C/BLARON/$f"
done
e2e_check "SRVLIST.EXE keeps its execute bits, less the umask" e2e_equal 750 "$(mode "$C/BLARON/SRVLIST.EXE")"
e2e_check "QUORIX.EXE too" e2e_equal 750 "$(mode "$C/BLARON/QUORIX.EXE")"
e2e_check "a data file stays a data file" e2e_equal 640 "$(mode "$C/BLARON/BLARON.DAT")"
e2e_check "the installed SRVLIST.EXE runs" bash -c "cd '$C/BLARON' && ./SRVLIST.EXE >/dev/null 2>&1"
e2e_check "the backup holds the old start-up file" e2e_same_file "$WORK/autoexec.orig" "$C/AUTOEXEC.BBL"
e2e_check "the backup has the start-up file's mode" e2e_equal 640 "$(mode "$C/AUTOEXEC.BBL")"
if [ "$(id -u)" = 0 ]; then
  e2e_check "and its owner" e2e_equal nobody:nogroup "$(owner "$C/AUTOEXEC.BBL")"
  e2e_check "the start-up file keeps its owner" e2e_equal nobody:nogroup "$(owner "$C/AUTOEXEC.BAT")"
fi
e2e_check "no temporary file left" no_hidden_files "$C" "$C/BLARON"

# --- A backup whose group cannot be given loses the group's permissions -------
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$WORK"
  new_distribution dist-user
  C=$WORK/c-user
  mkdir -p "$C"
  printf 'REM kept for the group\r\n' >"$C/AUTOEXEC.BAT"
  chown nobody:root "$C/AUTOEXEC.BAT"
  chmod 640 "$C/AUTOEXEC.BAT"
  chown nobody:nogroup "$C"
  BLARON_BIN=$(dirname "$(e2e_program_for_all blsetup)") start_blsetup user "$WORK/dist-user" "$C" "setpriv --reuid=nobody --regid=nogroup --clear-groups env"
  e2e_check "as nobody: the copy question" wait_for "Is it OK to copy the files now ?"
  keys Enter
  e2e_check "as nobody: the paging question" wait_for "Do you want to utilize the paging function ?"
  typed n; keys Enter
  e2e_check "as nobody: the start-up question" wait_for "Do you want to modify AUTOEXEC.BAT ?"
  keys Enter
  pass_completion
  e2e_check "as nobody: exit code 0" e2e_equal 0 "$(exit_code)"
  e2e_check "the backup is nobody's own" e2e_equal nobody:nogroup "$(owner "$C/AUTOEXEC.BBL")"
  e2e_check "and open to nobody else" e2e_equal 600 "$(mode "$C/AUTOEXEC.BBL")"
  e2e_check "the rewritten start-up file likewise" e2e_equal 600 "$(mode "$C/AUTOEXEC.BAT")"
fi

# --- Installing from C:\BLARON itself --------------------------------------------
C=$WORK/c-self
new_distribution self
mkdir -p "$C"
cp -a "$WORK/self" "$C/BLARON"
start_blsetup self "$C/BLARON" "$C"
e2e_check "from C:\\BLARON: the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
e2e_check "the earlier installation is the distribution" wait_for "EXISTING INSTALLATION DETECTED"
typed n; keys Enter
e2e_check "every copy is already in place: no alert, the dialogue follows" \
  wait_for "Do you want to utilize the paging function ?"
e2e_check "no alert on the way" e2e_equal "" "$(screen_text | grep -F 'Error BASE')"
for f in BLARONS.EXE SRVLIST.EXE BLARON.DAT DOWNLOG.DAT NODEPOLL.EXE QUORIX.EXE; do
  e2e_check "$f is whole" e2e_same_file "$WORK/self/$f" "$C/BLARON/$f"
done
typed n; keys Enter
pass_completion
e2e_check "from C:\\BLARON: exit code 0" e2e_equal 0 "$(exit_code)"
e2e_check "and the table still a table" grep -q "^record BLPARM='PDISABLE' BLVAL='Y'" <("$DUMP_DBF" "$C/BLARON/BLARON.CFG")

# --- A copy ended by a kill or a signal leaves the old target or the new ---------
# The distribution's table carries 256 MiB after its last record (dBASE
# readers stop at the record count), so that its copy takes a while.
new_distribution big --stand-ins
head -c $((256 << 20)) /dev/zero | tr '\0' 'B' >>"$WORK/big/BLARON.CFG"
for how in KILL TERM INT HUP; do
  C=$WORK/c-$how
  earlier_installation "$C"
  cp "$C/BLARON/BLARON.CFG" "$WORK/old.cfg"
  replace_earlier "sig$how" "$WORK/big" "$C"
  # Until the copy of the table is under way: a temporary file growing
  # beside it, or the table itself changing.
  for i in $(seq 400); do
    [ -n "$(find "$C/BLARON" -maxdepth 1 -name '.BLSETUP-*' -size +1M 2>/dev/null)" ] && break
    cmp -s "$C/BLARON/BLARON.CFG" "$WORK/old.cfg" || break
    sleep 0.01
  done
  pid=$(blsetup_pid "$WORK/big")
  e2e_check "SIG$how: blsetup is still copying" test -n "$pid"
  [ -n "$pid" ] && kill -"$how" "$pid"
  for i in $(seq 200); do [ -s "$WORK/sig$how.rc" ] && break; sleep 0.05; done
  if cmp -s "$C/BLARON/BLARON.CFG" "$WORK/old.cfg" || cmp -s "$C/BLARON/BLARON.CFG" "$WORK/big/BLARON.CFG"; then
    e2e_check "SIG$how: BLARON.CFG is the old table or the new one" true
  else
    e2e_check "SIG$how: BLARON.CFG is the old table or the new one ($(stat -c %s "$C/BLARON/BLARON.CFG") bytes)" false
  fi
  e2e_check "SIG$how: and a table dbfread reads" "$DUMP_DBF" "$C/BLARON/BLARON.CFG" >/dev/null
  T kill-session -t "sig$how" 2>/dev/null
done

# --- A write that falls short: Quit keeps the old file, Default puts the copy in --
C=$WORK/c-full
earlier_installation "$C"
cp "$C/BLARON/BLARON.CFG" "$WORK/old.cfg"
# A file size limit stands for a full disk (ulimit -f counts KiB).
replace_earlier full "$WORK/big" "$C" "ulimit -f 2048;"
e2e_check "a short write is a Write error" wait_for "Error BASE/2016  Write error: C:\\BLARON\\BLARON.CFG"
keys q
e2e_check "Quit: exit code 1" e2e_equal 1 "$(exit_code)"
e2e_check "Quit: the old table stays" e2e_same_file "$WORK/old.cfg" "$C/BLARON/BLARON.CFG"
e2e_check "Quit: no temporary file left" no_hidden_files "$C/BLARON"
replace_earlier full2 "$WORK/big" "$C" "ulimit -f 2048;"
e2e_check "again a Write error" wait_for "Error BASE/2016  Write error: C:\\BLARON\\BLARON.CFG"
keys d
e2e_check "Default: the installation goes on" wait_for "Do you want to utilize the paging function ?"
e2e_check "Default: the partly written copy stands in place" e2e_equal $((2048 * 1024)) "$(stat -c %s "$C/BLARON/BLARON.CFG")"
e2e_check "and it is the new table's beginning" cmp -n $((2048 * 1024)) "$WORK/big/BLARON.CFG" "$C/BLARON/BLARON.CFG"
e2e_check "Default: no temporary file left" no_hidden_files "$C/BLARON"
e2e_finish
