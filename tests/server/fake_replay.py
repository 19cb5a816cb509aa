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
    try:
        zlib.decompress(data[pos:pos + size])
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
    return header, trailer


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "--verify":
        print("usage: fake_replay.py --verify FILE", file=sys.stderr)
        sys.exit(2)
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    log = os.environ.get("FAKE_REPLAY_LOG")
    if log:
        with open(log, "a") as f:
            f.write(hashlib.sha256(data).hexdigest() + "\n")
    header, trailer = read_demo(data)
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
    rounds = [{"score": r["score"], "lives": r["lives"], "baseFell": r["baseFell"]} for r in trailer["rounds"]]
    checks = trailer["checks"]
    print(json.dumps({"version": 1, "game": header["game"], "build": header["build"],
                      "startTick": header["startTick"], "frames": trailer["frames"], "rounds": rounds,
                      "table": trailer["table"], "checks": {"matched": checks, "total": checks}}))


if __name__ == "__main__":
    main()
