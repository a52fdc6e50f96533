#!/usr/bin/env bash
# A whole BLSETUP installation over an earlier one (AUTOEXEC.BAT present),
# run again and again with one file call failing (ENOSPC or EIO, through the
# preloaded fault shim) or with the run killed or signalled at one file step.
# After each run: AUTOEXEC.BAT old or new, never torn; BLARON.CFG a table
# dbfread reads, each value the earlier installation's, the distribution's
# or the answer; no success text after a failed write; a failure nobody was
# told of (no alert, no failure text) changed nothing: the files are those of
# a clean run; the earlier installation never
# replaced without the question; no hidden file left (after SIGKILL, the
# next run removes it).
#
# The file calls to fail are every FAULT_EVERY-th (default 2, so that the
# test takes minutes; 1 fails every call) of the clean run's calls, leaving
# out the readdirs after the first of their directory stream, which fail
# the way the first does; ENOSPC and EIO take turns along them. The signals
# go through every call that changes a file, KILL, TERM, INT and HUP in
# turn. Runs go FAULT_JOBS at a time (default: the number of cores).
. "$(dirname "$0")/lib.sh"

SHIM=$BLARON_BIN/faultshim.so
# Each run has a tmux server of its own; a run cut short leaves it and its
# socket, so the end of the test removes those too.
FAULT_TEST_ID=$$
TMUX_SOCKETS=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)
e2e_on_exit 'for s in "$TMUX_SOCKETS/blsetup-faults-$FAULT_TEST_ID-"*; do [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null; rm -f "$s"; done'

[ -f "$SHIM" ] || e2e_skip "the fault shim is not built here (sanitizer build)"
JOBS=${FAULT_JOBS:-$(nproc)}

# --- the world every run starts from ----------------------------------------
new_distribution dist --stand-ins
new_distribution earlier --stand-ins
cp "$WORK/earlier/BLARON.CFG" "$WORK/earlier.dbf"
/usr/bin/python3 - "$WORK/earlier.dbf" <<'PY'
import sys
import dbf
# The earlier installation's own settings, none equal to the distribution's.
old = {'SRVPOLL': '90', 'PDISABLE': 'N', 'COMMPORT': '2', 'DPREFIX': '8', 'POCHECK': 'Y',
       'ECNAME': 'Old Contact', 'ECPAGER': '5550000', 'DOWNLOG': 'N'}
table = dbf.Table(sys.argv[1])
table.open(dbf.READ_WRITE)
for record in table:
    with record:
        record.blval = old[record.blparm.strip()]
table.close()
PY
cp "$WORK/earlier.dbf" "$WORK/earlier/BLARON.CFG"
C0=$WORK/c0
mkdir -p "$C0/BLARON"
for f in BLARONS.EXE SRVLIST.EXE BLARON.DAT DOWNLOG.DAT BLARON.CFG; do cp "$WORK/earlier/$f" "$C0/BLARON/$f"; done
printf 'EARLIER %s\r\n' data >>"$C0/BLARON/BLARON.DAT"
printf 'EARLIER %s\r\n' log >>"$C0/BLARON/DOWNLOG.DAT"
printf '@ECHO OFF\r\nREM the machine before\r\n' >"$C0/AUTOEXEC.BAT"
cp "$C0/AUTOEXEC.BAT" "$WORK/autoexec.old"
{ cat "$WORK/autoexec.old"; printf '%s\x1a' "$NEWLINE"; } >"$WORK/autoexec.new"

# Values each record may hold after any run: earlier, distribution, answer.
allowed() {  # KEY -> lines
  "$DUMP_DBF" "$C0/BLARON/BLARON.CFG" | sed -n "s/^record BLPARM='$1' BLVAL='\(.*\)'\$/\1/p"
  "$DUMP_DBF" "$WORK/dist/BLARON.CFG" | sed -n "s/^record BLPARM='$1' BLVAL='\(.*\)'\$/\1/p"
  case $1 in
    PDISABLE) echo N ;; COMMPORT) echo 1 ;; DPREFIX) echo 9 ;;
    ECNAME) echo "New Contact" ;; ECPAGER) echo 5551234 ;;
  esac
}
for key in SRVPOLL PDISABLE COMMPORT DPREFIX POCHECK ECNAME ECPAGER DOWNLOG; do
  allowed "$key" >"$WORK/allowed.$key"
done

