#!/usr/bin/python3
"""The score table's figures, measured side by side in one run:

    bench/server_bench.py SCORES REPLAY

SCORES is vantorel-scores, REPLAY the vantorel-replay it verifies with. With a
replay tool that records demos (--record), the verification figures are of
three-minute games played by the soak's random keys; with the stand-in of the
tests (fake_replay.py) they are the server's own cost around a child that does
almost nothing, and are marked so.

Prints: wrk on /api/top and on the table page with 64 connections (requests a
second, p99); submission to verdict on an idle server; verifications a second
for each core."""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "server"))
import scoreslib  # noqa: E402
from demos import make_demo  # noqa: E402

THREE_MINUTES = 3 * 60 * 30


def record_demos(replay, count, folder):
    """Three-minute demos from the real tool, or None when it cannot record."""
    demos = []
    for seed in range(count):
        path = os.path.join(folder, f"{seed}.vdemo")
        done = subprocess.run([replay, "--soak", str(seed + 1), "--start-tick", str(1000 + seed), "--frames",
                               str(THREE_MINUTES), "--record", path], capture_output=True, cwd=folder)
        if done.returncode != 0 or not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            demos.append(f.read())
    return demos


def wrk(url):
    out = subprocess.run(["wrk", "-t2", "-c64", "-d10s", "--latency", url], capture_output=True, text=True,
                         check=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    return rate, float(p99.group(1)) * scale


def main():
    os.environ["VANTOREL_SCORES"] = sys.argv[1]
    replay = os.path.abspath(sys.argv[2])
    cores = os.cpu_count()
    folder = tempfile.mkdtemp(prefix="vantorel-scores-bench-")
    try:
        # Three for the latency, then a batch of several per core for the throughput.
        demos = record_demos(replay, 4 * cores + 3, folder)
        stand_in = demos is None
        if stand_in:
            demos = [make_demo(seed=i, rounds=(i * 10,), frames=THREE_MINUTES) for i in range(20 * cores + 3)]
        what = "stand-in replay (server overhead only)" if stand_in else "three-minute games"
        print(f"== {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {cores} cores, "
              f"load {open('/proc/loadavg').read().split()[0]}, verifying {what}")
        with scoreslib.running(f"sqlite:{folder}/scores.db", "--rate", "1000000", "--queue", "100000",
                               replay=replay) as server:
            # Submission to verdict, one at a time on an idle server.
            latencies = []
            for demo in demos[:3]:
                start = time.monotonic()
                server.verdict(server.submit(demo)[2]["id"], timeout=120)
                latencies.append(time.monotonic() - start)
            print(f"submission to verdict: {min(latencies) * 1000:.0f} ms best, {max(latencies) * 1000:.0f} ms worst")

            # Throughput: a batch queued at once, drained by one worker per core.
            batch = demos[3:]
            start = time.monotonic()
            ids = [server.submit(demo)[2]["id"] for demo in batch]
            for run_id in ids:
                server.verdict(run_id, timeout=600)
            elapsed = time.monotonic() - start
            print(f"verifications: {len(batch) / elapsed:.2f} a second, {len(batch) / elapsed / cores:.2f} per core")

            # The table lists sessions' rounds; these demos have none, so its
            # 100 rows are written straight to the database, one per verified run.
            with sqlite3.connect(f"{folder}/scores.db") as db:
                db.execute("INSERT INTO entries (run_id, session, round_no, name, score, state, listed_ms) "
                           "SELECT id, 'bench' || id, 1, name, score, 0, finished_ms FROM runs WHERE status = 2 "
                           "ORDER BY id LIMIT 100")
            time.sleep(1.5)
            for path in ["/api/top?limit=10", "/api/top?limit=100", "/"]:
                rate, p99 = wrk(server.url + path)
                print(f"wrk {path}: {rate:.0f} requests a second, p99 {p99:.1f} ms")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
