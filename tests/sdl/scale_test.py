"""The picture scaled by a whole factor and the fullscreen toggle, on a private
Xvfb with a small window manager (fullscreen is the window manager's to grant).

Runs smoke_program (a 320 x 240 pattern) and checks, from screenshots, that
each of its pixels is an N x N square of the same colour, that the mouse
reaches it in its own pixels, that Alt+Enter fills the screen with the largest
whole factor on black (without Enter reaching the program) and that F11 comes
back; then that an invalid VANTOREL_SCALE is named on stderr and the default
(x2 when a doubled window fits the screen) is used.

Usage: scale_test.py <smoke_program>
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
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


def invalid_scale_uses_default(server, program, work):
    with running(server, program, work, {"VANTOREL_SCALE": "two"}) as game:
        wait_geometry(game, 2 * WIDTH, 2 * HEIGHT)
        game.stop()
        with open(os.path.join(work, "game.err"), errors="replace") as f:
            said = [line for line in f if "VANTOREL_SCALE" in line]
        if len(said) != 1 or "two" not in said[0]:
            raise Failure(f"expected one line naming VANTOREL_SCALE=two on stderr, got {said}")


def main():
    program = os.path.abspath(sys.argv[1])
    xsession.require_tools()
    if shutil.which("evilwm") is None:
        raise Failure("evilwm is not installed (tools/install-deps.sh --test installs it)")
    work = tempfile.mkdtemp()
    server = xsession.XServer(work)
    manager = subprocess.Popen(["evilwm", "-fn", "fixed"], env=server.env(), stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, "evilwm.log"), "wb"))
    try:
        poll("the window manager", 10,
             lambda: "_NET_SUPPORTING_WM_CHECK" in server.run("xprop", "-root", check=False))
        scaled_and_fullscreen(server, program, work)
        invalid_scale_uses_default(server, program, work)
    finally:
        manager.terminate()
        manager.wait()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
