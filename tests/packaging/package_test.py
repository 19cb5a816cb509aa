#!/usr/bin/python3
"""The Debian package, checked by lintian, installed on this machine, played
and removed.

Builds the package with tools/package-deb.sh, from the build the test runs
in when that was built with Debian's flags (--from-build), else in a build
tree of its own (kept between runs); has lintian check it (no error or warning, and none of the
tags that mean missing hardening or unstripped sections), installs it, starts the installed `vantorel` on a private Xvfb with a scratch
HOME, waits for its window, ends it the way the other window tests do
(SIGTERM, which the host turns into closing the window), finds "HiScores.dat"
in the player's folder, removes the package and checks that none of its files
is left. Needs root; skips otherwise, and leaves alone a vantorel package that
was installed before it started.

    package_test.py <source folder> --from-build <build folder>
    package_test.py <source folder> --build-dir <package build folder>
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

COMMAND = "/usr/games/vantorel"
LOCK_WAIT = ["-o", "DPkg::Lock::Timeout=600"]
# Folders that belong to the package alone; shared ones such as
# /usr/share/icons/hicolor/16x16/apps stay.
OWN_FOLDERS = ["/usr/libexec/vantorel", "/usr/share/games/vantorel", "/usr/share/doc/vantorel"]


def run(*args, timeout=300):
    done = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if done.returncode != 0:
        raise xs.Failure(f"{' '.join(args)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def installed():
    done = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status}", "vantorel"],
                          capture_output=True, text=True)
    return done.returncode == 0 and done.stdout.strip() not in ("", "not-installed")


def packaged_files(package):
    """Paths of the files (not folders) the package holds."""
    lines = run("dpkg-deb", "-c", package).splitlines()
    return [line.split()[-1].lstrip(".") for line in lines if not line.startswith("d")]


def check_lintian(package):
    """Fails on any error or warning, and on the quieter tags that say the
    program lacks Debian's hardening or keeps sections a strip should drop."""
    # With --fail-on none lintian fails only when it could not check.
    done = subprocess.run(["lintian", "--fail-on", "none", "--display-info", "--pedantic", package],
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise xs.Failure(f"lintian could not check the package:\n{done.stdout}{done.stderr}")
    tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    wrong = [line for line in tags
             if line[:2] in ("E:", "W:") or " hardening-" in line or " binary-has-unneeded-section " in line]
    if wrong:
        raise xs.Failure("lintian: " + "; ".join(wrong))
    print("lintian:", "; ".join(tags) if tags else "nothing to report")


def play(session, music_source):
    """Starts the installed command with a scratch HOME; returns the player's folder."""
    home = os.path.join(session.work, "home")
    os.makedirs(home)
    for name in ("XDG_DATA_HOME", "VANTOREL_HOME", "VANTOREL_SCALE", "VANTOREL_FULLSCREEN"):
        os.environ.pop(name, None)
    server = session.start_server()
    game = session.start_game(COMMAND, {"HOME": home, "SDL_AUDIODRIVER": "dummy"})
    game.find_window()
    code = game.stop()
    if code != 0:
        raise xs.Failure(f"exit code {code} after SIGTERM\n{game.output()}")
    server.stop()
    folder = os.path.join(home, ".local", "share", "vantorel")
    for name in ("HiScores.dat", "Music.mid"):
        if not os.path.isfile(os.path.join(folder, name)):
            raise xs.Failure(f"no {name} in the player's folder {folder}: {os.listdir(home)}")
    with open(os.path.join(folder, "Music.mid"), "rb") as mine, open(music_source, "rb") as shipped:
        if mine.read() != shipped.read():
            raise xs.Failure("the player's Music.mid is not the game's")
    return folder


def main():
    source, how, build = sys.argv[1:4]
    if os.geteuid() != 0:
        print("SKIP: needs root, to install and remove the package")
        return xs.SKIP
    if installed():
        print("SKIP: a vantorel package is installed on this machine already; the test leaves it alone")
        return xs.SKIP
    xs.require_tools()
    if shutil.which("lintian") is None:
        print("FAIL: lintian is missing (tools/install-deps.sh --test installs it)")
        return 1

    def checks(session):
        package = run(os.path.join(source, "tools", "package-deb.sh"), how, build,
                      "--output", session.work).strip().splitlines()[-1]
        check_lintian(package)
        files = packaged_files(package)
        # apt-get installs the local file with dpkg -i and brings in any
        # dependency that is missing, waiting for the package lock meanwhile.
        we_installed = True
        try:
            run("apt-get", *LOCK_WAIT, "install", "-y", "-qq", "--no-install-recommends", package)
            if not os.access(COMMAND, os.X_OK):
                raise xs.Failure(f"{COMMAND} is not installed")
            print("version:", run(COMMAND, "--version").strip())

            folder = play(session, "/usr/share/games/vantorel/Music.mid")
            print(f"played; the player's folder {folder} holds {sorted(os.listdir(folder))}")

            run("apt-get", *LOCK_WAIT, "remove", "-y", "-qq", "vantorel")
            we_installed = False
            if installed():
                raise xs.Failure("the package is still installed after removal")
            left = [path for path in files + OWN_FOLDERS if os.path.lexists(path)]
            if left:
                raise xs.Failure("left after removal: " + ", ".join(left))
            if not os.path.isfile(os.path.join(folder, "HiScores.dat")):
                raise xs.Failure("removing the package took the player's scores")
            print("PASS")
        finally:
            if we_installed and installed():
                subprocess.run(["apt-get", *LOCK_WAIT, "remove", "-y", "-qq", "vantorel"], capture_output=True,
                               env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))

    return xs.run_checks("vantorel-package-", checks, caught=(subprocess.TimeoutExpired,))


if __name__ == "__main__":
    sys.exit(main())
