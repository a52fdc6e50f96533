#!/usr/bin/env bash
# Lock folders another user may write to (here mode 0777, no sticky bit):
# what nobody plants there cannot hang quorix, open another line, or make
# it probe without its lock. A lock file that is not a regular file (a named
# pipe, a folder, a link, even one to a stale lock file) means the port is
# in use: it is left alone with one line on standard error, the planted
# name stays, and a tty that a link leads to is never opened. Folders
# planted as quorix's temporary lock name do not keep it from its lock.
# Only a read-only lock folder lets the probe go on without a lock file.
# Runs in a mount namespace of its own, with tmpfs on /run/lock (and
# /var/lock where that is a folder of its own).
if [ -z "${QUORIX_LOCK_TEST_NS:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIPPED: needs root, to plant files as nobody"; exit 77; }
  QUORIX_LOCK_TEST_NS=1 exec unshare -m "$0" "$@" 2>/dev/null
  echo "SKIPPED: cannot make a mount namespace"
  exit 77
fi
source "$(dirname "$0")/lib.sh"
e2e_need socat
e2e_need stty
e2e_need timeout
id nobody >/dev/null 2>&1 || e2e_skip "no user nobody"
mount -t tmpfs -o mode=0777 quorix-locks /run/lock || e2e_skip "cannot mount a tmpfs on /run/lock"
[ -L /var/lock ] || mount -t tmpfs -o mode=0777 quorix-locks /var/lock || e2e_skip "cannot mount /var/lock"
chmod 0777 /run/lock

as_nobody() { runuser -u nobody -- "$@"; }

modem com1 echo-ok
modem other silent
stty -F "$WORK/other" sane 9600
other_before=$(stty -F "$WORK/other" -g)
lock_file com1
ports=(DOS_COM1="$WORK/com1" DOS_COM2="$WORK/absent2" DOS_COM3="$WORK/absent3" DOS_COM4="$WORK/absent4"
       DOS_SPEAKER=none)

# run CASE [PREFIX...]: quorix on COM1 through PREFIX, at most 30 s; its
# screen, standard error and exit code in $WORK/CASE.*.
run() {
  local case=$1
  shift
  local rc=0
  timeout 30 "$@" env "${ports[@]}" "$BLARON_BIN/quorix" </dev/null >"$WORK/$case.screen" 2>"$WORK/$case.err" || rc=$?
  echo "$rc" >"$WORK/$case.rc"
}

# Stale: a lock file naming a process that has ended.
true &
dead=$!
wait "$dead"
printf '%10d\n' "$dead" >/tmp/quorix-stale-$$
chmod 644 /tmp/quorix-stale-$$
e2e_on_exit "rm -f /tmp/quorix-stale-$$"

plant() {  # CASE: the plant of CASE at $LOCK
  case $1 in
    fifo) as_nobody mkfifo "$LOCK" ;;
    folder) as_nobody mkdir "$LOCK" ;;
    link-to-tty) as_nobody ln -s "$(readlink -f "$WORK/other")" "$LOCK" ;;
    link-to-stale) as_nobody ln -s /tmp/quorix-stale-$$ "$LOCK" ;;
  esac
}
for case in fifo folder link-to-tty link-to-stale; do
  plant $case
  run $case
  expected="quorix: COM1 ($WORK/com1): lock file $LOCK is not a regular file; left alone"
  e2e_check "$case: exit 0 within 30 s" e2e_equal 0 "$(cat "$WORK/$case.rc")"
  e2e_check "$case: COM1 left alone, one line says why" e2e_equal "$expected" "$(cat "$WORK/$case.err")"
  e2e_check "$case: no modem found" grep -q 'No modems found' "$WORK/$case.screen"
  e2e_check "$case: the planted name stays" test -e "$LOCK" -o -L "$LOCK"
  rm -rf "$LOCK"
done
e2e_check "COM1's modem was sent nothing" e2e_equal "" "$(commands_received com1)"
e2e_check "the other tty was sent nothing" e2e_equal "" "$(commands_received other)"
e2e_check "the other tty keeps its settings" e2e_equal "$other_before" "$(stty -F "$WORK/other" -g)"
e2e_check "the stale lock file a link led to stays" test -f /tmp/quorix-stale-$$

# A folder planted under the temporary name a process number would give:
# quorix takes its lock all the same.
# shellcheck disable=SC2016
run temp bash -c 'runuser -u nobody -- mkdir /run/lock/.quorix.$$ && exec "$@"' bash
e2e_check "planted temporary names: exit 0" e2e_equal 0 "$(cat "$WORK/temp.rc")"
e2e_check "planted temporary names: the modem found" grep -q 'Found one on COM 1' "$WORK/temp.screen"
e2e_check "planted temporary names: probed with its lock (nothing on standard error)" \
  e2e_equal "" "$(cat "$WORK/temp.err")"
e2e_check "planted temporary names: they stay, no file of ours is left" \
  e2e_equal "" "$(find /run/lock -mindepth 1 -maxdepth 1 ! -type d)"

# A read-only lock folder is the system's setting: probed without a lock.
rm -rf /run/lock/.quorix.*
mount -o remount,ro /run/lock || e2e_skip "cannot make /run/lock read-only"
run readonly
e2e_check "read-only lock folder: the modem found" grep -q 'Found one on COM 1' "$WORK/readonly.screen"
e2e_check "read-only lock folder: one line says so" e2e_equal \
  "quorix: COM1 ($WORK/com1): cannot make the lock file $LOCK: Read-only file system; the port is probed without it" \
  "$(cat "$WORK/readonly.err")"
e2e_finish
