#!/usr/bin/python3
"""The web game starts in Chromium under the Content-Security-Policy the score
table sends with /play/: its scripts load, its WebAssembly compiles and the
game opens its window (which takes the "Loading…" line away). Skipped when
there is no built page (tools/web.sh build) or no Chromium.

    page_csp_test.py SITE_DIR (VANTOREL_SCORES names the server program)"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import scoreslib

SITE = sys.argv.pop(1) if len(sys.argv) > 1 else "build-web"
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


class PageCspTest(unittest.TestCase):
    def test_the_game_starts_under_the_policy(self):
        with scoreslib.database("sqlite") as url, scoreslib.running(url, "--site", SITE) as server, \
                tempfile.TemporaryDirectory() as profile:
            status, headers, _ = server.request("GET", "/play/")
            self.assertEqual(status, 200)
            self.assertIn("wasm-unsafe-eval", headers["Content-Security-Policy"])
            done = subprocess.run(
                [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
                 "--virtual-time-budget=10000", "--dump-dom", server.url + "/play/"],
                capture_output=True, text=True, timeout=120)
            self.assertIn('id="screen"', done.stdout, done.stderr[-2000:])
            self.assertNotIn('id="loading"', done.stdout, "the game did not start under the policy")


if __name__ == "__main__":
    if not CHROMIUM or not os.path.exists(os.path.join(SITE, "index.html")):
        print(f"SKIP: needs Chromium and a built page in {SITE}")
        sys.exit(scoreslib.SKIP)
    unittest.main(verbosity=2)
