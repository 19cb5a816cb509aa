"""Demo files for the score table's tests, laid out as the replay tool writes
them: magic line, JSON header, body, JSON trailer, CRC-32 line."""
import json
import zlib

CHECK_EVERY = 30


def make_demo(rounds=(1200,), frames=900, seed=0, behaviour=None, build="headless"):
    """A well-formed demo. `seed` makes each one distinct; `behaviour` tells the
    stand-in replay tool how to misbehave (hang, crash, spin, flood, badjson, desync)."""
    header = {"game": "1.0.0", "build": build, "startTick": 1000 + seed, "table": [0, 0, 0, 0, 0]}
    if behaviour:
        header["behaviour"] = behaviour
    raw = bytes((seed * 7 + i) & 0xFF for i in range(64)) + seed.to_bytes(8, "little")
    body = zlib.compress(raw)
    trailer = {
        "frames": frames,
        "rounds": [{"score": s, "lives": 0, "baseFell": False} for s in rounds],
        "table": sorted(list(rounds) + [0] * 5, reverse=True)[:5],
        "checks": frames // 30 + 1,
    }
    data = b"VANTOREL DEMO 1\n" + json.dumps(header).encode() + b"\n"
    data += b"body %d %d\n" % (len(body), len(raw)) + body + b"\n"
    data += json.dumps(trailer).encode() + b"\n"
    return data + b"crc32 %08x\n" % zlib.crc32(data)


def _varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def _zigzag(value):
    return _varint((value << 1) ^ (value >> 63) if value >= 0 else ((-value) << 1) - 1)


def _clock(frames, step_ms):
    """The clock channel: one reading a frame, each `step_ms` after the last."""
    nibbles = []
    for i in range(frames):
        diff = 0 if i == 0 else step_ms
        if diff < 15:
            nibbles.append(diff)
        else:
            nibbles.append(15)
            nibbles.extend((diff >> shift) & 0xF for shift in range(28, -1, -4))
    if len(nibbles) % 2:
        nibbles.append(0)
    packed = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    return _varint(frames) + packed


def _checks(frames, variant):
    """A check every CHECK_EVERY frames and one at the last; `variant` tells one
    game's pixels from another's."""
    marks = list(range(CHECK_EVERY, frames, CHECK_EVERY)) + [frames]
    out = bytearray()
    previous = 0
    for frame in marks:
        pixels = (frame * 2654435761 + variant * 40503) & 0xFFFFFFFFFFFFFFFF
        out += _varint(frame - previous) + pixels.to_bytes(8, "little") + _zigzag(0) + _zigzag(3) + _zigzag(10)
        previous = frame
    return bytes(out), len(marks)


def make_session_demo(token, seed, rounds=(1200,), frames=60, step_ms=33, variant=0, game="1.0.0",
                      recorded="2026-12-16T06:00:00Z", build="linux", extra=None):
    """A demo in the replay tool's own layout, whose body demo_format reads:
    `frames` clock readings `step_ms` apart and the checks. `token` None makes
    a practice demo; `extra` adds header fields (the stand-in's `fakeSeed`)."""
    header = {"game": game, "build": build, "startTick": seed, "table": [0, 0, 0, 0, 0], "recorded": recorded,
              "language": "en"}
    if token is not None:
        header["session"] = token
    header.update(extra or {})
    check_bytes, count = _checks(frames, variant)
    channels = [_clock(frames, step_ms), b"", b"", b"", b"", b"", b"", check_bytes]
    body = b"".join(_varint(len(c)) + c for c in channels)
    trailer = {
        "frames": frames,
        "rounds": [{"score": s, "lives": 0, "baseFell": False} for s in rounds],
        "table": sorted([max(s, 0) for s in rounds] + [0] * 5, reverse=True)[:5],
        "checks": count,
    }
    data = b"VANTOREL DEMO 1\n" + json.dumps(header).encode() + b"\n"
    data += b"body %d %d\n" % (len(body), len(body)) + body + b"\n"
    data += json.dumps(trailer).encode() + b"\n"
    return data + b"crc32 %08x\n" % zlib.crc32(data)
