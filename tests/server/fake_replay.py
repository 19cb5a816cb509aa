#!/usr/bin/python3
"""Stands in for `vantorel-replay --verify FILE` in the score table's tests:
reads the demo as the real tool does, trusts its trailer (the real tool replays
the game instead), and misbehaves on request so the server's handling of hangs,
crashes and bad output can be tested. FAKE_REPLAY_LOG names a file that gets one
line per verification."""
import hashlib
import json
import os
import signal
import sys
import time
import zlib


def malformed(offset, reason):
    print(f"vantorel-replay: byte {offset}: {reason}", file=sys.stderr)
    sys.exit(2)


def read_demo(data):
    magic = b"VANTOREL DEMO "
    if not data.startswith(magic):
        malformed(0, "not a demo")
    pos = data.find(b"\n")
    if data[len(magic):pos] != b"1":
        malformed(len(magic), "unknown version")
    end = data.find(b"\n", pos + 1)
    try:
        header = json.loads(data[pos + 1:end])
    except ValueError:
        malformed(pos + 1, "bad header")
    pos = end + 1
    end = data.find(b"\n", pos)
    parts = data[pos:end].split(b" ")
    if len(parts) != 3 or parts[0] != b"body":
        malformed(pos, "no body line")
    size = int(parts[1])
    pos = end + 1
    body = data[pos:pos + size]
    if int(parts[2]) != size:
        try:
            body = zlib.decompress(body)
        except zlib.error:
            malformed(pos, "bad body")
    pos += size + 1
    end = data.find(b"\n", pos)
    try:
        trailer = json.loads(data[pos:end])
    except ValueError:
        malformed(pos, "bad trailer")
    crc_line = data[end + 1:]
    if crc_line != b"crc32 %08x\n" % zlib.crc32(data[:end + 1]):
        malformed(end + 1, "crc32 does not match")
    return header, trailer, body


def varint(data, pos):
    value, shift = 0, 0
    while True:
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, pos


def clock_steps(body):
    """The differences between the clock's readings, when the body is laid out
    as the real tool's (the clock is its first channel); else None."""
    try:
        length, pos = varint(body, 0)
        channel = body[pos:pos + length]
        count, at = varint(channel, 0)
        nibbles = [n for b in channel[at:] for n in (b >> 4, b & 0xF)]
        steps, i = [], 0
        while len(steps) < count:
            n = nibbles[i]
            i += 1
            if n == 15:
                n = 0
                for _ in range(8):
                    n = (n << 4) | nibbles[i]
                    i += 1
            steps.append(n)
        return steps[1:]
    except (IndexError, ValueError):
        return None


def pacing(body):
    """What the real tool's pacing rule says, in the small: a game whose frames
    come far slower than the game paces them was played in slow motion."""
    steps = clock_steps(body)
    if steps is None:
        return {"spanMs": 0, "awakeFrames": 0, "awakeMs": 0, "slowFrames": 0, "verdict": ""}
    ordered = sorted(steps) or [0]
    median = ordered[len(ordered) // 2]
    slow = sum(1 for s in steps if s > 100)
    verdict = f"played in slow motion: a frame every {median} ms" if median > 100 else ""
    return {"spanMs": sum(steps), "awakeFrames": len(steps), "awakeMs": sum(steps), "slowFrames": slow,
            "verdict": verdict}


def main():
    if sys.argv[1:] == ["--version"]:
        print("vantorel-replay 1.0.0")
        return
    # A test that must know how many runs are waiting holds every verification
    # while this file exists (a minute at most), so none leaves the queue.
    hold = os.environ.get("FAKE_REPLAY_HOLD")
    if hold:
        deadline = time.monotonic() + 60
        while os.path.exists(hold) and time.monotonic() < deadline:
            time.sleep(0.05)
    if len(sys.argv) != 3 or sys.argv[1] != "--verify":
        print("usage: fake_replay.py --verify FILE", file=sys.stderr)
        sys.exit(2)
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    log = os.environ.get("FAKE_REPLAY_LOG")
    if log:
        with open(log, "a") as f:
            f.write(hashlib.sha256(data).hexdigest() + "\n")
    header, trailer, body = read_demo(data)
    behaviour = header.get("behaviour")
    if behaviour == "hang":
        time.sleep(3600)
    if behaviour == "spin":
        while True:
            pass
    if behaviour == "crash":
        os.kill(os.getpid(), signal.SIGSEGV)
    if behaviour == "flood":
        sys.stdout.write("x" * (4 << 20))
        sys.exit(0)
    if behaviour == "badjson":
        print("{not json")
        sys.exit(0)
    if behaviour == "desync":
        print("vantorel-replay: out of sync at frame 120 (pixels)", file=sys.stderr)
        sys.exit(1)
    if behaviour == "slow":
        time.sleep(1.5)
    if behaviour == "files":
        # The working folder must be empty and the child's own.
        print(json.dumps({"cwd": os.listdir(".")}), file=sys.stderr)
        if os.listdir("."):
            sys.exit(3)
    rounds = []
    count = max(1, len(trailer["rounds"]))
    for i, r in enumerate(trailer["rounds"]):
        rounds.append({"score": r["score"], "lives": r["lives"], "baseFell": r["baseFell"],
                       "firstFrame": trailer["frames"] * i // count, "lastFrame": trailer["frames"] * (i + 1) // count,
                       "figures": {"reactionShortest": 9 + i, "reactionMedian": None, "keyChangesPerSecond": 2.5,
                                   "fireShare": 0.4, "livesLost": 3, "aliensMet": 20 + i}})
    checks = trailer["checks"]
    # The seed the game's start read: the header's start tick, unless a test
    # makes the "replay" read another.
    seed = header.get("fakeSeed", header["startTick"])
    print(json.dumps({"version": 1, "game": header["game"], "build": header["build"],
                      "startTick": header["startTick"], "session": header.get("session", ""), "seed": seed,
                      "pacing": pacing(body), "frames": trailer["frames"], "rounds": rounds,
                      "table": trailer["table"], "checks": {"matched": checks, "total": checks}}))


if __name__ == "__main__":
    main()
