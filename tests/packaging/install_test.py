#!/usr/bin/python3
"""`cmake --install` into a scratch prefix, and the installed `vantorel` command.

Checks that every file lands in its standard place, that the desktop entry and
the AppStream metainfo pass their validators, then swaps the program for a
stand-in that reports its folder and environment, and runs the launcher through
a table of options and player's folders, then through odd folders and
arguments, a full disk (a small tmpfs, where one can be mounted) and a cut
Music.mid.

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
echo "language=${VANTOREL_LANGUAGE-unset}"
echo "play=${VANTOREL_PLAY-unset} speed=${VANTOREL_SPEED-unset}"
echo "settings=${VANTOREL_SETTINGS-unset}"
"""
# A file that is there, for --play (the launcher only checks that it is a file).
PLAYABLE = os.path.abspath(__file__)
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
            "VANTOREL_SCALE": None, "VANTOREL_FULLSCREEN": None, "VANTOREL_INTEGER": None,
            "VANTOREL_LANGUAGE": None, "VANTOREL_SPEED": None, "VANTOREL_SETTINGS": None}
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
    ("scale of 17", ["--scale", "17"], {}, 2, "", "", None),
    ("unknown language", ["--language", "de"], {}, 2, "", "", None),
    ("language in capitals", ["--language=EN"], {}, 2, "", "", None),
    ("empty language", ["--language="], {}, 2, "", "", None),
    ("language missing its value", ["--language"], {}, 2, "", "", None),
    ("speed of 3", ["--play", PLAYABLE, "--speed", "3"], {}, 2, "", "", None),
    ("speed of 16", ["--play", PLAYABLE, "--speed=16"], {}, 2, "", "", None),
    ("speed missing its value", ["--play", PLAYABLE, "--speed"], {}, 2, "", "", None),
    ("speed without a replay", ["--speed", "2"], {}, 2, "", "", None),
    ("speed with a recording", ["--record", "x.vdemo", "--speed", "2"], {}, 2, "", "", None),
    ("default folder", [], {}, 0, "", "{tmp}/home/.local/share/vantorel", ("unset", "unset")),
    ("XDG_DATA_HOME", [], {"XDG_DATA_HOME": "{tmp}/data"}, 0, "", "{tmp}/data/vantorel", None),
    ("relative XDG_DATA_HOME ignored", [], {"XDG_DATA_HOME": "data"}, 0, "",
     "{tmp}/home/.local/share/vantorel", None),
    ("VANTOREL_HOME first", [], {"VANTOREL_HOME": "{tmp}/mine", "XDG_DATA_HOME": "{tmp}/data"}, 0, "",
     "{tmp}/mine", None),
    ("scale and fullscreen", ["--scale", "3", "--fullscreen"], {}, 0, "", "{tmp}/home/.local/share/vantorel",
     ("3", "1")),
    ("whole factors only", ["--integer"], {}, 0, "integer=1", "{tmp}/home/.local/share/vantorel", None),
    ("no language: the game's own", [], {}, 0, "language=unset", "{tmp}/home/.local/share/vantorel", None),
    ("English", ["--language", "en"], {}, 0, "language=en", "{tmp}/home/.local/share/vantorel", None),
    ("Persian with =", ["--language=fa"], {}, 0, "language=fa", "{tmp}/home/.local/share/vantorel", None),
    ("last language wins", ["--language", "en", "--language", "fa"], {}, 0, "language=fa",
     "{tmp}/home/.local/share/vantorel", None),
    ("replay at its own speed", ["--play", PLAYABLE], {}, 0, f"play={PLAYABLE} speed=unset",
     "{tmp}/home/.local/share/vantorel", None),
    ("replay at 8 times its speed", ["--speed=8", "--play", PLAYABLE], {}, 0, f"play={PLAYABLE} speed=8",
     "{tmp}/home/.local/share/vantorel", None),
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
        check(f"settings={folder}/settings\n" in done.stdout, f"{where}: the settings file is not in {folder}")
        with open(os.path.join(folder, "Music.mid"), "rb") as mine, open(music, "rb") as installed:
            check(mine.read() == installed.read(), f"{where}: Music.mid was not put in the folder")
        if forwarded:
            check(f"scale={forwarded[0]} fullscreen={forwarded[1]} arguments=0" in done.stdout,
                  f"{where}: expected scale={forwarded[0]} fullscreen={forwarded[1]}: {done.stdout}")


