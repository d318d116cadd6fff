#!/usr/bin/env python3
"""Writes the game's own sounds and music: the event waves into data/sounds and
the MIDI pieces into data/music, the program icon into data/icons. Everything is made from code (additive synthesis
and filtered noise for the waves, note lists for the music) with a fixed seed, so
running the script again gives the same files.

    python3 scripts/make-assets.py [output-root]   (default: the repository's data/)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


# ---------------------------------------------------------------- waves

def freq(note):
    """MIDI note number to Hz."""
    return 440.0 * 2 ** ((note - 69) / 12)


class Track:
    def __init__(self, seconds):
        self.buf = [0.0] * int(seconds * RATE)

    def add(self, start, samples):
        i0 = int(start * RATE)
        for i, v in enumerate(samples):
            if i0 + i < len(self.buf):
                self.buf[i0 + i] += v

    def write(self, path, gain=0.8):
        peak = max(1e-9, max(abs(v) for v in self.buf))
        scale = gain * 32767 / peak
        # A short fade at both ends keeps the start and stop click-free.
        n = len(self.buf)
        fade = int(0.004 * RATE)
        frames = bytearray()
        for i, v in enumerate(self.buf):
            w = min(1.0, i / fade, (n - 1 - i) / fade)
            frames += struct.pack('<h', int(max(-32767, min(32767, v * scale * w))))
        with wave.open(path, 'wb') as f:
            f.setnchannels(1)
            f.setsampwidth(2)
            f.setframerate(RATE)
            f.writeframes(bytes(frames))


def bell(note, length, decay=4.0, partials=((1, 1.0), (2, 0.4), (3, 0.18), (4.2, 0.08)), amp=1.0):
    """A struck tone: a few partials under an exponential decay."""
    f0 = freq(note)
    out = []
    attack = int(0.006 * RATE)
    for i in range(int(length * RATE)):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / attack)
        v = sum(a * math.sin(2 * math.pi * f0 * m * t) * math.exp(-decay * (m - 1) * 0.5 * t) for m, a in partials)
        out.append(amp * env * v)
    return out


def glide(note_from, note_to, length, amp=1.0):
    """A voice-like tone whose pitch slides, with a soft vibrato."""
    out = []
    phase = 0.0
    n = int(length * RATE)
    for i in range(n):
        t = i / RATE
        x = i / n
        note = note_from + (note_to - note_from) * (x * x * (3 - 2 * x))
        f = freq(note) * (1 + 0.006 * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * f / RATE
        env = min(1.0, t / 0.03) * min(1.0, (length - t) / 0.12)
        out.append(amp * env * (math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.12 * math.sin(3 * phase)))
    return out


def noise_burst(rng, length, decay, lowpass=0.35, amp=1.0):
    """Filtered noise with a fast decay: a card snap or a clap."""
    out = []
    y = 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        y += lowpass * (rng.uniform(-1, 1) - y)
        out.append(amp * y * math.exp(-decay * t))
    return out


def chord(track, start, notes, length, spread=0.0, **kw):
    for k, n in enumerate(notes):
        track.add(start + k * spread, bell(n, length - k * spread, **kw))


def make_waves(folder, rng):
    waves = {}

    t = Track(1.1)  # a riffle: card snaps that speed up, then a tap
    pos = 0.05
    gap = 0.05
    while pos < 0.85:
        t.add(pos, noise_burst(rng, 0.03, 140, lowpass=rng.uniform(0.3, 0.6), amp=rng.uniform(0.6, 1.0)))
        pos += gap
        gap = max(0.018, gap * 0.9)
    t.add(0.95, noise_burst(rng, 0.1, 50, lowpass=0.15, amp=1.4))
    waves['shufl.wav'] = t

    t = Track(1.2)  # goodbye: a falling fifth
    t.add(0.0, bell(79, 0.5, decay=5))
    t.add(0.28, bell(72, 0.9, decay=3.5))
    waves['done.wav'] = t

    t = Track(0.9)  # help, first: three rising bells
    for k, n in enumerate((72, 76, 79)):
        t.add(k * 0.12, bell(n, 0.9 - k * 0.12, decay=5))
    waves['help.wav'] = t

    t = Track(0.9)  # help, second: a question-like fourth
    t.add(0.0, bell(69, 0.4, decay=6))
    t.add(0.2, bell(74, 0.7, decay=4))
    waves['manuel.wav'] = t

    t = Track(0.8)  # help, third: "hm?"
    t.add(0.0, glide(60, 67, 0.75, amp=0.8))
    waves['nowwhat.wav'] = t

    t = Track(1.3)  # high score: a bright arpeggio and chord
    for k, n in enumerate((72, 76, 79, 84)):
        t.add(k * 0.09, bell(n, 0.5, decay=6))
    chord(t, 0.4, (72, 76, 79, 84), 0.9, decay=3)
    waves['exelnt.wav'] = t

    t = Track(0.9)  # mixed canasta: a warm two-note strike
    chord(t, 0.0, (67, 74), 0.9, spread=0.06, decay=4)
    waves['mixed.wav'] = t

    t = Track(1.2)  # natural canasta: a full major chord, rolled
    chord(t, 0.0, (60, 64, 67, 72, 76), 1.2, spread=0.05, decay=3)
    waves['natural.wav'] = t

    t = Track(1.3)  # welcome: a short friendly motif
    for k, n in enumerate((67, 72, 76)):
        t.add(k * 0.18, bell(n, 0.6, decay=4))
    t.add(0.54, bell(79, 0.75, decay=3))
    waves['welcome.wav'] = t

    t = Track(0.9)  # a huge pile: a quick upward sweep and a chord
    t.add(0.0, glide(60, 79, 0.3, amp=0.5))
    chord(t, 0.25, (72, 79, 84), 0.65, decay=4)
    waves['yeah.wav'] = t

    t = Track(1.6)  # match won: a fanfare
    for k, n in enumerate((67, 67, 67, 72)):
        t.add(k * 0.15, bell(n, 0.3, decay=5, partials=((1, 1.0), (2, 0.6), (3, 0.4), (4, 0.2))))
    chord(t, 0.6, (72, 76, 79, 84), 1.0, decay=2.5, partials=((1, 1.0), (2, 0.6), (3, 0.4), (4, 0.2)))
    waves['wonderfl.wav'] = t

    t = Track(1.6)  # hand won: applause, many hands clapping
    for _ in range(90):
        start = rng.uniform(0.0, 1.35)
        t.add(start, noise_burst(rng, 0.05, rng.uniform(70, 120), lowpass=rng.uniform(0.4, 0.8),
                                 amp=rng.uniform(0.3, 1.0) * min(1.0, (1.5 - start) / 0.6)))
    waves['applause.wav'] = t

    t = Track(1.0)  # your turn: ding-dong
    t.add(0.0, bell(76, 0.5, decay=4))
    t.add(0.3, bell(72, 0.7, decay=3.5))
    waves['yourturn.wav'] = t

    t = Track(1.4)  # the About box: a soft rolled chord
    chord(t, 0.0, (65, 69, 72, 77, 81), 1.4, spread=0.08, decay=2.2)
    waves['about.wav'] = t

    for name, track in waves.items():
        track.write(os.path.join(folder, name))


# ---------------------------------------------------------------- MIDI

TICKS = 480  # per quarter note


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def write_midi(path, tempo_bpm, channels):
    """channels: list of (channel, program, volume, [(start_beats, length_beats, note, velocity)])."""
    events = []  # (tick, order, bytes)
    for ch, program, volume, notes in channels:
        events.append((0, 0, bytes([0xC0 | ch, program])))
        events.append((0, 0, bytes([0xB0 | ch, 7, volume])))
        for start, length, note, vel in notes:
            on = int(round(start * TICKS))
            off = int(round((start + length) * TICKS)) - 10
            events.append((on, 2, bytes([0x90 | ch, note, vel])))
            events.append((max(on + 1, off), 1, bytes([0x80 | ch, note, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    data = bytearray()
    tempo = 60_000_000 // tempo_bpm
    data += b'\x00\xff\x51\x03' + tempo.to_bytes(3, 'big')
    data += b'\x00\xff\x58\x04\x04\x02\x18\x08'
    last = 0
    for tick, _, ev in events:
        data += var_len(tick - last) + ev
        last = tick
    data += var_len(TICKS) + b'\xff\x2f\x00'
    with open(path, 'wb') as f:
        f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, TICKS))
        f.write(b'MTrk' + struct.pack('>I', len(data)) + data)


# Chords as scale degrees of a major key (root offsets in semitones and quality).
CHORDS = {
    'I': (0, (0, 4, 7)), 'ii': (2, (0, 3, 7)), 'iii': (4, (0, 3, 7)), 'IV': (5, (0, 4, 7)),
    'V': (7, (0, 4, 7)), 'vi': (9, (0, 3, 7)), 'V7': (7, (0, 4, 7, 10)),
}
MAJOR = (0, 2, 4, 5, 7, 9, 11)


def compose(rng, key, progression, beats_per_bar, melody_prog, accomp_prog, bass_prog, style):
    """A melody over chord tones and passing notes, an accompaniment and a bass line."""
    melody, accomp, bass = [], [], []
    scale = [key + 60 + o for o in MAJOR] + [key + 72 + o for o in MAJOR] + [key + 84]
    current = scale[4]
    for bar, name in enumerate(progression):
        root_off, quality = CHORDS[name]
        root = key + root_off
        tones = [(root + q) % 12 for q in quality]
        t0 = bar * beats_per_bar
        last_bar = bar == len(progression) - 1
        # Bass: root on the first beat, fifth half-way.
        bass.append((t0, beats_per_bar / 2, 36 + root % 12, 80))
        bass.append((t0 + beats_per_bar / 2, beats_per_bar / 2, 36 + (root + 7) % 12, 70))
        # Accompaniment.
        chord_notes = [48 + (root + q) % 12 + (12 if (root + q) % 12 < 5 else 0) for q in quality]
        if style == 'arpeggio':
            step = 0.5
            pattern = chord_notes + [chord_notes[1] + 12 if len(chord_notes) > 1 else chord_notes[0] + 12]
            k = 0
            t = 0.0
            while t < beats_per_bar:
                accomp.append((t0 + t, step, pattern[k % len(pattern)], 58))
                k += 1
                t += step
        else:
            for b in range(beats_per_bar):
                if style == 'waltz' and b == 0:
                    continue
                for n in chord_notes:
                    accomp.append((t0 + b, 0.9, n, 52))
        # Melody: one to four notes a beat, leaning on the chord's tones.
        t = 0.0
        while t < beats_per_bar:
            if last_bar:
                target = min((n for n in scale if n % 12 == tones[0]), key=lambda n: abs(n - current))
                melody.append((t0 + t, beats_per_bar - t, target, 90))
                break
            length = rng.choice((0.5, 0.5, 1.0, 1.0, 1.0, 1.5, 2.0))
            length = min(length, beats_per_bar - t)
            idx = scale.index(current) if current in scale else 4
            on_beat = float(t).is_integer()
            moves = [-2, -1, -1, 1, 1, 2, 0, 3, -3]
            for _ in range(12):
                cand = scale[max(0, min(len(scale) - 1, idx + rng.choice(moves)))]
                if not on_beat or cand % 12 in tones:
                    break
            current = cand
            melody.append((t0 + t, length, current, rng.randint(78, 96)))
            t += length
    return [(0, melody_prog, 100, melody), (1, accomp_prog, 75, accomp), (2, bass_prog, 85, bass)]


PIECES = [
    # file name, tempo, key, beats per bar, progression, melody, accompaniment, bass, style
    ('ARCADIA.MID', 104, 0, 4,
     ['I', 'vi', 'IV', 'V'] * 3 + ['I', 'IV', 'ii', 'V7'] + ['I', 'vi', 'ii', 'V7', 'I'],
     0, 0, 32, 'arpeggio'),
    ('meadow.mid', 132, 7, 3,
     ['I', 'IV', 'V', 'I', 'vi', 'ii', 'V7', 'I'] * 2 + ['IV', 'I', 'V7', 'I'],
     73, 46, 32, 'waltz'),
    ('harbour.mid', 88, 5, 4,
     ['I', 'iii', 'IV', 'V', 'vi', 'IV', 'ii', 'V7'] * 2 + ['I'],
     24, 48, 33, 'chords'),
    ('lantern.mid', 116, 2, 4,
     ['vi', 'IV', 'I', 'V'] * 3 + ['ii', 'V7', 'I', 'vi', 'IV', 'V7', 'I'],
     11, 4, 32, 'arpeggio'),
]


def make_music(folder, rng):
    for name, tempo, key, beats, prog, mel, acc, bas, style in PIECES:
        write_midi(os.path.join(folder, name), tempo, compose(rng, key, prog, beats, mel, acc, bas, style))


# ---------------------------------------------------------------- icon

def png(path, size, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    import zlib
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for px in row:
            raw += bytes(px)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def rounded_box(px, py, cx, cy, hw, hh, r, angle):
    """Signed distance from a point to a rotated rounded rectangle."""
    c, s = math.cos(angle), math.sin(angle)
    x, y = px - cx, py - cy
    x, y = c * x + s * y, -s * x + c * y
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def diamond(px, py, cx, cy, hw, hh, angle):
    c, s = math.cos(angle), math.sin(angle)
    x, y = px - cx, py - cy
    x, y = c * x + s * y, -s * x + c * y
    return (abs(x) / hw + abs(y) / hh - 1) * min(hw, hh) / 1.4


def icon_pixel(u, v, aa):
    """Colour at (u, v) in 0..1 of the icon: a green baize with two fanned cards."""
    layers = []  # (distance, colour), painted in order
    layers.append((rounded_box(u, v, 0.5, 0.5, 0.47, 0.47, 0.12, 0), (21, 110, 48)))
    back = -0.24
    layers.append((rounded_box(u, v, 0.40, 0.52, 0.20, 0.29, 0.04, back), (250, 250, 245)))
    layers.append((rounded_box(u, v, 0.40, 0.52, 0.17, 0.26, 0.03, back), (40, 70, 170)))
    front = 0.20
    layers.append((rounded_box(u, v, 0.60, 0.48, 0.205, 0.295, 0.04, front), (60, 60, 60)))
    layers.append((rounded_box(u, v, 0.60, 0.48, 0.20, 0.29, 0.04, front), (252, 252, 250)))
    layers.append((diamond(u, v, 0.60, 0.48, 0.11, 0.16, front), (205, 30, 40)))
    r = g = b = a = 0.0
    for dist, (cr, cg, cb) in layers:
        cover = max(0.0, min(1.0, 0.5 - dist / aa))
        if cover <= 0:
            continue
        r = r * (1 - cover) + cr * cover
        g = g * (1 - cover) + cg * cover
        b = b * (1 - cover) + cb * cover
        a = a * (1 - cover) + 255 * cover
    return (int(r), int(g), int(b), int(a))


def make_icons(folder):
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        aa = 1.0 / size
        rows = [[icon_pixel((x + 0.5) / size, (y + 0.5) / size, aa) for x in range(size)] for y in range(size)]
        png(os.path.join(folder, 'veltora-%d.png' % size), size, rows)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
    sounds = os.path.join(root, 'sounds')
    music = os.path.join(root, 'music')
    os.makedirs(sounds, exist_ok=True)
    os.makedirs(music, exist_ok=True)
    make_waves(sounds, random.Random(1808))
    make_music(music, random.Random(2109))
    icons = os.path.join(root, 'icons')
    os.makedirs(icons, exist_ok=True)
    make_icons(icons)


if __name__ == '__main__':
    main()
