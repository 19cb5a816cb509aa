"""Running a Windows program under Wine in a fresh prefix of its own.

The prefix lives in the test's temporary folder, so runs side by side never
share a Wine server; Mono and Gecko are turned off so nothing asks to install
them, and Wine's own messages are silenced.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE
LOADERS = "/usr/lib/wine"  # where Debian keeps the 32- and 64-bit loaders


class Failure(Exception):
    pass


def is_64_bit(program):
    with open(program, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<H", data, pe + 24)[0] == 0x20B


def loader(program):
    """The command that starts `program`, or exits with SKIP when Wine cannot.

    Debian's `wine` starts the 32-bit loader first; on a kernel that refuses
    32-bit programs it cannot run at all, so a 64-bit program is handed to the
    64-bit loader directly."""
    wine = shutil.which("wine")
    if wine is None:
        print("SKIP: wine is not installed (Debian packages wine, wine32:i386)")
        sys.exit(SKIP)
    if is_64_bit(program):
        direct = os.path.join(LOADERS, "wine64")
        return [direct if os.access(direct, os.X_OK) else shutil.which("wine64") or wine]
    probe = subprocess.run([wine, "--version"], capture_output=True, text=True)
    if probe.returncode != 0:
        print("SKIP: wine is installed but cannot start here: this machine's kernel does not run 32-bit "
              f"programs ({probe.stderr.strip().splitlines()[-1] if probe.stderr.strip() else 'no reason given'}); "
              "tools/test.sh then plays the 64-bit build of the same sources under Wine")
        sys.exit(SKIP)
    return [wine]


class Prefix:
    """A fresh Wine prefix in `folder`, made ready before the program starts
    so that its first start (several seconds) is not taken for a hang.

    A program's first window needs Wine's desktop process (explorer), which
    the first window of the prefix starts; Wine waits only 10 s for it, after
    which the window gets no display driver ("no driver could be loaded") and
    the program cannot make its window. The desktop also ends with the last
    program of the prefix. So a console program is kept running in the prefix
    from its set-up to its end: it starts the desktop before the program under
    test, and keeps it up, also for a second start.

    Whatever the prefix starts may inherit a program's output and outlive it
    (the desktop does), so output goes to files, never to pipes whose end
    would not come."""

    def __init__(self, program, folder, display):
        self.command = loader(program)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree=d;mshtml=d", DISPLAY=display)
        for name in ("WAYLAND_DISPLAY", "WINEARCH"):
            self.env.pop(name, None)
        done = subprocess.run(self.command + ["wineboot", "-i"], env=self.env, capture_output=True, timeout=240)
        if done.returncode != 0:
            raise Failure(f"wineboot failed: {done.stderr.decode(errors='replace').strip()[-500:]}")
        # cmd.exe waits for commands on its open standard input until stop().
        self.folder = folder
        self.keeper = subprocess.Popen(self.command + ["cmd.exe"], cwd=folder, env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while not self.desktop_started():
            if time.monotonic() > deadline or self.keeper.poll() is not None:
                raise Failure("Wine's desktop process did not start in the prefix")
            time.sleep(0.2)

    def desktop_started(self):
        """Whether this prefix's desktop process (explorer.exe /desktop) runs."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if b"explorer.exe" not in f.read():
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if b"WINEPREFIX=" + self.env["WINEPREFIX"].encode() + b"\0" in f.read():
                        return True
            except OSError:
                continue
        return False

    def start(self, program, workdir, stdout, stderr):
        return subprocess.Popen(self.command + [program], cwd=workdir, env=self.env, stdout=stdout, stderr=stderr)

    def run(self, args, workdir, timeout):
        """Runs a program to its end; returns its exit code, stdout and stderr
        as a CompletedProcess."""
        with tempfile.TemporaryFile(dir=self.folder) as out, tempfile.TemporaryFile(dir=self.folder) as err:
            process = subprocess.Popen(self.command + args, cwd=workdir, env=self.env, stdout=out, stderr=err)
            try:
                code = process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, code, out.read(), err.read())

    def stop(self):
        """Ends this prefix's Wine server, and with it anything still running in it."""
        server = os.path.join(LOADERS, "wineserver64" if "wine64" in self.command[0] else "wineserver")
        if not os.access(server, os.X_OK):
            server = shutil.which("wineserver") or server
        subprocess.run([server, "-k"], env=self.env, capture_output=True, timeout=30)
        try:
            self.keeper.stdin.close()
            self.keeper.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.keeper.kill()
            self.keeper.wait()
