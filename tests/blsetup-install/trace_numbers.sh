#!/usr/bin/env bash
# The call trace's line numbers tell apart the statements that raised the
# error: two different copies, the search for a record and the write of its
# value, the backup of the start-up file and the joining of its text.
. "$(dirname "$0")/lib.sh"

# line_of PANE LEVEL: the number LEVEL carries in the trace on standard error.
line_of() { tr -d '\r' <"$WORK/$1.err" | sed -n "s/^Called from $2(\([0-9]*\))  \$/\1/p" | head -1; }
differ() {  # WHAT A B
  [ -n "$2" ] && [ -n "$3" ] && [ "$2" != "$3" ] && return 0
  echo "  $1: '$2' and '$3'"
  return 1
}
# A table with the records but with FIELDS (a python3-dbf field list).
table_with() {  # FILE FIELDS
  /usr/bin/python3 - "$WORK/table.dbf" "$2" <<'PY'
import sys, dbf
t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type='db3'); t.open(dbf.READ_WRITE)
for key in ('PDISABLE', 'COMMPORT'):
    t.append((key, 'Y'))
t.close()
PY
  mv "$WORK/table.dbf" "$1"
}

# --- Two copies whose sources vanished: each its own number ---------------------
for f in BLARONS.EXE DOWNLOG.DAT; do
  new_distribution "dist-$f"
  mkdir -p "$WORK/c-$f"
  start_blsetup "copy-${f%.*}" "$WORK/dist-$f" "$WORK/c-$f"
  wait_for "Is it OK to copy the files now ?" || true
  rm "$WORK/dist-$f/$f"
  keys Enter
  e2e_check "$f: the open error" wait_for "Open error: $f"
  keys q
  e2e_check "$f: Quit" e2e_equal 1 "$(exit_code)"
done
e2e_check "the copies of BLARONS.EXE and DOWNLOG.DAT trace as different lines" \
  differ "BLSETUP" "$(line_of copy-BLARONS BLSETUP)" "$(line_of copy-DOWNLOG BLSETUP)"

# --- The search for PDISABLE and the write of its value ---------------------------
for table in search:'KEY C(10); BLVAL C(30)':BLPARM write:'BLPARM C(10); VALUE C(30)':BLVAL; do
  IFS=: read -r step fields field <<<"$table"
  new_distribution "dist-$step"
  table_with "$WORK/dist-$step/BLARON.CFG" "$fields"
  mkdir -p "$WORK/c-$step"
  start_blsetup "$step" "$WORK/dist-$step" "$WORK/c-$step"
  wait_for "Is it OK to copy the files now ?" || true
  keys Enter
  e2e_check "$step: the paging question" wait_for "Do you want to utilize the paging function ?"
  typed n; keys Enter
  e2e_check "$step: $field does not exist" wait_for "Variable does not exist: $field"
  keys q
  e2e_check "$step: Quit" e2e_equal 1 "$(exit_code)"
done
e2e_check "the search and the value write trace as different lines" \
  differ "BLSETUP" "$(line_of search BLSETUP)" "$(line_of write BLSETUP)"

# --- The backup copy and the joined text in MODAEFILE -----------------------------
for step in backup join; do
  new_distribution "dist-$step"
  C=$WORK/c-$step
  mkdir -p "$C"
  if [ "$step" = backup ]; then
    printf 'REM old\r\n' >"$C/AUTOEXEC.BAT"
    mkdir "$C/AUTOEXEC.BBL"  # the backup cannot be created
  else
    head -c 65500 /dev/zero | tr '\0' 'R' >"$C/AUTOEXEC.BAT"
  fi
  start_blsetup "$step" "$WORK/dist-$step" "$C"
  wait_for "Is it OK to copy the files now ?" || true
  keys Enter
  e2e_check "$step: the paging question" wait_for "Do you want to utilize the paging function ?"
  typed n; keys Enter
  e2e_check "$step: the start-up question" wait_for "Do you want to modify AUTOEXEC.BAT ?"
  keys Enter
  if [ "$step" = backup ]; then
    e2e_check "backup: the create error" wait_for "Create error: C:\\AUTOEXEC.BBL"
  else
    e2e_check "join: String overflow" wait_for "String overflow"
  fi
  keys q
  e2e_check "$step: Quit" e2e_equal 1 "$(exit_code)"
done
e2e_check "the backup and the joined text trace as different lines" \
  differ "MODAEFILE" "$(line_of backup MODAEFILE)" "$(line_of join MODAEFILE)"
e2e_finish