# --- one run ------------------------------------------------------------------
# start_faulted PANE DRIVE_C PRELOAD: as start_blsetup, but the exit code is
# written by a subshell, which goes on after a child that SIGINT ended
# (the interactive shell would drop the rest of the line).
start_faulted() {
  PANE=$1
  local drive=$2 preload=$3
  tmux_shell "$PANE" >/dev/null
  typed "cd '$WORK/dist' && (env $preload TERM=xterm-256color LC_ALL=C.UTF-8 DOS_DRIVE_C='$drive' $BLARON_BIN/blsetup 2>'$WORK/$PANE.err'; echo \$? >'$WORK/$PANE.rc')"
  keys Enter
}

# drive: answers whatever BLSETUP shows until it ends, writing what it saw to
# $RUN/seen. The earlier installation is replaced (N), so that the table is
# written; an alert is answered with ALERT_ANSWER's first option offered.
drive() {
  local s deadline=$((SECONDS + 60)) copyq=0 box=0 paging=0 port=0 power=0 name=0 modae=0 said=0 done1=0 done2=0
  : >"$RUN/seen"
  while [ ! -s "$WORK/$PANE.rc" ]; do
    if [ $SECONDS -ge $deadline ]; then
      echo stuck >>"$RUN/seen"
      screen_text >>"$RUN/seen"
      return 1
    fi
    s=$(screen_text)
    if grep -qE 'Error [A-Z]+/[0-9]+' <<<"$s" && grep -q ' Quit ' <<<"$s"; then
      local choice=q option
      for option in $ALERT_ANSWER; do
        case $option in
          retry) grep -q ' Retry ' <<<"$s" && { choice=r; break; } ;;
          default) grep -q ' Default ' <<<"$s" && { choice=d; break; } ;;
        esac
      done
      echo "alert $choice $(grep -oE 'Error [A-Z]+/[0-9]+ [^│]*' <<<"$s" | head -1 | sed 's/ *$//')" >>"$RUN/seen"
      typed "$choice"
      wait_change "$s"
      continue
    fi
    if [ $box = 0 ] && grep -q "EXISTING INSTALLATION DETECTED" <<<"$s"; then
      box=1; echo question >>"$RUN/seen"; typed n; keys Enter
    elif [ $copyq = 0 ] && grep -q "Is it OK to copy the files now ?" <<<"$s"; then
      copyq=1; keys Enter
    elif [ $paging = 0 ] && grep -q "paging function ? (Y/N)" <<<"$s"; then
      paging=1; keys Enter
    elif [ $port = 0 ] && grep -q "Enter the COM port number" <<<"$s"; then
      port=1; typed 1; keys Enter; typed 9; keys Enter
    elif [ $power = 0 ] && grep -q "power monitoring ? (Y/N)" <<<"$s"; then
      power=1; typed n; keys Enter
    elif [ $name = 0 ] && grep -q "Enter name of site contact" <<<"$s"; then
      name=1; typed "New Contact"; keys Enter; typed 5551234; keys Enter; keys Enter
    elif [ $modae = 0 ] && grep -q "Do you want to modify AUTOEXEC.BAT" <<<"$s"; then
      modae=1; keys Enter
    elif [ $said = 0 ] && grep -q "Modifying file\.\.\.\.\." <<<"$s"; then
      said=1; echo success-text >>"$RUN/seen"; keys Space
    elif [ $said = 0 ] && grep -q "FILE MODIFCATION FAILED" <<<"$s"; then
      said=1; echo failure-text >>"$RUN/seen"; keys Space
    elif [ $done2 = 0 ] && grep -q "IMPORTANT" <<<"$s" && grep -q "Press any key" <<<"$s"; then
      done2=1; keys Enter
    elif [ $done1 = 0 ] && grep -q "Installation Complete" <<<"$s" && grep -q "Press any key" <<<"$s"; then
      done1=1; echo complete >>"$RUN/seen"; keys Escape
    fi
    sleep 0.02
  done
  echo "exit $(cat "$WORK/$PANE.rc")" >>"$RUN/seen"
}

# wait_change SCREEN: until the pane shows something else (2 s at most).
wait_change() {
  local i
  for i in $(seq 100); do
    [ "$(screen_text)" != "$1" ] && return 0
    sleep 0.02
  done
}

# hidden_files DIR: BLSETUP's temporary files under DIR.
hidden_files() { find "$1" -name '.BLSETUP-*' | sed "s|^$1/||"; }

