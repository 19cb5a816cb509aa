#!/usr/bin/python3
"""Composes the round music and writes it as a General MIDI file.

The piece is in E minor at 144 beats a minute, about a minute and forty
seconds: an intro that builds up, a theme (A), a contrasting middle (B), the
theme again with brass doubling (A'), and a closing cadence onto a held chord.
The game plays it once, so it ends rather than loops.

    /usr/bin/python3 tools/audio/make_music.py [output-file]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import midi  # noqa: E402

TICKS_PER_QUARTER = 480
EIGHTH = TICKS_PER_QUARTER // 2
SIXTEENTH = TICKS_PER_QUARTER // 4
BAR = 4 * TICKS_PER_QUARTER
TEMPO = 144

# General MIDI programs (numbered from 0) and channels.
BASS, LEAD, ARP, PAD, BRASS, DRUMS = 0, 1, 2, 3, 4, 9
SYNTH_BASS_1, SAW_LEAD, SQUARE_LEAD, WARM_PAD, SYNTH_BRASS_1 = 38, 81, 80, 89, 62
KICK, SNARE, CLOSED_HAT, OPEN_HAT = 36, 38, 42, 46
LOW_TOM, MID_TOM, HIGH_TOM, CRASH, RIDE, CRASH_2 = 45, 47, 50, 49, 51, 57

# Controllers.
VOLUME, PAN, EXPRESSION, REVERB, CHORUS, RESET_ALL = 7, 10, 11, 91, 93, 121

CHORDS = {
    "Em": (4, (0, 3, 7)), "Am": (9, (0, 3, 7)), "Bm": (11, (0, 3, 7)),
    "C": (0, (0, 4, 7)), "D": (2, (0, 4, 7)), "G": (7, (0, 4, 7)),
    "B": (11, (0, 4, 7, 10)),
}

INTRO = "Em C G D Em C B B"
THEME = "Em C G D Em C B B Em C G D C B Em Em"
MIDDLE = "C D Bm Em C D B B C D Bm Em C D B B"
# The last bars split C and D, then the final E minor is held.
ENDING = [[("C", 4), ("D", 4)], [("Em", 8)], [("Em", 8)]]

# Melodies: note and length in eighths; bars separated by "|"; r is a rest.
THEME_TUNE = """
E5:2 B4:1 E5:1 G5:2 F#5:1 E5:1 | G5:3 E5:1 C5:2 E5:2 | D5:2 G5:1 B5:1 A5:2 G5:2 |
F#5:4 D5:2 F#5:1 A5:1 | B5:3 A5:1 G5:2 E5:2 | G5:1 A5:1 G5:1 E5:1 C5:2 E5:2 |
D#5:2 F#5:2 B5:2 A5:2 | F#5:6 r:2 |
E5:2 B4:1 E5:1 G5:2 F#5:1 E5:1 | G5:3 E5:1 C5:2 E5:2 | D5:2 G5:1 B5:1 A5:2 G5:2 |
F#5:4 D5:2 F#5:1 A5:1 | E5:2 G5:2 C6:2 B5:1 A5:1 | B5:3 A5:1 F#5:2 D#5:2 |
E5:8 | r:4 B4:1 D5:1 E5:1 F#5:1
"""
MIDDLE_TUNE = """
G5:4 E5:2 G5:2 | A5:6 F#5:2 | D6:2 B5:2 F#5:2 B5:2 | G5:6 E5:2 |
C6:3 B5:1 A5:2 G5:2 | A5:3 G5:1 F#5:2 D5:2 | D#5:2 F#5:2 A5:2 B5:2 | B5:6 r:2 |
E6:4 D6:2 C6:2 | D6:6 A5:2 | B5:2 D6:2 B5:2 F#5:2 | G5:4 B5:2 E6:2 |
E6:3 D6:1 C6:2 G5:2 | A5:3 B5:1 A5:2 F#5:2 | B5:2 A5:2 F#5:2 D#5:2 |
F#5:4 r:2 B4:1 D#5:1
"""
CADENCE_TUNE = "G5:3 G5:1 A5:3 A5:1"
FINAL_LENGTH = 6 * TICKS_PER_QUARTER
TAIL = BAR  # silence after the last note-off, for the reverb to die away

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def Pitch(name):
    semitone = NOTE_NAMES[name[0]] + name[1:-1].count("#") - name[1:-1].count("b")
    return 12 * (int(name[-1]) + 1) + semitone


def ParseTune(text):
    """Returns bars of (pitch or None, length in eighths), each bar 8 long."""
    bars = []
    for bar in text.split("|"):
        notes = []
        for token in bar.split():
            name, length = token.split(":")
            notes.append((None if name == "r" else Pitch(name), int(length)))
        if sum(length for _, length in notes) != 8:
            raise ValueError(f"bar does not fill four beats: {bar.strip()}")
        bars.append(notes)
    return bars


def Bars(progression):
    return [[(name, 8)] for name in progression.split()]


class Song:
    def __init__(self):
        self.rng = random.Random(144)
        self.sections = [("Intro", Bars(INTRO)), ("A", Bars(THEME)),
                         ("B", Bars(MIDDLE)), ("A'", Bars(THEME)),
                         ("Ending", ENDING)]
        self.starts = {}
        bar = 0
        for name, bars in self.sections:
            self.starts[name] = bar * BAR
            bar += len(bars)
        self.finalTick = self.starts["Ending"] + BAR
        self.endTick = self.finalTick + FINAL_LENGTH + TAIL

    def Velocity(self, base, spread=4):
        return max(1, min(127, base + self.rng.randint(-spread, spread)))

    def Segments(self, section):
        """Yields (bar index, tick, chord name, length in ticks) for a section."""
        start = self.starts[section]
        for index, bar in enumerate(dict(self.sections)[section]):
            tick = start + index * BAR
            for name, eighths in bar:
                yield index, tick, name, eighths * EIGHTH
                tick += eighths * EIGHTH


def NewTrack(name, channel, program, volume, pan, reverb, chorus=0):
    track = midi.Track(name)
    track.Control(0, channel, RESET_ALL, 0)
    track.Program(0, channel, program)
    for controller, value in ((VOLUME, volume), (PAN, pan), (EXPRESSION, 127),
                              (REVERB, reverb), (CHORUS, chorus)):
        track.Control(0, channel, controller, value)
    return track


def TempoTrack(song):
    track = midi.Track("Vantorel")
    track.Tempo(0, TEMPO)
    track.TimeSignature(0, 4, 4)
    track.KeySignature(0, 1, minor=True)
    for name, _ in song.sections:
        track.Marker(song.starts[name], name)
    return track


def PlayTune(song, track, channel, tick, bars, transpose, loud, soft):
    for bar in bars:
        for index, (pitch, eighths) in enumerate(bar):
            length = eighths * EIGHTH
            if pitch is not None:
                onBeat = tick % TICKS_PER_QUARTER == 0
                velocity = song.Velocity(loud if onBeat else soft)
                track.Note(tick, channel, pitch + transpose, velocity, length - 24)
            tick += length


def LeadTrack(song):
    track = NewTrack("Lead", LEAD, SAW_LEAD, 100, 64, 50, 20)
    PlayTune(song, track, LEAD, song.starts["A"], ParseTune(THEME_TUNE), 0, 104, 92)
    PlayTune(song, track, LEAD, song.starts["B"], ParseTune(MIDDLE_TUNE), 0, 106, 94)
    PlayTune(song, track, LEAD, song.starts["A'"], ParseTune(THEME_TUNE), 0, 110, 98)
    PlayTune(song, track, LEAD, song.starts["Ending"], ParseTune(CADENCE_TUNE), 0, 112, 100)
    track.Note(song.finalTick, LEAD, Pitch("E6"), 112, FINAL_LENGTH)
    return track


def BrassTrack(song):
    # Doubles the returning theme an octave down and punches out the cadence.
    track = NewTrack("Brass", BRASS, SYNTH_BRASS_1, 84, 44, 45, 10)
    PlayTune(song, track, BRASS, song.starts["A'"], ParseTune(THEME_TUNE), -12, 92, 82)
    for _, tick, name, length in song.Segments("Ending"):
        if tick >= song.finalTick:
            break
        root, intervals = CHORDS[name]
        for offset in (0, 3 * EIGHTH):
            for interval in intervals[:3]:
                pitch = 60 + (root + interval) % 12
                track.Note(tick + offset, BRASS, pitch, 100, (2 if offset else 3) * EIGHTH - 30)
    for name in ("E4", "G4", "B4", "E5"):
        track.Note(song.finalTick, BRASS, Pitch(name), 100, FINAL_LENGTH)
    return track


BASS_DRIVE = [(0, 1), (0, 1), (12, 1), (0, 1), (0, 1), (12, 1), (0, 1), (12, 1)]
BASS_SYNCOPATED = [(0, 3), (0, 1), (12, 1), (0, 1), (7, 1), (12, 1)]


def BassTrack(song):
    track = NewTrack("Bass", BASS, SYNTH_BASS_1, 110, 64, 10)
    for section, pattern in (("Intro", BASS_DRIVE), ("A", BASS_DRIVE),
                             ("B", BASS_SYNCOPATED), ("A'", BASS_DRIVE),
                             ("Ending", BASS_DRIVE)):
        for index, tick, name, length in song.Segments(section):
            if section == "Intro" and index < 4:
                continue
            if tick >= song.finalTick:
                break
            root = 36 + CHORDS[name][0]
            end = tick + length
            while tick < end:
                for interval, eighths in pattern:
                    if tick >= end:
                        break
                    accent = 108 if tick % TICKS_PER_QUARTER == 0 else 88
                    track.Note(tick, BASS, root + interval, song.Velocity(accent),
                               eighths * EIGHTH - 40)
                    tick += eighths * EIGHTH
    track.Note(song.finalTick, BASS, Pitch("E1"), 110, FINAL_LENGTH)
    track.Note(song.finalTick, BASS, Pitch("E2"), 100, FINAL_LENGTH)
    return track


def ArpTones(name):
    root, intervals = CHORDS[name]
    tones = sorted({60 + (root + i) % 12 for i in intervals[:3]})
    tones = [t if t >= 62 else t + 12 for t in tones]
    tones.sort()
    return tones + [tones[0] + 12]


ARP_FIGURE = [0, 1, 2, 3, 2, 1]


def ArpTrack(song):
    track = NewTrack("Arpeggio", ARP, SQUARE_LEAD, 84, 92, 60, 30)
    # The intro fades the arpeggio in over its first four bars.
    for beat in range(16):
        track.Control(beat * TICKS_PER_QUARTER, ARP, EXPRESSION, 84 + beat * 43 // 15)
    for section in ("Intro", "A", "B", "A'", "Ending"):
        for index, tick, name, length in song.Segments(section):
            if tick >= song.finalTick:
                break
            step = EIGHTH if (section == "B" or (section == "Intro" and index < 4)) else SIXTEENTH
            tones = ArpTones(name)
            for count, t in enumerate(range(tick, tick + length, step)):
                pitch = tones[ARP_FIGURE[count % len(ARP_FIGURE)]]
                accent = 84 if t % TICKS_PER_QUARTER == 0 else 68
                if section == "Intro":
                    accent += 16
                track.Note(t, ARP, pitch, song.Velocity(accent), step - 20)
    # A last run up the E minor chord into the held ending.
    for count, name in enumerate(("E4", "G4", "B4", "E5", "G5", "B5", "E6")):
        track.Note(song.finalTick + count * SIXTEENTH, ARP, Pitch(name), 70 + 5 * count,
                   SIXTEENTH - 20 if count < 6 else FINAL_LENGTH - 6 * SIXTEENTH)
    return track


def PadVoicing(name, previous):
    root, intervals = CHORDS[name]
    classes = [(root + i) % 12 for i in intervals]
    best = None
    for low in range(52, 64):
        if low % 12 not in classes:
            continue
        remaining = sorted(classes, key=lambda pc: (pc - low) % 12)[1:]
        notes = [low] + [low + (pc - low) % 12 for pc in remaining]
        cost = sum(min(abs(n - p) for p in previous) for n in notes) if previous else abs(low - 55)
        if best is None or cost < best[0]:
            best = (cost, notes)
    return best[1]


def PadTrack(song):
    track = NewTrack("Pad", PAD, WARM_PAD, 82, 36, 80, 40)
    for beat in range(16):
        track.Control(beat * TICKS_PER_QUARTER, PAD, EXPRESSION, 90 + beat * 37 // 15)
    loudness = {"Intro": 92, "A": 58, "B": 76, "A'": 62, "Ending": 80}
    previous = None
    for section in ("Intro", "A", "B", "A'", "Ending"):
        for _, tick, name, length in song.Segments(section):
            if tick >= song.finalTick:
                break
            previous = PadVoicing(name, previous)
            for pitch in previous:
                track.Note(tick, PAD, pitch, song.Velocity(loudness[section], 2), length - 10)
    for name in ("E3", "B3", "E4", "G4"):
        track.Note(song.finalTick, PAD, Pitch(name), 84, FINAL_LENGTH)
    return track


def DrumTrack(song):
    track = NewTrack("Drums", DRUMS, 0, 110, 64, 30)

    def Hit(tick, note, velocity):
        track.Note(tick, DRUMS, note, song.Velocity(velocity, 5), 60)

    def Fill(barTick):
        # Snare, then down the toms across the last two beats.
        for i, note in enumerate((SNARE, SNARE, HIGH_TOM, HIGH_TOM,
                                  MID_TOM, MID_TOM, LOW_TOM, LOW_TOM)):
            Hit(barTick + 2 * TICKS_PER_QUARTER + i * SIXTEENTH, note, 80 + 4 * i)
        Hit(barTick + 2 * TICKS_PER_QUARTER, KICK, 100)

    # Intro: hats from bar 3, a kick from bar 5, a snare roll swelling into A.
    start = song.starts["Intro"]
    Hit(start, CRASH, 70)
    for bar in range(2, 8):
        barTick = start + bar * BAR
        if bar == 7:
            for i in range(16):
                Hit(barTick + i * SIXTEENTH, SNARE, 40 + 5 * i)
            continue
        for e in range(8):
            Hit(barTick + e * EIGHTH, CLOSED_HAT, 64 if e % 2 else 80)
        if bar >= 4:
            Hit(barTick, KICK, 104)
            Hit(barTick + 2 * TICKS_PER_QUARTER, KICK, 96)
        if bar == 4:
            Hit(barTick, CRASH, 96)

    for section in ("A", "B", "A'"):
        sectionStart = song.starts[section]
        for bar in range(16):
            barTick = sectionStart + bar * BAR
            fill = bar in (7, 15)
            if bar in (0, 8):
                Hit(barTick, CRASH, 108)
            for beat in range(4):
                beatTick = barTick + beat * TICKS_PER_QUARTER
                if fill and beat >= 2:
                    continue
                if section == "B":
                    if beat in (0, 2):
                        Hit(beatTick, KICK, 106)
                    if beat == 1:
                        Hit(beatTick + EIGHTH, KICK, 90)
                    Hit(beatTick, RIDE, 86)
                    Hit(beatTick + EIGHTH, RIDE, 66)
                else:
                    Hit(beatTick, KICK, 108)
                    if section == "A'":
                        for s in range(4):
                            Hit(beatTick + s * SIXTEENTH, CLOSED_HAT, (82, 52, 68, 52)[s])
                    else:
                        Hit(beatTick, CLOSED_HAT, 80)
                        openHat = beat == 3 and bar % 2 == 1
                        Hit(beatTick + EIGHTH, OPEN_HAT if openHat else CLOSED_HAT, 66)
                if beat in (1, 3):
                    Hit(beatTick, SNARE, 104)
            if fill:
                Fill(barTick)

    # The cadence hits with the brass, then one crash on the last chord.
    barTick = song.starts["Ending"]
    for offset in (0, 3 * EIGHTH, 4 * EIGHTH, 7 * EIGHTH):
        Hit(barTick + offset, KICK, 112)
        Hit(barTick + offset, SNARE if offset % TICKS_PER_QUARTER else CRASH, 104)
    Hit(song.finalTick, KICK, 120)
    Hit(song.finalTick, CRASH, 120)
    Hit(song.finalTick, CRASH_2, 110)
    return track


def CheckNotes(tracks):
    """Every note-on has its note-off, and no pitch is struck while it sounds."""
    for events in tracks:
        sounding = set()
        for _, message in events:
            kind, key = message[0] & 0xF0, (message[0] & 0x0F, message[1] if len(message) > 1 else 0)
            if kind == midi.NOTE_ON:
                if key in sounding:
                    raise ValueError(f"pitch {key} struck again while sounding")
                sounding.add(key)
            elif kind == midi.NOTE_OFF:
                sounding.remove(key)
        if sounding:
            raise ValueError(f"notes left sounding: {sorted(sounding)}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "resources", "Music.mid")
    song = Song()
    tracks = [TempoTrack(song), BassTrack(song), LeadTrack(song), ArpTrack(song),
              PadTrack(song), BrassTrack(song), DrumTrack(song)]
    data = midi.SmfBytes(tracks, TICKS_PER_QUARTER, song.endTick)
    fmt, division, parsed = midi.ReadSmf(data)
    assert (fmt, division, len(parsed)) == (1, TICKS_PER_QUARTER, len(tracks))
    CheckNotes(parsed)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
