#!/usr/bin/python3
"""`cmake --install` into a scratch prefix, and the installed `vantorel` command.

Checks that every file lands in its standard place, that the desktop entry and
the AppStream metainfo pass their validators, then swaps the program for a
stand-in that reports its folder and environment, and runs the launcher through
a table of options and player's folders.

    install_test.py <build folder> <version>
"""
import os
import subprocess
import sys
import tempfile

APP_ID = "org.vantorel.Vantorel"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
STAND_IN = """#!/bin/sh
echo "ran in $(pwd)"
echo "scale=${VANTOREL_SCALE-unset} fullscreen=${VANTOREL_FULLSCREEN-unset} arguments=$#"
echo "integer=${VANTOREL_INTEGER-unset}"
"""
MY_MUSIC = b"the player's own music"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def install(build, prefix):
    done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
    check(done.returncode == 0, f"cmake --install failed: {done.stderr.strip()}")


def check_tree(prefix, version):
    share = os.path.join(prefix, "share")
    expected = ["games/vantorel", "libexec/vantorel/vantorel", "share/games/vantorel/Music.mid",
                f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
                "share/man/man6/vantorel.6", "share/doc/vantorel/LICENSE", "share/doc/vantorel/NOTICES"]
    expected += [f"share/icons/hicolor/{n}x{n}/apps/vantorel.png" for n in ICON_SIZES]
    missing = [path for path in expected if not os.path.isfile(os.path.join(prefix, path))]
    check(not missing, "not installed: " + ", ".join(missing))
    for path in ("games/vantorel", "libexec/vantorel/vantorel"):
        check(os.access(os.path.join(prefix, path), os.X_OK), f"{path} is not executable")

    for n in ICON_SIZES:
        with open(os.path.join(share, f"icons/hicolor/{n}x{n}/apps/vantorel.png"), "rb") as f:
            head = f.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[16:24] == n.to_bytes(4, "big") * 2,
              f"the {n}x{n} icon is not a {n} x {n} PNG")

    desktop = os.path.join(share, "applications", f"{APP_ID}.desktop")
    with open(desktop) as f:
        entry = f.read()
    check(f"Exec={os.path.join(prefix, 'games', 'vantorel')}\n" in entry,
          "the desktop entry does not start the installed command")
    for command in (["desktop-file-validate", desktop],
                    ["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml")]):
        done = subprocess.run(command, capture_output=True, text=True)
        check(done.returncode == 0, f"{command[0]} rejects it:\n{done.stdout}{done.stderr}")
        check(not done.stdout.strip() or "Validation was successful" in done.stdout,
              f"{command[0]} warns:\n{done.stdout}")

    for path in (f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man6/vantorel.6"):
        with open(os.path.join(prefix, path)) as f:
            check(version in f.read(), f"{path} does not name version {version}")


# Name, arguments, environment (None removes a variable; "{tmp}" is the
# case's scratch folder), exit code, what stdout holds, the folder the game
# must run in ("" when it must not run), and the forwarded scale and fullscreen.
BASE_ENV = {"HOME": "{tmp}/home", "XDG_DATA_HOME": None, "VANTOREL_HOME": None,
            "VANTOREL_SCALE": None, "VANTOREL_FULLSCREEN": None, "VANTOREL_INTEGER": None}
CASES = [
    ("help", ["--help"], {}, 0, "Usage: vantorel", "", None),
    ("short help", ["-h"], {}, 0, "--scale N", "", None),
    ("version", ["--version"], {}, 0, "vantorel {version}\n", "", None),
    ("unknown option", ["--bogus"], {}, 2, "", "", None),
    ("unknown short option", ["-x"], {}, 2, "", "", None),
    ("stray argument", ["extra"], {}, 2, "", "", None),
    ("scale of zero", ["--scale", "0"], {}, 2, "", "", None),
    ("negative scale", ["--scale", "-2"], {}, 2, "", "", None),
    ("fractional scale", ["--scale", "1.5"], {}, 2, "", "", None),
    ("scale in words", ["--scale=two"], {}, 2, "", "", None),
    ("empty scale", ["--scale="], {}, 2, "", "", None),
    ("scale missing its number", ["--scale"], {}, 2, "", "", None),
    ("huge scale", ["--scale", "99999999999999999999"], {}, 2, "", "", None),
    ("default folder", [], {}, 0, "", "{tmp}/home/.local/share/vantorel", ("unset", "unset")),
    ("XDG_DATA_HOME", [], {"XDG_DATA_HOME": "{tmp}/data"}, 0, "", "{tmp}/data/vantorel", None),
    ("relative XDG_DATA_HOME ignored", [], {"XDG_DATA_HOME": "data"}, 0, "",
     "{tmp}/home/.local/share/vantorel", None),
    ("VANTOREL_HOME first", [], {"VANTOREL_HOME": "{tmp}/mine", "XDG_DATA_HOME": "{tmp}/data"}, 0, "",
     "{tmp}/mine", None),
    ("scale and fullscreen", ["--scale", "3", "--fullscreen"], {}, 0, "", "{tmp}/home/.local/share/vantorel",
     ("3", "1")),
    ("whole factors only", ["--integer"], {}, 0, "integer=1", "{tmp}/home/.local/share/vantorel", None),
    ("scale with =", ["--scale=2"], {}, 0, "", "{tmp}/home/.local/share/vantorel", ("2", "unset")),
    ("last scale wins", ["--scale", "2", "--scale", "4"], {}, 0, "", "{tmp}/home/.local/share/vantorel",
     ("4", "unset")),
]


def run_case(launcher, music, version, case):
    name, args, env_changes, code, stdout_has, folder, forwarded = case
    with tempfile.TemporaryDirectory(prefix="vantorel-launcher-") as tmp:
        env = dict(os.environ)
        for key, value in {**BASE_ENV, **env_changes}.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value.format(tmp=tmp)
        done = subprocess.run([launcher, *args], env=env, cwd=tmp, capture_output=True, text=True, timeout=30)
        where = f"{name} ({' '.join(args) or 'no options'})"
        check(done.returncode == code, f"{where}: exit code {done.returncode}, expected {code}; {done.stderr}")
        check(stdout_has.format(version=version) in done.stdout, f"{where}: stdout lacks {stdout_has!r}")
        if code == 2:
            lines = done.stderr.splitlines()
            check(len(lines) == 1 and lines[0].startswith("vantorel: "),
                  f"{where}: expected a one-line error, got {done.stderr!r}")
        if not folder:
            check("ran in" not in done.stdout, f"{where}: the game was started")
            return
        folder = folder.format(tmp=tmp)
        check(f"ran in {folder}\n" in done.stdout, f"{where}: expected the game to run in {folder}: {done.stdout}")
        with open(os.path.join(folder, "Music.mid"), "rb") as mine, open(music, "rb") as installed:
            check(mine.read() == installed.read(), f"{where}: Music.mid was not put in the folder")
        if forwarded:
            check(f"scale={forwarded[0]} fullscreen={forwarded[1]} arguments=0" in done.stdout,
                  f"{where}: expected scale={forwarded[0]} fullscreen={forwarded[1]}: {done.stdout}")


def check_music_kept(launcher):
    """A player's own Music.mid, even a dangling link, is never replaced."""
    with tempfile.TemporaryDirectory(prefix="vantorel-launcher-") as tmp:
        os.makedirs(os.path.join(tmp, "own"))
        with open(os.path.join(tmp, "own", "Music.mid"), "wb") as f:
            f.write(MY_MUSIC)
        os.makedirs(os.path.join(tmp, "linked"))
        os.symlink(os.path.join(tmp, "nowhere.mid"), os.path.join(tmp, "linked", "Music.mid"))
        for folder in ("own", "linked"):
            env = dict(os.environ, VANTOREL_HOME=os.path.join(tmp, folder))
            done = subprocess.run([launcher], env=env, capture_output=True, text=True, timeout=30)
            check(done.returncode == 0, f"Music.mid kept ({folder}): exit code {done.returncode}; {done.stderr}")
        with open(os.path.join(tmp, "own", "Music.mid"), "rb") as f:
            check(f.read() == MY_MUSIC, "the player's own Music.mid was overwritten")
        check(not os.path.exists(os.path.join(tmp, "nowhere.mid")), "Music.mid was written through a link")


def main():
    build, version = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory(prefix="vantorel-install-") as prefix:
        try:
            install(build, prefix)
            check_tree(prefix, version)
        except Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        program = os.path.join(prefix, "libexec", "vantorel", "vantorel")
        with open(program, "w") as f:
            f.write(STAND_IN)
        launcher = os.path.join(prefix, "games", "vantorel")
        music = os.path.join(prefix, "share", "games", "vantorel", "Music.mid")
        for case in CASES:
            try:
                run_case(launcher, music, version, case)
            except Failure as failure:
                failures.append(str(failure))
        try:
            check_music_kept(launcher)
        except Failure as failure:
            failures.append(str(failure))
    for failure in failures:
        print(f"FAIL: {failure}")
    print("PASS" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