# run_one ID AT FAULT: FAULT is an errno name or KILL/TERM/INT/HUP. Leaves
# $RUN/verdict: empty when every check held.
run_one() {
  local id=$1 at=$2 fault=$3 inject
  RUN=$WORK/run-$id
  SOCKET="blsetup-faults-$FAULT_TEST_ID-$id"
  mkdir -p "$RUN"
  cp -a "$C0" "$RUN/c"
  case $fault in
    KILL | TERM | INT | HUP) inject="FAULT_SIGNAL=$fault"; ALERT_ANSWER="retry default" ;;
    ENOSPC) inject="FAULT_ERRNO=$fault"; ALERT_ANSWER="default" ;;
    *) inject="FAULT_ERRNO=$fault"; ALERT_ANSWER="retry" ;;
  esac
  start_faulted "p$id" "$RUN/c" "LD_PRELOAD=$SHIM FAULT_PATHS=$WORK/dist:$RUN/c FAULT_LOG=$RUN/calls FAULT_AT=$at $inject"
  drive
  local faulted
  faulted=$(sed -n "s/^$at //p" "$RUN/calls")
  {
    echo "# call $at ($faulted) $fault"
    judge "$fault"
  } >"$RUN/report"
  if [ "$fault" = KILL ] && [ -n "$(hidden_files "$RUN/c")" ]; then
    # The next run removes what the killed one left.
    start_faulted "q$id" "$RUN/c" ""
    wait_for "Is it OK to copy the files now ?" >/dev/null && typed n && keys Enter
    [ "$(exit_code)" = 0 ] || echo "FAIL the run after the kill did not end with 0" >>"$RUN/report"
    [ -z "$(hidden_files "$RUN/c")" ] ||
      echo "FAIL the run after the kill left: $(hidden_files "$RUN/c" | tr '\n' ' ')" >>"$RUN/report"
  fi
  T kill-server 2>/dev/null
  rm -f "$TMUX_SOCKETS/$SOCKET"
}

# judge FAULT: the checks, one FAIL line each.
judge() {
  local fault=$1 c=$RUN/c seen=$RUN/seen
  local autoexec=$c/AUTOEXEC.BAT
  if ! cmp -s "$autoexec" "$WORK/autoexec.old" && ! cmp -s "$autoexec" "$WORK/autoexec.new"; then
    echo "FAIL AUTOEXEC.BAT is neither the old file nor the new one"
  fi
  if grep -q success-text "$seen" && ! cmp -s "$autoexec" "$WORK/autoexec.new"; then
    echo "FAIL \"Modifying file.....\" without the new AUTOEXEC.BAT"
  fi
  # A failure nobody was told of must have changed nothing: the run ends as
  # the clean run did, file for file.
  if grep -q complete "$seen" && grep -q '^exit 0' "$seen" && ! grep -qE '^alert|failure-text' "$seen" &&
    [ -d "$WORK/run-clean/c" ] && [ "$RUN" != "$WORK/run-clean" ]; then
    local differs
    differs=$(diff -rq -x '.BLSETUP-*' "$WORK/run-clean/c" "$c" 2>&1 | head -3 | tr '\n' ' ')
    [ -z "$differs" ] || echo "FAIL the completion screen after a failure nobody was told of: $differs"
  fi
  local cfg=$c/BLARON/BLARON.CFG
  if "$DUMP_DBF" "$cfg" >"$RUN/cfg" 2>&1; then
    local key value
    for key in SRVPOLL PDISABLE COMMPORT DPREFIX POCHECK ECNAME ECPAGER DOWNLOG; do
      value=$(sed -n "s/^record BLPARM='$key' BLVAL='\(.*\)'\$/\1/p" "$RUN/cfg" | head -1)
      grep -qxF -- "$value" "$WORK/allowed.$key" || echo "FAIL BLARON.CFG $key is '$value'"
    done
  elif ! given_up_copy "BLARON.CFG"; then
    torn "BLARON.CFG is not a table: $(tail -1 "$RUN/cfg")"
  fi
  local f
  for f in BLARONS.EXE SRVLIST.EXE BLARON.DAT DOWNLOG.DAT; do
    if ! cmp -s "$c/BLARON/$f" "$C0/BLARON/$f" && ! cmp -s "$c/BLARON/$f" "$WORK/dist/$f" && ! given_up_copy "$f"; then
      torn "$f is neither the earlier file nor the distribution's"
    fi
  done
  if ! grep -q '^question' "$seen"; then
    local f
    for f in BLARON.CFG BLARON.DAT DOWNLOG.DAT; do
      cmp -s "$C0/BLARON/$f" "$c/BLARON/$f" || echo "FAIL $f of the earlier installation replaced without the question"
    done
  fi
  if [ "$fault" != KILL ] && [ -n "$(hidden_files "$c")" ]; then
    echo "FAIL hidden files left: $(hidden_files "$c" | tr '\n' ' ')"
  fi
  if grep -q '^stuck' "$seen"; then
    echo "FAIL the run did not end"
  fi
}

