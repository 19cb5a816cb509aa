"""A private X server and the game in it, for the tests that need a real window.

Xvfb runs without a window manager, so a window's position is its client
area's origin. Keys are sent to the game's window with xdotool; screenshots
are read back with ImageMagick's import.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE
SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
# Where a round puts the ship, and where the title screen shows its panel.
SHIP_AT = (460, 625)
PANEL_AT = (182, 60)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def require_tools():
    """Skips the test without Xvfb; fails it if another tool is missing."""
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed, so there is no X server to open a real window on")
        sys.exit(SKIP)
    missing = [tool for tool in ("xdotool", "import") if shutil.which(tool) is None]
    if missing:
        print("FAIL: missing tools: " + ", ".join(missing))
        sys.exit(1)


def poll(what, seconds, probe, interval=0.05):
    """Calls probe until it returns something true, or fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {seconds} s waiting for {what}")
        time.sleep(interval)


class XServer:
    """Xvfb on a display it picks itself, so tests side by side never collide."""

    def __init__(self, workdir, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, depth=24):
        self.width, self.height = width, height
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, "rb", buffering=0) as reader:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.stop()
                    raise Failure("Xvfb did not start; see xvfb.log")
                chunk = reader.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise Failure("Xvfb did not report its display")
        self.display = ":" + number.decode().strip()

    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        return env

    def run(self, *args, timeout=20, check=True):
        try:
            done = subprocess.run(list(args), env=self.env(), capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{args[0]} {args[1]} did not finish within {timeout} s")
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Game:
    """The game started in its working folder on the given X server."""

    def __init__(self, server, program, workdir, extra_env):
        self.server = server
        self.workdir = workdir
        self.out = open(os.path.join(workdir, "game.out"), "wb")
        self.err = open(os.path.join(workdir, "game.err"), "wb")
        env = server.env()
        env.update(extra_env)
        self.process = subprocess.Popen([program], cwd=workdir, env=env, stdout=self.out, stderr=self.err)
        self.window = None

    def find_window(self, title="Vantorel"):
        def search():
            if self.process.poll() is not None:
                raise Failure(f"the game ended with code {self.process.returncode} "
                              "before its window appeared")
            found = self.server.run("xdotool", "search", "--name", f"^{title}$", check=False)
            return found.split()[0] if found.split() else None

        self.window = poll(f"a window named {title}", 20, search, 0.1)
        return self.window

    def focus(self):
        self.server.run("xdotool", "windowfocus", "--sync", self.window, timeout=10)

    def geometry(self):
        """The client area: x, y of its origin on the screen, width, height."""
        shell = self.server.run("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, action, name):
        """keydown or keyup of an X key name (Return, Right, space), to the game's window."""
        self.server.run("xdotool", action, "--window", self.window, name)

    def stop(self, seconds=10):
        """Asks the game to end with SIGTERM; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            print(self.stacks())
            self.process.kill()
            self.process.wait()
            raise Failure(f"the game did not end within {seconds} s of SIGTERM")
        self.out.close()
        self.err.close()
        return code

    def stacks(self):
        """Where every thread of the game is, when gdb is at hand."""
        signals = ""
        try:
            with open(f"/proc/{self.process.pid}/status") as f:
                signals = "".join(line for line in f if line.startswith(("SigPnd", "ShdPnd", "SigBlk", "SigCgt")))
        except OSError:
            pass
        if shutil.which("gdb") is None:
            return signals + "(no gdb to show where the game is)"
        done = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt 20"],
                              capture_output=True, text=True, timeout=60)
        return signals + "\n".join(line for line in done.stdout.splitlines() if line.startswith(("#", "Thread")))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def output(self):
        text = ""
        for name in ("game.out", "game.err"):
            path = os.path.join(self.workdir, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += f"--- {name}\n{f.read()}"
        return text


class Session:
    """A test's scratch folder and what runs in it: the X server, the game and
    anything else with a stop() (a Wine prefix). Leaving it ends them all and
    removes the folder, whatever happened."""

    def __init__(self, prefix):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.server = None
        self.game = None
        self.others = []

    def start_server(self):
        self.server = XServer(self.work)
        return self.server

    def start_game(self, program, extra_env):
        self.game = Game(self.server, program, self.work, extra_env)
        return self.game

    def add(self, other):
        """Has `other` stopped after the game, before the X server."""
        self.others.append(other)
        return other

    def show_game(self):
        """Ends the game if it still runs and prints what it wrote, to go with a failure."""
        if self.game:
            self.game.kill()
            print(self.game.output())

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.game:
            self.game.kill()
        for other in reversed(self.others):
            other.stop()
        if self.server:
            self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)


def run_checks(prefix, checks, caught=(), verdict="FAIL"):
    """Runs checks(session) in a fresh Session; returns the exit code.

    A Failure, or one of the `caught` exceptions, fails the test: it is printed
    after `verdict`, followed by what the game wrote."""
    with Session(prefix) as session:
        try:
            checks(session)
        except (Failure, *caught) as failure:
            print(f"{verdict}: {failure}")
            session.show_game()
            return 1
    return 0


class Screenshot:
    """The whole screen, read as 8-bit RGB, addressed in client coordinates."""

    def __init__(self, server, geometry):
        self.data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=server.env(),
                                   capture_output=True, timeout=20, check=True).stdout
        self.screen_width = server.width
        if len(self.data) != server.width * server.height * 3:
            raise Failure(f"screenshot has {len(self.data)} bytes")
        self.x0, self.y0, self.width, self.height = geometry

    def pixel(self, x, y):
        at = ((self.y0 + y) * self.screen_width + self.x0 + x) * 3
        return tuple(self.data[at:at + 3])


def read_bmp(path):
    """A .bmp file's pixels as rows of (r, g, b), top row first, and its key colour.

    The key is magenta as the picture stores it: (255, 0, 255), or (252, 0, 252)
    in the 256-colour pictures, or 0x7C1F in a 16-bit one.
    """
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    colours = struct.unpack_from("<I", data, 46)[0]
    table = [struct.unpack_from("<BBBB", data, 14 + size + 4 * i)[2::-1] for i in range(colours)]
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        row_at = offset + (height - 1 - y) * row_bytes
        row = []
        for x in range(width):
            if bits == 8:
                row.append(table[data[row_at + x]])
            elif bits == 24:
                b, g, r = data[row_at + 3 * x:row_at + 3 * x + 3]
                row.append((r, g, b))
            elif bits == 16:
                v = struct.unpack_from("<H", data, row_at + 2 * x)[0]
                row.append(tuple(((v >> s) & 31) << 3 | ((v >> s) & 31) >> 2 for s in (10, 5, 0)))
            else:
                raise Failure(f"{path}: {bits}-bit pictures are not read here")
        rows.append(row)
    return rows


def is_key(rgb):
    r, g, b = rgb
    return g < 8 and r > 240 and b > 240


def opaque_pixels(rows, left=0, top=0, right=None, bottom=None, step=1):
    """The picture's non-key pixels in a part of it, as (x, y, rgb)."""
    right = len(rows[0]) if right is None else right
    bottom = len(rows) if bottom is None else bottom
    return [(x, y, rows[y][x]) for y in range(top, bottom, step) for x in range(left, right, step)
            if not is_key(rows[y][x])]


def match(shot, pixels, x, y, tolerance=8):
    """Share of `pixels` (from opaque_pixels) seen on the screenshot with the
    picture's corner at client (x, y)."""
    if not pixels:
        return 0.0
    matched = 0
    for px, py, rgb in pixels:
        seen = shot.pixel(x + px, y + py)
        matched += all(abs(a - b) <= tolerance for a, b in zip(seen, rgb))
    return matched / len(pixels)


def find(shot, rows, y, columns, frames=1, least=0.9):
    """Looks for one of the picture's frames with its corner at (x, y) for x in
    `columns`; returns (x, frame) of the first good match, or None. A few
    pixels are tried first, so most places are rejected cheaply."""
    frame_width = len(rows[0]) // frames
    candidates = []
    for frame in range(frames):
        pixels = [(px - frame * frame_width, py, rgb) for px, py, rgb in
                  opaque_pixels(rows, frame * frame_width, 0, (frame + 1) * frame_width, step=2)]
        candidates.append((frame, pixels[::max(1, len(pixels) // 24)], pixels))
    for x in columns:
        for frame, quick, pixels in candidates:
            if match(shot, quick, x, y) >= 0.75 and match(shot, pixels, x, y) >= least:
                return x, frame
    return None


def count_colours(shot, colours, top, bottom):
    """How many pixels of client rows top..bottom-1 have one of `colours`."""
    count = 0
    for y in range(top, bottom):
        at = ((shot.y0 + y) * shot.screen_width + shot.x0) * 3
        row = shot.data[at:at + shot.width * 3]
        count += sum(1 for pixel in zip(row[0::3], row[1::3], row[2::3]) if pixel in colours)
    return count


def hold_key(game, name, what, seconds, probe):
    """Holds a key down until probe() returns something true, and returns that.

    Keys are read once a frame, so a quick tap can fall between two frames on
    a busy machine."""
    game.key("keydown", name)
    try:
        return poll(what, seconds, probe)
    finally:
        game.key("keyup", name)


def wait_for_title(game, geometry, panel, seconds):
    """Waits for the title panel at its place; `panel` is opaque_pixels of its picture."""
    poll("the title panel at (182, 60)", seconds,
         lambda: match(Screenshot(game.server, geometry), panel, *PANEL_AT) >= 0.97)


def start_round(game, geometry, ship, panel, seconds):
    """Holds Enter until the ship shows at its place and the title panel is gone.

    `ship` and `panel` are opaque_pixels of their pictures."""
    def round_shown():
        shot = Screenshot(game.server, geometry)
        return match(shot, ship, *SHIP_AT) >= 0.9 and match(shot, panel, *PANEL_AT) < 0.3
    hold_key(game, "Return", "the ship at (460, 625) and the title panel gone", seconds, round_shown)


def steer(game, geometry, ship_rows, key, columns):
    """Holds Left or Right until the ship's picture shows in one of `columns` of its row."""
    moved = hold_key(game, key, f"the ship moving {key.lower()}", 10, lambda: find(
        Screenshot(game.server, geometry), ship_rows, SHIP_AT[1], columns))
    print(f"ship moved to x = {moved[0]}")


def fire_until_missiles(game, geometry, missile_rows):
    """Holds Space until the missiles' colours show above the ship; returns that screenshot."""
    colours = {rgb for _, _, rgb in opaque_pixels(missile_rows)}
    before = count_colours(Screenshot(game.server, geometry), colours, 0, SHIP_AT[1] - 5)

    def missiles_seen():
        shot = Screenshot(game.server, geometry)
        return shot if count_colours(shot, colours, 0, SHIP_AT[1] - 5) >= before + 20 else None
    return hold_key(game, "space", "missiles above the ship", 10, missiles_seen)
