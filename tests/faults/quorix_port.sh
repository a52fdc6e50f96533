#!/usr/bin/env bash
# QUORIX with a call on its port failing: a modem on COM1 (a pty), and one
# run for each open, ioctl (tcgetattr, tcsetattr, the modem-control lines,
# the flush) and read of the port, with that call failing with EIO
# (injected by strace). Each run must end normally with exit code 0 and give
# the port back as it found it: the same settings (stty sane 9600), no flock
# lock left, no UUCP lock file left. A restore that keeps failing is told.
source "$(dirname "$0")/../quorix/lib.sh"
e2e_need socat stty flock strace
strace -o /dev/null true 2>/dev/null || e2e_skip "this machine does not let strace trace"

CALLS="openat,ioctl,read"
# run NAME [INJECT]: quorix probing the modem NAME on COM1, its calls on the
# port traced to $WORK/NAME.trace; the result in $WORK/NAME.result.
run() {
  local name=$1 inject=${2:-} port rc=0 before after
  port=$(readlink -f "$WORK/$name")
  stty -F "$WORK/$name" sane 9600
  before=$(stty -F "$WORK/$name" -g)
  DOS_COM1=$WORK/$name DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 DOS_SPEAKER=none \
    strace -f -qq -o "$WORK/$name.trace" -P "$WORK/$name" -P "$port" -e trace="$CALLS" ${inject:+-e inject=$inject} \
    "$BLARON_BIN/quorix" >"$WORK/$name.screen" 2>&1 || rc=$?
  after=$(stty -F "$WORK/$name" -g)
  {
    [ "$rc" -eq 0 ] || echo "exit code $rc"
    [ "$after" = "$before" ] || echo "the settings were $before, are $after"
    flock -n "$WORK/$name" true || echo "a flock lock stays on the port"
    local below=${port#/dev/}
    for lock in "/run/lock/LCK..${below//\//_}" "/run/lock/LCK..${below//\//:}"; do
      [ ! -e "$lock" ] || echo "$lock is left behind"
    done
  } >"$WORK/$name.result"
}

modem clean echo-ok
run clean
[ ! -s "$WORK/clean.result" ] || e2e_abort "a clean run: $(cat "$WORK/clean.result")"
grep -q 'Found one on COM 1' "$WORK/clean.screen" || e2e_abort "a clean run did not find the modem"

points=()
for call in ${CALLS//,/ }; do
  n=$(grep -cE "^[0-9]+ +$call\(" "$WORK/clean.trace" || true)
  for ((i = 1; i <= n; i++)); do points+=("$call:$i"); done
done
[ "${#points[@]}" -ge 3 ] || e2e_abort "the clean run made only ${#points[@]} calls on the port"

runs=()
for point in "${points[@]}"; do
  name=${point/:/-}
  modem "$name" echo-ok
  run "$name" "${point%%:*}:error=EIO:when=${point##*:}" &
  runs+=($!)
done
wait "${runs[@]}"

for point in "${points[@]}"; do
  name=${point/:/-}
  grep -q INJECTED "$WORK/$name.trace" || echo "  $point: nothing was injected (the call did not come)"
  if [ -s "$WORK/$name.result" ]; then
    e2e_fail "$point failing with EIO: $(paste -sd';' "$WORK/$name.result")"
  else
    e2e_pass "$point failing with EIO"
  fi
done

# The settings restore (the last TCSETS) failing every time it is tried:
# the run still ends normally and lets go of its locks, and one line on
# stderr names the port, the device and the reason.
restore=$(grep -E "^[0-9]+ +ioctl\(" "$WORK/clean.trace" | grep -n "TCSETS" | tail -1 | cut -d: -f1)
modem stuck echo-ok
run stuck "ioctl:error=EIO:when=$restore+"
if grep -v '^the settings were' "$WORK/stuck.result" | grep -q .; then
  e2e_fail "the restore failing for good: $(paste -sd';' "$WORK/stuck.result")"
else
  e2e_pass "the restore failing for good: the port's locks let go"
fi
line="quorix: COM1 ($WORK/stuck): cannot give the device its settings back: Input/output error"
if [ "$(grep -cF "$line" "$WORK/stuck.screen")" != 1 ]; then
  e2e_fail "the restore failing for good: no single line \"$line\"; the screen was: $(cat "$WORK/stuck.screen")"
else
  e2e_pass "the restore failing for good: told on stderr"
fi
e2e_finish
