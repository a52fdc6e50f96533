#!/usr/bin/python3
"""Checks a tune recorded by DOS_SPEAKER=wav:FILE with tools other than ours.

usage: check_tune.py FILE NOTE_MS FREQ_HZ...

Every note is NOTE_MS long: a square-wave tone for 7/8 of it, silence for
the rest. Python's wave module reads the header and the samples (the tone
and silence lengths); aubio's YIN pitch tracker measures each tone, which
must lie within 1% of FREQ_HZ.
"""
import os
import statistics
import subprocess
import sys
import wave


def runs(samples):
    """(is_tone, start, length) for each run of sound or silence."""
    out = []
    for i, s in enumerate(samples):
        tone = s != 0
        if out and out[-1][0] == tone:
            out[-1][2] += 1
        else:
            out.append([tone, i, 1])
    return out


def main():
    path, note_ms, freqs = sys.argv[1], float(sys.argv[2]), [float(f) for f in sys.argv[3:]]
    failures = []
    with wave.open(path, "rb") as w:
        rate, frames = w.getframerate(), w.getnframes()
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            sys.exit("%s: not 16-bit mono" % path)
        raw = w.readframes(frames)
    if os.path.getsize(path) != 44 + 2 * frames:
        failures.append("header says %d frames, file holds %d bytes" % (frames, os.path.getsize(path)))
    samples = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw), 2)]

    expected_frames = round(len(freqs) * note_ms * rate / 1000)
    if abs(frames - expected_frames) > 1:
        failures.append("%d frames, expected %d" % (frames, expected_frames))

    tones = [r for r in runs(samples) if r[0]]
    if len(tones) != len(freqs):
        failures.append("%d tones, expected %d" % (len(tones), len(freqs)))
    tone_ms, rest_ms = note_ms * 7 / 8, note_ms / 8
    for n, (_, start, length) in enumerate(tones):
        ms = length * 1000 / rate
        if abs(ms - tone_ms) > 0.05:
            failures.append("tone %d lasts %.3f ms, expected %.3f" % (n + 1, ms, tone_ms))
        if abs(start * 1000 / rate - n * note_ms) > 0.05:
            failures.append("tone %d starts at %.3f ms, expected %.3f" % (n + 1, start * 1000 / rate, n * note_ms))
    silence_after = len(samples) - (tones[-1][1] + tones[-1][2]) if tones else 0
    if abs(silence_after * 1000 / rate - rest_ms) > 0.05:
        failures.append("last silence lasts %.3f ms, expected %.3f" % (silence_after * 1000 / rate, rest_ms))

    pitch = subprocess.run(["aubio", "pitch", "-m", "yin", "-B", "1024", "-H", "128", path],
                           check=True, capture_output=True, text=True).stdout
    track = [tuple(map(float, line.split())) for line in pitch.splitlines() if line.strip()]
    for n, (_, start, length) in enumerate(tones[:len(freqs)]):
        begin_s, end_s = start / rate, (start + length) / rate
        # Skip the frames whose window still reaches into the note before.
        values = [hz for t, hz in track if begin_s + 0.012 <= t <= end_s - 0.002 and hz > 0]
        if not values:
            failures.append("tone %d: no pitch found" % (n + 1))
            continue
        hz = statistics.median(values)
        print("tone %d: %.1f Hz (expected %.0f), %.3f ms" % (n + 1, hz, freqs[n], length * 1000 / rate))
        if abs(hz - freqs[n]) > freqs[n] / 100:
            failures.append("tone %d: %.1f Hz, expected %.0f within 1%%" % (n + 1, hz, freqs[n]))

    for f in failures:
        print("check_tune: " + f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
