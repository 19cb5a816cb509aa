"""A small Standard MIDI File writer (format 1) and a strict reader to check it.

Events are kept with absolute tick times and written as delta times in
variable-length quantities, every message with its full status byte (no
running status), so each event can be read on its own.
"""

import struct

NOTE_OFF, NOTE_ON, CONTROL, PROGRAM = 0x80, 0x90, 0xB0, 0xC0

META_TEXT, META_TRACK_NAME, META_MARKER = 0x01, 0x03, 0x06
META_END_OF_TRACK, META_TEMPO = 0x2F, 0x51
META_TIME_SIGNATURE, META_KEY_SIGNATURE = 0x58, 0x59

# At one tick, set-up comes first and a note ends before the next one starts,
# so a repeated pitch is released before it is struck again.
_ORDER_META, _ORDER_SETUP, _ORDER_OFF, _ORDER_ON = 0, 1, 2, 3


def VariableLength(value):
    if not 0 <= value <= 0x0FFFFFFF:
        raise ValueError(f"{value} does not fit a variable-length quantity")
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.events = []  # (tick, order, sequence, message bytes)
        self.Meta(0, META_TRACK_NAME, name.encode("ascii"))

    def _Add(self, tick, order, message):
        if tick < 0:
            raise ValueError("event before the start")
        self.events.append((tick, order, len(self.events), bytes(message)))

    def Meta(self, tick, kind, data):
        self._Add(tick, _ORDER_META, bytes([0xFF, kind]) + VariableLength(len(data)) + data)

    def Tempo(self, tick, beatsPerMinute):
        micros = int(round(60_000_000 / beatsPerMinute))
        self.Meta(tick, META_TEMPO, micros.to_bytes(3, "big"))

    def TimeSignature(self, tick, numerator, denominator):
        power = denominator.bit_length() - 1
        self.Meta(tick, META_TIME_SIGNATURE, bytes([numerator, power, 24, 8]))

    def KeySignature(self, tick, sharps, minor):
        self.Meta(tick, META_KEY_SIGNATURE, struct.pack("bB", sharps, 1 if minor else 0))

    def Marker(self, tick, text):
        self.Meta(tick, META_MARKER, text.encode("ascii"))

    def Program(self, tick, channel, program):
        self._Add(tick, _ORDER_SETUP, [PROGRAM | channel, program])

    def Control(self, tick, channel, controller, value):
        self._Add(tick, _ORDER_SETUP, [CONTROL | channel, controller, value])

    def Note(self, tick, channel, pitch, velocity, length):
        if not (0 <= pitch <= 127 and 1 <= velocity <= 127 and length > 0):
            raise ValueError(f"bad note {pitch} velocity {velocity} length {length}")
        self._Add(tick, _ORDER_ON, [NOTE_ON | channel, pitch, velocity])
        self._Add(tick + length, _ORDER_OFF, [NOTE_OFF | channel, pitch, 64])

    def Bytes(self, endTick):
        events = sorted(self.events)
        if events and events[-1][0] > endTick:
            raise ValueError("an event falls after the end of the track")
        body, now = bytearray(), 0
        for tick, _, _, message in events:
            body += VariableLength(tick - now) + message
            now = tick
        body += VariableLength(endTick - now) + bytes([0xFF, META_END_OF_TRACK, 0])
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def SmfBytes(tracks, ticksPerQuarter, endTick):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), ticksPerQuarter)
    return header + b"".join(t.Bytes(endTick) for t in tracks)


def _ReadVariableLength(data, pos):
    value = 0
    for _ in range(4):
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos
    raise ValueError("variable-length quantity longer than four bytes")


def ReadSmf(data):
    """Parses a file, checking every chunk length and that each track ends
    with exactly one end-of-track event. Returns (format, division, tracks),
    each track a list of (tick, message bytes)."""
    if data[:4] != b"MThd":
        raise ValueError("no MThd header")
    length, fmt, count, division = struct.unpack_from(">IHHH", data, 4)
    if length != 6:
        raise ValueError("header chunk is not 6 bytes")
    pos, tracks = 14, []
    for _ in range(count):
        if data[pos:pos + 4] != b"MTrk":
            raise ValueError("expected a track chunk")
        (size,) = struct.unpack_from(">I", data, pos + 4)
        start, end = pos + 8, pos + 8 + size
        if end > len(data):
            raise ValueError("track chunk runs past the end of the file")
        tick, p, events = 0, start, []
        while p < end:
            delta, p = _ReadVariableLength(data, p)
            tick += delta
            status = data[p]
            if status == 0xFF:
                length, q = _ReadVariableLength(data, p + 2)
                message = data[p:q + length]
            elif status & 0xF0 in (PROGRAM, 0xD0):
                message = data[p:p + 2]
            elif status & 0x80:
                message = data[p:p + 3]
            else:
                raise ValueError("running status is not written by this module")
            p += len(message)
            events.append((tick, bytes(message)))
        if p != end or not events or events[-1][1] != b"\xff\x2f\x00":
            raise ValueError("track does not end exactly with end-of-track")
        if any(m[:2] == b"\xff\x2f" for _, m in events[:-1]):
            raise ValueError("end-of-track before the end of the chunk")
        tracks.append(events)
        pos = end
    if pos != len(data):
        raise ValueError("bytes after the last track")
    return fmt, division, tracks