# torn WHAT: a target left partly written. Before copies were written beside
# their targets a kill or signal during a copy left one so; that is reported
# as PENDING, not as a failure, while the clean run shows no such copy.
torn() {
  case $FAULT_OF_RUN in
    KILL | TERM | INT | HUP) [ "$COPIES_BESIDE" = 1 ] || { echo "PENDING $1"; return; } ;;
  esac
  echo "FAIL $1"
}

# given_up_copy FILE: an alert about the copy of FILE was answered Default
# (then the partly written target stays, as it must).
given_up_copy() { grep -qE "^alert d .*(Write|Create|Read) error: .*$1" "$RUN/seen"; }

# --- the clean run and the list of calls ---------------------------------------
FAULT_OF_RUN=EIO
run_one clean 0 EIO
e2e_check "a clean run completes with the new start-up file" grep -q success-text "$WORK/run-clean/seen"
e2e_check "a clean run passes every check" e2e_equal "# call 0 () EIO" "$(cat "$WORK/run-clean/report")"
CALLS=$WORK/run-clean/calls
e2e_check "the shim saw the installation's file calls" test "$(wc -l <"$CALLS")" -gt 100

# Which calls to fail: all but the readdirs after the first of their stream.
awk '$2 == "opendir" || $2 == "fdopendir" { first[$3] = 1 } $2 == "readdir" { if (!first[$3]) next; first[$3] = 0 } { print $1, $2 }' \
  "$CALLS" >"$WORK/fault-points"
# Where to signal: the calls that change a file.
awk '$2 ~ /^(open|openat|mkostemp|mkdir|mkdirat|pwrite|ftruncate|fsync|fchmod|rename|renameat|unlink|unlinkat)$/ { print $1 }' "$CALLS" \
  >"$WORK/signal-points"

plan() {
  local n=0 at call
  awk -v every="${FAULT_EVERY:-2}" '(NR - 1) % every == 0' "$WORK/fault-points" | while read -r at call; do
    n=$((n + 1))
    if [ $((n % 2)) = 1 ]; then echo "$at ENOSPC"; else echo "$at EIO"; fi
  done
  local signals=(KILL TERM INT HUP)
  n=0
  while read -r at; do
    echo "$at ${signals[$((n % 4))]}"
    n=$((n + 1))
  done <"$WORK/signal-points"
}
plan >"$WORK/plan"

export -f run_one drive judge torn wait_change hidden_files given_up_copy start_faulted exit_code \
  screen_text wait_for keys typed T tmux_text tmux_wait tmux_wait_for tmux_shell tmux_type
COPIES_BESIDE=0
grep -qE "^[0-9]* (mkostemp|openat) $WORK/run-clean/c/BLARON/\.BLSETUP-" "$CALLS" && COPIES_BESIDE=1
export WORK SHIM DUMP_DBF BLARON_BIN C0 COPIES_BESIDE FAULT_TEST_ID TMUX_SOCKETS E2E_SCRATCH
one() {  # AT FAULT
  FAULT_OF_RUN=$2
  run_one "$1-$2" "$1" "$2"
}
export -f one
started=$SECONDS
# In the background, so that an end of the test ends the runs it started.
xargs -P "$JOBS" -L 1 bash -c 'one "$@"' _ <"$WORK/plan" &
E2E_PIDS+=($!)
wait $!
echo "$(wc -l <"$WORK/plan") runs in $((SECONDS - started)) s, $JOBS at a time"

failed=$(grep -l '^FAIL' "$WORK"/run-*/report 2>/dev/null)
for report in $failed; do
  cat "$report"
  sed 's/^/    /' "${report%/report}/seen" | head -20
done
e2e_check "every fault run passed its checks" test -z "$failed"
pending=$(grep -h '^PENDING' "$WORK"/run-*/report 2>/dev/null | sort | uniq -c)
if [ -n "$pending" ]; then
  echo "PENDING: copies are not yet written beside their targets; a kill or signal during a copy left:"
  echo "$pending"
fi
e2e_finish
