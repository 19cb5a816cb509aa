#!/usr/bin/python3
"""Seals a built page: writes its service worker with the build's id and the
SHA-256 of every file it serves, and a gzip copy beside each file that
compresses well, for servers that send such copies (nginx's gzip_static).

    /usr/bin/python3 tools/web-seal.py <page folder> <service worker template>

The id is a digest of all the files and the worker, so any change is a new build.
"""
import gzip
import hashlib
import json
import os
import sys

# Sent compressed where the server allows; the music and the pictures hardly shrink.
COMPRESSED = (".wasm", ".js", ".html", ".mid", ".webmanifest", ".txt", ".ico")


# Beside the page but not part of it: the replay tool for node (tools/web.sh replay).
NOT_THE_PAGE = {"replay"}


def page_files(folder):
    for base, folders, files in os.walk(folder):
        if base == folder:
            folders[:] = [name for name in folders if name not in NOT_THE_PAGE]
        folders.sort()
        for name in sorted(files):
            path = os.path.relpath(os.path.join(base, name), folder).replace(os.sep, "/")
            if path != "sw.js" and not path.endswith(".gz"):
                yield path


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[3].strip())
    folder, template = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        worker = f.read()
    files = {}
    for path in page_files(folder):
        with open(os.path.join(folder, path), "rb") as f:
            data = f.read()
        files[path] = hashlib.sha256(data).hexdigest()
        packed = os.path.join(folder, path + ".gz")
        if path.endswith(COMPRESSED):
            with open(packed, "wb") as f:
                f.write(gzip.compress(data, 9, mtime=0))
        elif os.path.exists(packed):
            os.remove(packed)
    build_id = hashlib.sha256(json.dumps(files, sort_keys=True).encode() + worker.encode()).hexdigest()[:16]
    build = json.dumps({"id": build_id, "files": files}, indent=2, sort_keys=True)
    if "'@BUILD@'" not in worker:
        raise SystemExit(f"{template}: no '@BUILD@' to fill in")
    with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker.replace("'@BUILD@'", build))
    print(f"build {build_id}: {len(files)} files")


if __name__ == "__main__":
    main()
