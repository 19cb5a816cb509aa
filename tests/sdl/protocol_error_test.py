"""A request the X server refuses must not end the game: the host's Xlib
error handler says so in one line on stderr and the program goes on.

Usage: protocol_error_test.py <protocol_error_program>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession  # noqa: E402
from xsession import Failure  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    xsession.require_tools()
    with xsession.Session("vantorel-xerror-") as session:
        server = session.start_server()
        done = subprocess.run([program], env=dict(server.env(), SDL_AUDIODRIVER="dummy"), capture_output=True,
                              text=True, timeout=30)
        said = done.stderr.splitlines()
        if done.returncode != 0 or done.stdout.strip() != "alive":
            raise Failure(f"exit code {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")
        if len(said) != 1 or "refused a request" not in said[0]:
            raise Failure(f"expected one line about the refused request on stderr, got {said}")
        print(said[0])
    print("PASS")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
