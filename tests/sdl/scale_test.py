"""The picture scaled to the window and the fullscreen toggle, on private
Xvfb screens, most with a small window manager (fullscreen is the window
manager's to grant).

Runs smoke_program (a 320 x 240 pattern) and checks, from screenshots, that
each of its pixels is an N x N square of the same colour, that the mouse
reaches it in its own pixels, that Alt+Enter fills the screen with the largest
whole factor on black (without Enter reaching the program) and that F11 comes
back; that a window started fullscreen comes back at its own size, centred;
that an invalid or too large VANTOREL_SCALE is named on stderr; and that a
fullscreen picture is enlarged smoothly past its whole factor, or kept to it
with VANTOREL_INTEGER=1.

Then the game itself on screens smaller than its picture (640 x 480 and
800 x 600, with and without a window manager): started fullscreen, switched
with Alt+Enter and F11 and its window shrunk, it keeps showing the whole
picture scaled down, keeps its frame pace (from the present log, when one is
given) and saves its table when SIGTERM ends it. On an 8-bit screen it ends
with one line saying why.

Usage: scale_test.py <smoke_program> [<vantorel> [<libpresent_log.so>]]
"""
import contextlib
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession  # noqa: E402
from xsession import Failure, poll  # noqa: E402

TITLE = "Vantorel SDL smoke"
WIDTH, HEIGHT = 320, 240
BLACK = (0, 0, 0)


def pattern(x, y):
    """smoke_program's picture, pixel by pixel."""
    if 150 <= x < 170 and 170 <= y < 190:
        return (255, 255, 0)
    if y < 120:
        return (255, 0, 0) if x < 160 else (0, 255, 0)
    return (0, 0, 128)


def check_picture(shot, factor, left, top):
    """Every picture pixel an exact factor x factor square at (left, top) of the client area."""
    for y in range(HEIGHT):
        for x in range(WIDTH):
            want = pattern(x, y)
            for dy in range(factor):
                for dx in range(factor):
                    seen = shot.pixel(left + x * factor + dx, top + y * factor + dy)
                    if seen != want:
                        raise Failure(f"x{factor}: screen pixel of picture {x},{y} (+{dx},{dy}) is {seen}, "
                                      f"expected {want}")


def wait_geometry(game, width, height):
    return poll(f"a client area of {width}x{height}", 10,
                lambda: game.geometry() if game.geometry()[2:] == (width, height) else None, 0.1)


def lines(game):
    with open(os.path.join(game.workdir, "game.out"), errors="replace") as f:
        return f.read().splitlines()


def start(server, program, work, env):
    game = xsession.Game(server, program, work, dict(SDL_AUDIODRIVER="dummy", **env))
    game.find_window(TITLE)
    poll("ready", 10, lambda: "ready" in lines(game))
    game.focus()
    return game


@contextlib.contextmanager
def running(server, program, work, env):
    """The test program, started with env and ended however the block ends;
    a failure in the block shows what the program wrote."""
    game = start(server, program, work, env)
    try:
        yield game
    except Failure:
        print(game.output())
        raise
    finally:
        game.kill()


def scaled_and_fullscreen(server, program, work):
    with running(server, program, work, {"VANTOREL_SCALE": "3"}) as game:
        geometry = wait_geometry(game, 3 * WIDTH, 3 * HEIGHT)
        time.sleep(0.3)
        check_picture(xsession.Screenshot(server, geometry), 3, 0, 0)

        server.run("xdotool", "mousemove", "--window", game.window, str(3 * 30 + 2), str(3 * 40 + 1))
        poll("WM_MOUSEMOVE 30 40", 10, lambda: "WM_MOUSEMOVE 30 40" in lines(game))

        # 1280 x 1024: four times 320 x 240 fits, centred with 32 black rows above and below.
        game.key("keydown", "Alt_L")
        game.key("key", "Return")
        game.key("keyup", "Alt_L")
        geometry = wait_geometry(game, xsession.SCREEN_WIDTH, xsession.SCREEN_HEIGHT)
        time.sleep(0.5)
        shot = xsession.Screenshot(server, geometry)
        check_picture(shot, 4, 0, 32)
        for x, y in ((0, 0), (1279, 31), (640, 992), (1279, 1023)):
            if shot.pixel(x, y) != BLACK:
                raise Failure(f"fullscreen: border pixel {x},{y} is {shot.pixel(x, y)}, not black")
        if "key RETURN down" in lines(game):
            raise Failure("the Enter of Alt+Enter reached the program")
        server.run("xdotool", "mousemove", "--window", game.window, str(4 * 300 + 3), str(32 + 4 * 200))
        poll("WM_MOUSEMOVE 300 200", 10, lambda: "WM_MOUSEMOVE 300 200" in lines(game))

        game.key("key", "F11")
        geometry = wait_geometry(game, 3 * WIDTH, 3 * HEIGHT)
        time.sleep(0.5)
        check_picture(xsession.Screenshot(server, geometry), 3, 0, 0)
        code = game.stop()
        if code != 0:
            raise Failure(f"exit code {code}")


