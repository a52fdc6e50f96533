# Shared by BLSETUP's installation tests (sourced): the built blsetup in a
# tmux window of its own (tests/lib/blsetup.sh), started in a scratch
# distribution directory with DOS_DRIVE_C on a scratch directory. The
# helpers below work on the window of the last start_blsetup ($PANE).
export LC_ALL=C.UTF-8
: "${BLARON_SOURCE:?BLARON_SOURCE must name the source tree}"
. "$BLARON_SOURCE/tests/lib/e2e.sh"
. "$BLARON_SOURCE/tests/lib/tmux.sh"
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null ||
  e2e_skip "python3-dbf and python3-dbfread are not installed"
. "$BLARON_SOURCE/tests/lib/blsetup.sh"

DUMP_DBF="$BLARON_SOURCE/installer/testdata/dump_dbf"

screen_text() { tmux_text "$PANE"; }
# Row N (0-based) of the pane, trailing blanks removed.
row() { tmux_row "$PANE" "$1"; }
# wait_for TEXT: until the pane shows TEXT (10 s at most).
wait_for() { tmux_wait_for "$PANE" "$1"; }
# wait_gone TEXT: until the pane no longer shows TEXT.
wait_gone() { tmux_wait_gone "$PANE" "$1"; }

keys() { T send-keys -t "$PANE" "$@"; }
typed() { tmux_type "$PANE" "$1"; }

# part N FROM LENGTH: characters of row N, counted as the screen shows them.
part() {
  local line
  line=$(row "$1")
  line="$line$(printf '%80s' '')"
  printf '%s' "${line:$2:$3}"
}

# row_is N TEXT
row_is() { e2e_equal "$2" "$(row "$1")"; }

# hold FILE: another process holds an flock lock on FILE until the test ends.
hold() {
  # The holder is the background process itself (no child of flock left
  # behind holding the test's output open), so killing it frees the lock.
  (exec 9<>"$1" && flock 9 && exec sleep 600) >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local i
  for i in $(seq 100); do
    flock -n "$1" true 2>/dev/null || return 0
    sleep 0.05
  done
  echo "could not lock $1"
  return 1
}

# table_value CFG KEY: BLVAL of the first record named KEY, as dbfread reads it.
table_value() {
  "$DUMP_DBF" "$1" | sed -n "s/^record BLPARM='$2' BLVAL='\(.*\)'\$/\1/p" | head -1
}

# expected_table TABLE OUT KEY=VALUE...: TABLE as BLSETUP should leave it:
# each key's first record gets VALUE in BLVAL, blank-padded, placed by the
# field list as dbfread reads it; the date is today's.
expected_table() {
  /usr/bin/python3 - "$@" <<'PY'
import datetime
import sys
from dbfread import DBF

table, out, *pairs = sys.argv[1:]
data = bytearray(open(table, 'rb').read())
header_length = int.from_bytes(data[8:10], 'little')
record_length = int.from_bytes(data[10:12], 'little')
offsets, at = {}, 1
for f in DBF(table).fields:
    offsets[f.name] = (at, f.length)
    at += f.length
names = []
for r in range(int.from_bytes(data[4:8], 'little')):
    start = header_length + r * record_length
    names.append(bytes(data[start + offsets['BLPARM'][0]:start + sum(offsets['BLPARM'])]).decode().strip())
for pair in pairs:
    key, value = pair.split('=', 1)
    start = header_length + names.index(key) * record_length + offsets['BLVAL'][0]
    width = offsets['BLVAL'][1]
    data[start:start + width] = value.encode().ljust(width)[:width]
today = datetime.date.today()
data[1:4] = bytes([today.year - 1900, today.month, today.day])
open(out, 'wb').write(data)
PY
}

# The whole dialogue of a fresh installation with paging: port, prefix,
# power monitoring, name, pager, access code.
answer_defaults() {  # PORT PREFIX POWER NAME PAGER
  wait_for "Do you want to utilize the paging function ? (Y/N)  Y" || return 1
  keys Enter
  wait_for "Enter the COM port number of your modem (1/2):  2" || return 1
  typed "$1"; keys Enter
  typed "$2"; keys Enter
  wait_for "Do you want to utilize power monitoring ? (Y/N)  Y" || return 1
  typed "$3"; keys Enter
  wait_for "Enter name of site contact:" || return 1
  typed "$4"; keys Enter
  typed "$5"; keys Enter
  keys Enter
}

# The completion screens, the two key waits, to the end.
pass_completion() {
  wait_for "Installation Complete" || return 1
  wait_for "Press any key to continue...." || return 1
  keys Escape
  wait_for "IMPORTANT" || return 1
  keys Enter
  wait_for "your pager remain silent." || return 1
}

NEWLINE=$'\r\nPATH=C:\\BLARON;%PATH%\r\nC:\r\nCD\\BLARON\r\nBLARONS\r\n '