# Odd folders and arguments. Name, arguments, environment (as above, "{tmp}"
# also the starting folder), what to make first (paths under {tmp}: a folder
# ends in "/", "->" makes a link, anything else a file), exit code, the one
# line on stderr ("" for none), and the folder the game must run in ("" when
# it must not run).
ODD_CASES = [
    ("relative VANTOREL_HOME with CDPATH", [], {"VANTOREL_HOME": "mine", "CDPATH": "{tmp}/elsewhere"},
     ["elsewhere/mine/"], 0, "", "{tmp}/mine"),
    ("VANTOREL_HOME=- with OLDPWD", [], {"VANTOREL_HOME": "-", "OLDPWD": "{tmp}/old"}, ["old/"], 0, "",
     "{tmp}/-"),
    ("VANTOREL_HOME=- without OLDPWD", [], {"VANTOREL_HOME": "-", "OLDPWD": None}, [], 0, "", "{tmp}/-"),
    ("relative VANTOREL_HOME two deep", [], {"VANTOREL_HOME": "a/b"}, [], 0, "", "{tmp}/a/b"),
    ("a newline in the folder's name", [], {"VANTOREL_HOME": "{tmp}/two\nlines"}, [], 0, "", "{tmp}/two\nlines"),
    ("a dangling link", [], {"VANTOREL_HOME": "{tmp}/link"}, ["link->nowhere"], 1,
     "vantorel: cannot use the folder '{tmp}/link': it is a link to nothing", ""),
    ("a file instead of a folder", [], {"VANTOREL_HOME": "{tmp}/file"}, ["file"], 1,
     "vantorel: cannot use the folder '{tmp}/file': it is not a folder", ""),
    ("a file on the way", [], {"VANTOREL_HOME": "{tmp}/file/sub"}, ["file"], 1,
     "vantorel: cannot make the folder '{tmp}/file/sub': Not a directory", ""),
    ("a file with a newline and an escape code in its name", [], {"VANTOREL_HOME": "{tmp}/x\n\x1b[2Jy"},
     ["x\n\x1b[2Jy"], 1, "vantorel: cannot use the folder '{tmp}/x\\x0a\\x1b[2Jy': it is not a folder", ""),
    ("a newline in the scale", ["--scale", "2\n3"], {}, [], 2,
     "vantorel: --scale takes a whole number from 1 to 16, not '2\\x0a3' (try 'vantorel --help')", ""),
    ("a newline in an option", ["--bo\ngus"], {}, [], 2,
     "vantorel: unknown option '--bo\\x0agus' (try 'vantorel --help')", ""),
    ("control codes in an argument", ["extra\x1b[2J'\\"], {}, [], 2,
     "vantorel: unexpected argument 'extra\\x1b[2J\\'\\\\' (try 'vantorel --help')", ""),
    ("a language the game lacks", ["--language", "english"], {}, [], 2,
     "vantorel: --language takes fa or en, not 'english' (try 'vantorel --help')", ""),
    ("a speed the replay lacks", ["--speed", "3"], {}, [], 2,
     "vantorel: --speed takes 1, 2, 4 or 8, not '3' (try 'vantorel --help')", ""),
    ("a scale above the game's range", ["--scale", "17"], {}, [], 2,
     "vantorel: --scale takes a whole number from 1 to 16, not '17' (try 'vantorel --help')", ""),
    ("the largest scale", ["--scale", "16"], {}, [], 0, "", "{tmp}/home/.local/share/vantorel"),
]


def make_paths(tmp, paths):
    for path in paths:
        if "->" in path:
            link, target = path.split("->")
            os.symlink(os.path.join(tmp, target), os.path.join(tmp, link))
        elif path.endswith("/"):
            os.makedirs(os.path.join(tmp, path))
        else:
            with open(os.path.join(tmp, path), "w") as f:
                f.write("not a folder")


def launch(launcher, tmp, args=(), env_changes=None):
    env = dict(os.environ)
    for key, value in {**BASE_ENV, **(env_changes or {})}.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value.format(tmp=tmp)
    return subprocess.run([launcher, *args], env=env, cwd=tmp, capture_output=True, text=True, timeout=30)