def scale_refused_or_brought_down(server, program, work):
    # An invalid factor gets the default (x2 fits 1280 x 1024); one too large
    # for the screen the largest that fits.
    for value, factor in (("two", 2), ("5", 4)):
        with running(server, program, work, {"VANTOREL_SCALE": value}) as game:
            wait_geometry(game, factor * WIDTH, factor * HEIGHT)
            game.stop()
            with open(os.path.join(work, "game.err"), errors="replace") as f:
                said = [line for line in f if "VANTOREL_SCALE" in line]
            if len(said) != 1 or value not in said[0]:
                raise Failure(f"expected one line naming VANTOREL_SCALE={value} on stderr, got {said}")


def started_fullscreen_comes_back_centred(server, program, work):
    with running(server, program, work, {"VANTOREL_FULLSCREEN": "1"}) as game:
        wait_geometry(game, xsession.SCREEN_WIDTH, xsession.SCREEN_HEIGHT)
        game.key("key", "F11")
        x, y, _, _ = wait_geometry(game, 2 * WIDTH, 2 * HEIGHT)
        centre = ((xsession.SCREEN_WIDTH - 2 * WIDTH) // 2, (xsession.SCREEN_HEIGHT - 2 * HEIGHT) // 2)
        if abs(x - centre[0]) > 8 or abs(y - centre[1]) > 32:
            raise Failure(f"out of fullscreen the window is at {x},{y}, not centred at {centre}")
        game.stop()


def smooth_or_whole_fullscreen(server, program, work):
    """800 x 600: the pattern at x2.5 filling the screen, or at x2 on black."""
    for env, shown in (({}, (800, 600)), ({"VANTOREL_INTEGER": "1"}, (640, 480))):
        with running(server, program, work, dict(VANTOREL_FULLSCREEN="1", **env)) as game:
            geometry = wait_geometry(game, server.width, server.height)
            time.sleep(0.5)
            shot = xsession.Screenshot(server, geometry)
            left, top = (server.width - shown[0]) // 2, (server.height - shown[1]) // 2
            scale = shown[0] / WIDTH
            # Well inside each of the pattern's areas the colour is exact; at
            # x2.5 the edges between them are blended.
            for x, y in ((40, 40), (280, 40), (40, 200), (160, 180), (300, 230)):
                seen = shot.pixel(left + int((x + 0.5) * scale), top + int((y + 0.5) * scale))
                if seen != pattern(x, y):
                    raise Failure(f"{env or 'default'}: picture pixel {x},{y} shows {seen}, not {pattern(x, y)}")
            if left and shot.pixel(left - 1, top) != BLACK:
                raise Failure(f"{env}: no black border left of the picture")
            game.stop()


GAME_WIDTH, GAME_HEIGHT = 1000, 700
TABLE = b"0050000400003000020000010"


def game_shown(game):
    """Where the game's picture lies in its window: left, top, width, height."""
    _, _, width, height = game.geometry()
    if width * GAME_HEIGHT <= height * GAME_WIDTH:
        shown = (width, round(width * GAME_HEIGHT / GAME_WIDTH))
    else:
        shown = (round(height * GAME_WIDTH / GAME_HEIGHT), height)
    return (width - shown[0]) // 2, (height - shown[1]) // 2, shown[0], shown[1]


def whole_picture_shown(game, what):
    """The title screen's moon, in the picture's bottom rows, across the whole
    width of the window: the picture is scaled down, not cut off."""
    left, top, width, height = game_shown(game)
    shot = xsession.Screenshot(game.server, game.geometry())
    for picture_y in (680, 690, 698):
        y = top + picture_y * height // GAME_HEIGHT
        dark = [x for x in range(2, width - 2, max(1, width // 16)) if sum(shot.pixel(left + x, y)) < 30]
        if dark:
            raise Failure(f"{what}: the moon is missing at picture row {picture_y}, window columns {dark}")
    if top >= 2 and sum(shot.pixel(left + width // 2, top + height + 1)) != 0:
        raise Failure(f"{what}: the band below the picture is not black")


def settled(check, seconds=5):
    """Runs check until it passes, or lets its last failure stand after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except Failure:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def presents(log):
    with open(log) as f:
        return [int(line) for line in f if line.strip()]


def steady_pace(game, log, what):
    """No interval over 50 ms in a stretch of a second, once the toggle has
    settled. A stall of ours (a slow way to the screen, a window made anew)
    repeats in every stretch; another program's moment on a busy machine does
    not, so one stretch of six must be clear. On a machine busier than its
    cores (other builds and tests) the frames wait for a core whatever the
    game does: the stretches are then reported, not judged."""
    if not log:
        return
    seen = []
    for _ in range(6):
        first = len(presents(log))
        time.sleep(1)
        times = presents(log)[first:]
        longest = max((b - a for a, b in zip(times, times[1:])), default=1e9) / 1e6
        seen.append(f"{len(times)} pictures, longest interval {longest:.0f} ms")
        if len(times) >= 20 and longest <= 50:
            return
    message = f"{what}: in each stretch of a second: {'; '.join(seen)}"
    load = os.getloadavg()[0]
    if load > os.cpu_count():
        print(f"not judged, load average {load:.1f} on {os.cpu_count()} cores: {message}")
        return
    raise Failure(message)


def small_screen(game_program, preload, width, height, manager):
    with xsession.Session("vantorel-small-") as session:
        server = session.server = xsession.XServer(session.work, width, height)
        if manager:
            session.add(WindowManager(server, session.work))
        table = os.path.join(session.work, "HiScores.dat")
        with open(table, "wb") as f:
            f.write(TABLE)
        inode = os.stat(table).st_ino
        log = os.path.join(session.work, "presents.log") if preload else ""
        env = {"SDL_AUDIODRIVER": "dummy", "VANTOREL_FULLSCREEN": "1"}
        if preload:
            env.update(LD_PRELOAD=preload, VANTOREL_PRESENT_LOG=log)
        label = f"{width}x{height} {'with' if manager else 'without'} a window manager"
        game = session.start_game(game_program, env)
        try:
            game.find_window()
            game.focus()
            settled(lambda: whole_picture_shown(game, label))
            steps = (("Alt+Enter", ("keydown Alt_L", "key Return", "keyup Alt_L")), ("F11", ("key F11",)),
                     ("F11 again", ("key F11",)), ("the window shrunk", ()))
            for step, keys in steps:
                for action in keys:
                    game.key(*action.split())
                if not keys:
                    server.run("xdotool", "windowsize", game.window, str(width // 2), str(height // 2))
                time.sleep(0.5)
                settled(lambda: whole_picture_shown(game, f"{label}, after {step}"))
                steady_pace(game, log, f"{label}, after {step}")
            code = game.stop()
            with open(table, "rb") as f:
                stored = f.read()
            if code != 0 or stored != TABLE or os.stat(table).st_ino == inode:
                raise Failure(f"{label}: SIGTERM ended the game with code {code}, the table "
                              f"{'saved' if os.stat(table).st_ino != inode else 'not saved'}: {stored!r}")
            print(f"{label}: the whole picture shown throughout, the table saved")
        except Failure:
            session.show_game()
            raise


def eight_bit_screen(game_program):
    with xsession.Session("vantorel-8bit-") as session:
        session.server = xsession.XServer(session.work, 1024, 768, 8)
        game = session.start_game(game_program, {"SDL_AUDIODRIVER": "dummy"})
        try:
            code = game.process.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("on an 8-bit screen the game neither ended within 20 s nor said why")
        game.out.close()
        game.err.close()
        with open(os.path.join(session.work, "game.err"), errors="replace") as f:
            said = f.read().splitlines()
        if code == 0 or len(said) != 1 or "display" not in said[0]:
            raise Failure(f"8-bit screen: exit code {code}, stderr {said}")
        print(f"8-bit screen: exit code {code}: {said[0]}")


class WindowManager:
    def __init__(self, server, work):
        log = os.path.join(work, "evilwm.log")
        # A server that has just come up under a busy machine may turn the
        # first client away; evilwm then ends at once, and is started again.
        for attempt in range(3):
            self.process = subprocess.Popen(["evilwm", "-fn", "fixed"], env=server.env(),
                                            stdout=subprocess.DEVNULL, stderr=open(log, "wb"))

            def running():
                if self.process.poll() is not None:
                    with open(log, errors="replace") as f:
                        said = f.read().strip()
                    if attempt < 2 and "can't open display" in said:
                        return "again"
                    raise Failure(f"evilwm ended with code {self.process.returncode}: {said}")
                return "_NET_SUPPORTING_WM_CHECK" in server.run("xprop", "-root", check=False)
            if poll("the window manager", 20, running) is True:
                return
            time.sleep(0.5)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    game_program = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    preload = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else ""
    xsession.require_tools()
    if shutil.which("evilwm") is None:
        raise Failure("evilwm is not installed (tools/install-deps.sh --test installs it)")
    for size, checks in (((xsession.SCREEN_WIDTH, xsession.SCREEN_HEIGHT),
                          (scaled_and_fullscreen, scale_refused_or_brought_down,
                           started_fullscreen_comes_back_centred)),
                         ((800, 600), (smooth_or_whole_fullscreen,))):
        with xsession.Session("vantorel-scale-") as session:
            server = session.server = xsession.XServer(session.work, *size)
            session.add(WindowManager(server, session.work))
            for check in checks:
                check(server, program, session.work)
    if game_program:
        for width, height in ((640, 480), (800, 600)):
            for manager in (True, False):
                small_screen(game_program, preload, width, height, manager)
        eight_bit_screen(game_program)
    print("PASS")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
