#!/usr/bin/env python3
"""Checks that a WAV file rendered by tembra-render holds a chord of the given MIDI notes in tune.

    check-chord-pitch.py chord.wav 57 61 64

Each note must stand out of the spectrum at its own frequency (A4 = 440 Hz): its level there must be well above
the level a quarter tone either side, so a chord played out of tune, at the wrong sample rate or not at all fails.
Reads the 32-bit float (or 16-bit) WAV files the renderer writes; Python's standard library only.
"""

import math
import struct
import sys

QUARTER_TONE = 2 ** (0.5 / 12)
# A note's own frequency against a quarter tone off: a Hann-windowed second of a steady sine gives thousands to one.
REQUIRED_RATIO = 10.0


def read_wav(path):
    """(sample rate, channel 0 as floats) of a PCM or IEEE-float WAV file."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s is not a WAV file" % path)
    position, form = 12, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = position + 8
        if chunk == b"fmt ":
            form, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[body:body + 16])
            if form == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of its GUID
                form = struct.unpack("<H", data[body + 24:body + 26])[0]
        elif chunk == b"data":
            payload = data[body:body + size]
            break
        position = body + size + (size & 1)
    else:
        sys.exit("%s has no audio data" % path)
    if form == 3 and bits == 32:
        code, scale = "f", 1.0
    elif form == 1 and bits == 16:
        code, scale = "h", 1.0 / 32768.0
    else:
        sys.exit("%s holds samples of format %s, %d bits, which this check cannot read" % (path, form, bits))
    width = bits // 8
    count = len(payload) // (width * channels)
    samples = struct.unpack("<%d%s" % (count * channels, code), payload[:count * width * channels])
    return rate, [samples[i * channels] * scale for i in range(count)]


def level_at(samples, rate, frequency):
    """Magnitude of the Hann-windowed stretch at one frequency (Goertzel)."""
    n = len(samples)
    coefficient = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    previous = before = 0.0
    for i, sample in enumerate(samples):
        windowed = sample * (0.5 - 0.5 * math.cos(2.0 * math.pi * i / (n - 1)))
        previous, before = windowed + coefficient * previous - before, previous
    return math.sqrt(max(previous * previous + before * before - coefficient * previous * before, 0.0))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rate, samples = read_wav(sys.argv[1])
    notes = [int(note) for note in sys.argv[2:]]
    # One second from a quarter of a second in: past the attack, while the notes are held.
    stretch = samples[rate // 4:rate // 4 + rate]
    if len(stretch) < rate // 2:
        sys.exit("only %.2f s of sound: render the chord for at least 1.5 s" % (len(samples) / rate))
    loudest = max(abs(s) for s in stretch)
    if loudest < 1e-3:
        sys.exit("the chord is silent (peak %.5f)" % loudest)

    failures = []
    for note in notes:
        frequency = 440.0 * 2 ** ((note - 69) / 12)
        here = level_at(stretch, rate, frequency)
        beside = max(level_at(stretch, rate, frequency * QUARTER_TONE),
                     level_at(stretch, rate, frequency / QUARTER_TONE))
        ratio = here / beside if beside > 0 else float("inf")
        print("note %d (%.2f Hz): %.0f times its level a quarter tone away" % (note, frequency, ratio))
        if ratio < REQUIRED_RATIO:
            failures.append("note %d is not in tune at %.2f Hz" % (note, frequency))
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