def run_odd_case(launcher, music, case):
    name, args, env_changes, paths, code, line, folder = case
    with tempfile.TemporaryDirectory(prefix="vantorel-launcher-") as tmp:
        make_paths(tmp, paths)
        before = sorted(os.listdir(tmp))
        done = launch(launcher, tmp, args, env_changes)
        check(done.returncode == code, f"{name}: exit code {done.returncode}, expected {code}; {done.stderr!r}")
        expected = line.format(tmp=tmp) + "\n" if line else ""
        check(done.stderr == expected, f"{name}: stderr {done.stderr!r}, expected {expected!r}")
        if not folder:
            check(done.stdout == "", f"{name}: the game was started or something printed: {done.stdout!r}")
            check(sorted(os.listdir(tmp)) == before, f"{name}: the launcher made something: {os.listdir(tmp)}")
            return
        folder = folder.format(tmp=tmp)
        # Only the game prints: cd must not have looked a name up and echoed it.
        check(done.stdout.startswith(f"ran in {folder}\n"), f"{name}: expected to run in {folder!r}: {done.stdout!r}")
        with open(os.path.join(folder, "Music.mid"), "rb") as mine, open(music, "rb") as installed:
            check(mine.read() == installed.read(), f"{name}: Music.mid was not put in the folder")
        for path in paths:
            if path.endswith("/"):
                check(not os.listdir(os.path.join(tmp, path)), f"{name}: something was written into {path}")


def check_full_disk(launcher, music):
    """A disk too full for Music.mid: one line, no file left, and the next start after room is made puts it there."""
    with tempfile.TemporaryDirectory(prefix="vantorel-launcher-") as tmp:
        disk = os.path.join(tmp, "disk")
        os.makedirs(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk], capture_output=True,
                                 text=True)
        if mounted.returncode != 0:
            print(f"SKIP full disk: cannot mount a small tmpfs here ({mounted.stderr.strip() or 'not root'})")
            return
        try:
            filler = os.path.join(disk, "filler")
            with open(filler, "wb") as f:
                f.write(b"\0" * 56 * 1024)
            env = {"VANTOREL_HOME": disk + "/vantorel"}
            done = launch(launcher, tmp, (), env)
            expected = (f"vantorel: could not put Music.mid into '{disk}/vantorel': No space left on device; "
                        "playing without music\n")
            check(done.returncode == 0 and done.stderr == expected,
                  f"full disk: exit code {done.returncode}, stderr {done.stderr!r}, expected {expected!r}")
            check(done.stdout.startswith(f"ran in {disk}/vantorel\n"),
                  f"full disk: the game did not run: {done.stdout!r}")
            left = os.listdir(os.path.join(disk, "vantorel"))
            check(not left, f"full disk: the launcher left {left}")

            os.remove(filler)
            done = launch(launcher, tmp, (), env)
            check(done.returncode == 0 and not done.stderr, f"full disk, room made: {done.stderr!r}")
            with open(os.path.join(disk, "vantorel", "Music.mid"), "rb") as mine, open(music, "rb") as installed:
                check(mine.read() == installed.read(), "full disk, room made: Music.mid is not whole")
        finally:
            subprocess.run(["umount", disk], check=False)


def check_cut_music_replaced(launcher, music):
    """A Music.mid cut short by a full disk before is replaced by the whole one."""
    with tempfile.TemporaryDirectory(prefix="vantorel-launcher-") as tmp:
        with open(music, "rb") as f:
            whole = f.read()
        for size in (0, 100):
            os.makedirs(os.path.join(tmp, "mine"), exist_ok=True)
            with open(os.path.join(tmp, "mine", "Music.mid"), "wb") as f:
                f.write(whole[:size])
            done = launch(launcher, tmp, (), {"VANTOREL_HOME": "{tmp}/mine"})
            check(done.returncode == 0 and not done.stderr, f"cut Music.mid: {done.stderr!r}")
            with open(os.path.join(tmp, "mine", "Music.mid"), "rb") as f:
                check(f.read() == whole, f"a Music.mid cut at {size} bytes was not replaced")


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
        for case in ODD_CASES:
            try:
                run_odd_case(launcher, music, case)
            except Failure as failure:
                failures.append(str(failure))
        for check_one in (lambda: check_music_kept(launcher), lambda: check_full_disk(launcher, music),
                          lambda: check_cut_music_replaced(launcher, music)):
            try:
                check_one()
            except Failure as failure:
                failures.append(str(failure))
    for failure in failures:
        print(f"FAIL: {failure}")
    print("PASS" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
