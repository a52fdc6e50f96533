#!/usr/bin/env bash
# DOS_SPEAKER=auto on a machine whose kernel lists no PC speaker: a virtual
# console that takes the tone ioctl is not a speaker, so the tones go to
# ALSA's default device (here ALSA's file plugin, writing a WAV file).
source "$(dirname "$0")/lib.sh"
e2e_need aubio

devices=/proc/bus/input/devices
[ -r "$devices" ] || e2e_skip "$devices cannot be read"
# The tone bit (SND_TONE, 2) is in the last word of each SND bitmap.
while read -r word; do
  if (( 0x$word & 4 )); then
    e2e_skip "this machine has a PC speaker, which auto rightly takes"
  fi
done < <(sed -n 's/^B: SND=//p' "$devices" | awk '{ print $NF }')

cat >"$WORK/asound.conf" <<CONF
pcm.!default {
  type file
  slave.pcm "null"
  file "$WORK/auto.wav"
  format "wav"
}
CONF

rc=0
ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$WORK/asound.conf DOS_SPEAKER=auto \
  DOS_COM1=$WORK/absent1 DOS_COM2=$WORK/absent2 DOS_COM3=$WORK/absent3 DOS_COM4=$WORK/absent4 \
  "$BLARON_BIN/quorix" >"$WORK/screen" 2>"$WORK/stderr" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "exit code $rc"
[ -s "$WORK/auto.wav" ] || e2e_fail "the tones did not reach ALSA's default device"
e2e_check "the tune" "$(dirname "$0")/check_tune.py" "$WORK/auto.wav" 500 147 147
e2e_finish
