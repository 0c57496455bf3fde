#!/usr/bin/env python3
"""Writes the three alert sounds under resources/sounds as PCM WAV files.

Run from the repository root:  python3 tools/gen_sounds.py
Each sound is a few synthesized sine notes with a soft attack and an
exponential fade, 16-bit mono at 22050 Hz, well under a second, so QSound
(which plays plain PCM WAV only) takes them everywhere. The output is the same
byte for byte on every run.

NewMsg.wav   a new message: two rising notes (E6, A6)
Online.wav   a contact comes online: a soft rising third (C6, E6, G6)
NewAlert.wav an application notice: two equal notes, a doorbell (A5, A5)
"""
import math
import os
import struct
import wave

RATE = 22050
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "resources", "sounds"))


def note_hz(name):
    """Frequency of a note such as "A5" (equal temperament, A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitones = steps[name[0]] + (int(name[1:]) - 4) * 12
    return 440.0 * 2.0 ** (semitones / 12.0)


def render(notes, volume):
    """notes: (note name, start in seconds, length in seconds); returns 16-bit samples."""
    end = max(start + length for _, start, length in notes)
    mix = [0.0] * int(end * RATE + 0.5)
    for name, start, length in notes:
        hz = note_hz(name)
        first = int(start * RATE)
        count = int(length * RATE)
        for i in range(count):
            t = i / RATE
            attack = min(1.0, t / 0.008)
            fade = math.exp(-t * 6.0 / length)
            # A little of the octave above rounds the tone like a small bell.
            tone = math.sin(2 * math.pi * hz * t) + 0.25 * math.sin(4 * math.pi * hz * t)
            mix[first + i] += attack * fade * tone / 1.25
    # No click at the end: the last 10 ms fall to silence.
    tail = int(0.01 * RATE)
    for i in range(tail):
        mix[-1 - i] *= i / tail
    return [int(max(-1.0, min(1.0, s * volume)) * 32767) for s in mix]


def write(name, samples):
    os.makedirs(ROOT, exist_ok=True)
    path = os.path.join(ROOT, name)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))
    print(path)


write("NewMsg.wav", render([("E6", 0.0, 0.16), ("A6", 0.12, 0.30)], 0.5))
write("Online.wav", render([("C6", 0.0, 0.22), ("E6", 0.09, 0.22), ("G6", 0.18, 0.34)], 0.35))
write("NewAlert.wav", render([("A5", 0.0, 0.28), ("A5", 0.30, 0.40)], 0.5))
