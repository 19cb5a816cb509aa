"""Demo files for the score table's tests, laid out as the replay tool writes
them: magic line, JSON header, zlib body, JSON trailer, CRC-32 line."""
import json
import zlib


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
