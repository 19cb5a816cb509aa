#!/usr/bin/python3
"""Builds the score table's package from the build tree and checks it without
installing it: its files, lintian, the unit, the man page, and the packaged
server answering from an unpacked copy.

    scores_package_test.py SOURCE_DIR BUILD_DIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

source, build = sys.argv[1], sys.argv[2]
folder = tempfile.mkdtemp(prefix="vantorel-scores-deb-")
try:
    out = subprocess.run([f"{source}/packaging/scores/package-deb.sh", build, folder], check=True,
                         capture_output=True, text=True).stdout.strip()
    package = out.splitlines()[-1]
    listing = subprocess.run(["dpkg-deb", "-c", package], check=True, capture_output=True, text=True).stdout
    for path in ["./usr/bin/vantorel-scores -> ../libexec/vantorel-scores/vantorel-scores",
                 "./usr/libexec/vantorel-scores/vantorel-replay", "./lib/systemd/system/vantorel-scores.service",
                 "./usr/share/man/man1/vantorel-scores.1.gz", "./usr/share/doc/vantorel-scores/copyright"]:
        assert path in listing, f"{path} is not in the package:\n{listing}"
    if shutil.which("lintian"):
        lint = subprocess.run(["lintian", "--tag-display-limit", "0", package], capture_output=True, text=True)
        complaints = [line for line in lint.stdout.splitlines() if line[:2] in ("E:", "W:")]
        assert not complaints, "\n".join(complaints)

    root = os.path.join(folder, "root")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    unit = open(f"{root}/lib/systemd/system/vantorel-scores.service").read()
    for setting in ["DynamicUser=yes", "StateDirectory=vantorel-scores", "ProtectSystem=strict", "NoNewPrivileges=yes"]:
        assert setting in unit, f"the unit lacks {setting}"
    man = subprocess.run(f"zcat {root}/usr/share/man/man1/vantorel-scores.1.gz | groff -man -ww -z -Tutf8",
                         shell=True, capture_output=True, text=True)
    assert man.returncode == 0 and not man.stderr, man.stderr

    # The unpacked server finds its replay tool beside itself and makes its database.
    server = subprocess.Popen([f"{root}/usr/bin/vantorel-scores", "serve", "--listen", "127.0.0.1:0"],
                              cwd=folder, stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().split("listening on ")[1].strip()
        with urllib.request.urlopen(url + "api/top", timeout=10) as answer:
            assert json.load(answer) == []
        assert os.path.exists(os.path.join(folder, "scores.db"))
    finally:
        server.terminate()
        server.wait(timeout=20)
    print("ok:", os.path.basename(package))
finally:
    shutil.rmtree(folder, ignore_errors=True)
