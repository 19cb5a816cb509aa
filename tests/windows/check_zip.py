#!/usr/bin/python3
"""Checks the players' zip that packaging/windows/make-zip.sh makes of Vantorel.exe.

It unpacks into one folder, Vantorel-<version>, holding the program, its
music, README.txt, and the licence together with the notices it points to;
the texts have CRLF line ends and say what the tree's own files say.

    check_zip.py <Vantorel.exe> <version> <source folder> <scratch folder>
"""
import os
import subprocess
import sys
import zipfile

# Where each file in the folder comes from, below the source folder; None for
# the program itself.
CONTENTS = {
    "Vantorel.exe": None,
    "Music.mid": "resources/Music.mid",
    "README.txt": "packaging/windows/README.txt",
    "LICENSE.txt": "LICENSE",
    "NOTICES.txt": "NOTICES",
}


class Failure(Exception):
    pass


def crlf(text):
    return b"".join(line.rstrip(b"\n") + b"\r\n" for line in text.splitlines(keepends=True))


def check(program, version, source, scratch):
    os.makedirs(scratch, exist_ok=True)
    path = os.path.join(scratch, f"Vantorel-{version}-test.zip")
    done = subprocess.run([os.path.join(source, "packaging", "windows", "make-zip.sh"), program, version, path],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise Failure(f"make-zip.sh failed: {done.stderr.strip()}")
    folder = f"Vantorel-{version}"
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        tops = sorted({name.split("/")[0] for name in names})
        if tops != [folder]:
            raise Failure(f"the zip's top entries are {tops}, not the one folder {folder}")
        files = sorted(name[len(folder) + 1:] for name in names if not name.endswith("/"))
        if files != sorted(CONTENTS):
            raise Failure(f"the folder holds {files}, not {sorted(CONTENTS)}")
        problems = []
        for name, origin in CONTENTS.items():
            with open(program if origin is None else os.path.join(source, origin), "rb") as f:
                wanted = f.read()
            if name.endswith(".txt"):
                wanted = crlf(wanted)
            if archive.read(f"{folder}/{name}") != wanted:
                problems.append(f"{name} is not {origin or program}" + (" with CRLF" if name.endswith(".txt") else ""))
        if problems:
            raise Failure("; ".join(problems))
    print(f"{os.path.basename(path)}: {folder}/ holding {', '.join(files)}")


def main():
    try:
        check(*sys.argv[1:5])
    except (Failure, OSError, zipfile.BadZipFile, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
