#!/usr/bin/env bash
# BLSETUP's configuration update on tables of other layouts than the
# distribution's: a character field wider than 255 before BLVAL (python3-dbf's
# Clipper table keeps the high byte of its width in the decimal count) gets
# its values in BLVAL and nowhere else; a table it cannot lay out (widths that
# do not add up to the record length, BLPARM or BLVAL of width 0, BLVAL a
# number) ends in "Corruption detected" with nothing written.
. "$(dirname "$0")/lib.sh"
e2e_need dbfcreate

# patch_field TABLE FIELD WIDTH RECORD-LENGTH-CHANGE: the width byte of
# FIELD's descriptor and the record length in the header, changed in place.
patch_field() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
table, field, width, change = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])
data = bytearray(open(table, 'rb').read())
at = 32
while data[at] != 0x0D:
    if data[at:at + 11].rstrip(b'\0') == field:
        data[at + 16] = width
    at += 32
length = int.from_bytes(data[10:12], 'little') + change
data[10:12] = length.to_bytes(2, 'little')
open(table, 'wb').write(data)
PY
}

# quit_alone: the alert on the pane offers Quit and nothing else.
quit_alone() {
  local text i
  for i in $(seq 100); do
    text=$(screen_text)
    grep -qE '^ *│ +Quit +│' <<<"$text" && ! grep -qE 'Quit +(Retry|Default)' <<<"$text" && return 0
    sleep 0.05
  done
  echo "$text"
  return 1
}

RECORDS=(SRVPOLL=60 PDISABLE=Y COMMPORT=1 DPREFIX= POCHECK=N ECNAME= ECPAGER= DOWNLOG=Y)

# --- A character field 300 wide before BLVAL -----------------------------------
new_distribution wide
rm "$WORK/wide/BLARON.CFG"
/usr/bin/python3 - "$WORK/wide/BLARON.CFG" "${RECORDS[@]}" <<'PY'
import sys
import dbf
t = dbf.Table(sys.argv[1], 'BLPARM C(10); NOTE C(300); BLVAL C(30)', dbf_type='clp')
t.open(dbf.READ_WRITE)
for pair in sys.argv[2:]:
    key, value = pair.split('=', 1)
    t.append((key, 'note of ' + key + ' ' + 'n' * 280, value))
t.close()
PY
[ -e "$WORK/wide/BLARON.CFG" ] || mv "$WORK/wide"/[Bb][Ll][Aa][Rr][Oo][Nn].[Cc][Ff][Gg]* "$WORK/wide/BLARON.CFG"
e2e_check "the wide field is 300 wide to dbfread" e2e_equal 300 \
  "$(/usr/bin/python3 -c 'import sys; from dbfread import DBF; print(DBF(sys.argv[1]).fields[1].length)' "$WORK/wide/BLARON.CFG")"
mkdir -p "$WORK/c-wide"
start_blsetup wide "$WORK/wide" "$WORK/c-wide"
e2e_check "the copy question" wait_for "Is it OK to copy the files now ?"
keys Enter
answer_defaults 2 7 y "Pat Smith" 5551234
pass_completion
e2e_check "exit code 0" e2e_equal 0 "$(exit_code)"
CFG=$WORK/c-wide/BLARON/BLARON.CFG
expected_table "$WORK/wide/BLARON.CFG" "$WORK/wide.expected" PDISABLE=N COMMPORT=2 DPREFIX=7 POCHECK=Y \
  "ECNAME=Pat Smith" ECPAGER=5551234
e2e_check "the table holds the values in BLVAL, every other byte as it was" e2e_same_file "$WORK/wide.expected" "$CFG"
e2e_check "ECNAME as dbfread reads it" e2e_equal "Pat Smith" \
  "$("$DUMP_DBF" "$CFG" | sed -n "s/^record BLPARM='ECNAME' NOTE='note of ECNAME n*' BLVAL='\(.*\)'\$/\1/p")"

# --- Tables that cannot be laid out ----------------------------------------------
new_distribution base
corrupt_table() {  # CASE TABLE
  case $1 in
    widths-short) cp "$WORK/base/BLARON.CFG" "$2"; patch_field "$2" BLVAL 29 0 ;;
    widths-long) cp "$WORK/base/BLARON.CFG" "$2"; patch_field "$2" BLVAL 31 0 ;;
    blparm-0) cp "$WORK/base/BLARON.CFG" "$2"; patch_field "$2" BLPARM 0 -10 ;;
    blval-0) cp "$WORK/base/BLARON.CFG" "$2"; patch_field "$2" BLVAL 0 -30 ;;
    blval-number)
      rm -f "$2"
      # shapelib names its tables .dbf.
      dbfcreate "$2.dbf" -s BLPARM 10 -n BLVAL 10 0 >/dev/null
      for key in PDISABLE COMMPORT DPREFIX POCHECK ECNAME ECPAGER; do dbfadd "$2.dbf" "$key" 1; done
      mv "$2.dbf" "$2" ;;
  esac
}
for name in widths-short widths-long blparm-0 blval-0 blval-number; do
  new_distribution "$name"
  corrupt_table "$name" "$WORK/$name/BLARON.CFG"
  mkdir -p "$WORK/c-$name"
  start_blsetup "$name" "$WORK/$name" "$WORK/c-$name"
  e2e_check "$name: the copy question" wait_for "Is it OK to copy the files now ?"
  keys Enter
  answer_defaults 1 9 y "Pat Smith" 5551234
  e2e_check "$name: the alert" wait_for "Error DBF/1012  Corruption detected"
  e2e_check "$name: with Quit alone" quit_alone
  keys q
  e2e_check "$name: exit code 1" e2e_equal 1 "$(exit_code)"
  e2e_check "$name: the message on stderr" grep -qF "Error DBF/1012  Corruption detected" "$WORK/$name.err"
  e2e_check "$name: the table copied and not written" e2e_same_file "$WORK/$name/BLARON.CFG" "$WORK/c-$name/BLARON/BLARON.CFG"
done
e2e_finish
