"""Starts and stops vantorel-scores servers and a private PostgreSQL for the
score table's tests, and speaks to the API."""
import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_REPLAY = os.path.join(HERE, "fake_replay.py")
PG_BIN = "/usr/lib/postgresql/15/bin"
SKIP = 77


class Server:
    def __init__(self, process, url):
        self.process = process
        self.url = url

    def request(self, method, path, body=None, headers=None):
        """(status, headers, body bytes); never raises for an HTTP status."""
        req = urllib.request.Request(self.url + path, data=body, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=30) as res:
                return res.status, res.headers, res.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def get_json(self, path):
        status, _, body = self.request("GET", path)
        return status, json.loads(body) if body else None

    def submit(self, demo, name="Ada"):
        status, headers, body = self.request(
            "POST", "/api/runs?name=" + urllib.parse.quote(name), demo, {"Content-Type": "application/octet-stream"})
        return status, headers, json.loads(body) if body else None

    def session(self):
        """A fresh session: (token, seed)."""
        status, _, body = self.request("POST", "/api/sessions", b"")
        if status != 201:
            raise AssertionError(f"no session: {status} {body!r}")
        answer = json.loads(body)
        return answer["session"], answer["seed"]

    def submit_round(self, demo, name="Ada", round_no=None):
        query = "/api/runs?name=" + urllib.parse.quote(name) + ("" if round_no is None else f"&round={round_no}")
        status, headers, body = self.request("POST", query, demo, {"Content-Type": "application/octet-stream"})
        return status, headers, json.loads(body) if body else None

    def verdict(self, run_id, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status, run = self.get_json(f"/api/runs/{run_id}")
            if status == 200 and run["status"] != "queued":
                return run
            time.sleep(0.05)
        raise AssertionError(f"run {run_id} has no verdict after {timeout} s")

    def rss_kb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


def binary():
    return os.environ["VANTOREL_SCORES"]


def start_server(database, *extra, replay=FAKE_REPLAY, env=None):
    args = [binary(), "serve", "--listen", "127.0.0.1:0", "--database", database, "--replay", replay, *extra]
    process = subprocess.Popen(args, stdout=subprocess.PIPE, env=env or os.environ.copy(), text=True)
    line = process.stdout.readline()
    if "listening on " not in line:
        process.kill()
        process.wait()
        raise AssertionError(f"the server did not start: {line!r}")
    return Server(process, line.split("listening on ")[1].strip().rstrip("/"))


def stop_server(server):
    server.process.stdout.close()
    if server.process.poll() is None:
        server.process.send_signal(signal.SIGTERM)
        try:
            server.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.process.kill()
            server.process.wait()
            raise AssertionError("the server did not stop on SIGTERM")


class TestClock:
    """The file `--test-clock` reads: the server's session clock runs this many
    milliseconds ahead of the real one."""

    def __init__(self):
        handle, self.path = tempfile.mkstemp(prefix="vantorel-clock-")
        os.close(handle)
        self.offset = 0
        self.advance(0)

    def advance(self, ms):
        self.offset += ms
        with open(self.path, "w") as f:
            f.write(str(self.offset))

    def close(self):
        os.unlink(self.path)


def testing_env():
    return dict(os.environ, VANTOREL_SCORES_TESTING="1")


def moderate(database, *args):
    return subprocess.run([binary(), "moderate", "--database", database, *args], capture_output=True, text=True,
                          timeout=30)


@contextlib.contextmanager
def running(database, *extra, **kwargs):
    server = start_server(database, *extra, **kwargs)
    try:
        yield server
    finally:
        stop_server(server)


def postgres_missing():
    """Why the PostgreSQL runs cannot happen here, or None."""
    if os.geteuid() != 0:
        return "not root, so no private PostgreSQL can be started as the postgres user"
    if not os.path.exists(os.path.join(PG_BIN, "initdb")):
        return f"PostgreSQL 15 is not installed ({PG_BIN})"
    if shutil.which("runuser") is None:
        return "runuser is missing"
    return None


@contextlib.contextmanager
def postgres():
    """A private PostgreSQL with its data and its Unix socket in a temporary
    folder; yields the database URL. Stopped and removed at the end."""
    folder = tempfile.mkdtemp(prefix="vantorel-pg-")
    os.chmod(folder, 0o755)
    shutil.chown(folder, "postgres", "postgres")
    data = os.path.join(folder, "data")

    def as_postgres(*args):
        subprocess.run(["runuser", "-u", "postgres", "--", *args], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, cwd=folder)

    try:
        as_postgres(f"{PG_BIN}/initdb", "-D", data, "-A", "trust", "-U", "postgres", "--no-sync")
        as_postgres(f"{PG_BIN}/pg_ctl", "-D", data, "-l", os.path.join(folder, "log"), "-w", "-o",
                    f"-k {folder} -c listen_addresses='' -c fsync=off -c max_connections=200", "start")
        try:
            as_postgres(f"{PG_BIN}/createdb", "-h", folder, "-U", "postgres", "scores")
            yield f"postgresql://postgres@/scores?host={urllib.parse.quote(folder, safe='')}"
        finally:
            as_postgres(f"{PG_BIN}/pg_ctl", "-D", data, "-m", "immediate", "-w", "stop")
    except subprocess.CalledProcessError as error:
        raise AssertionError(f"PostgreSQL: {error.stderr.decode(errors='replace')}") from error
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def database(kind):
    """A fresh database of the kind ("sqlite" or "postgres"); yields its URL."""
    if kind == "postgres":
        with postgres() as url:
            yield url
    else:
        folder = tempfile.mkdtemp(prefix="vantorel-scores-")
        try:
            yield "sqlite:" + os.path.join(folder, "scores.db")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def skip_unless_available(kind):
    if kind == "postgres":
        reason = postgres_missing()
        if reason:
            print(f"SKIP: {reason}")
            sys.exit(SKIP)


class SharedServerTest(unittest.TestCase):
    """One server on a fresh SQLite table for all the tests of a class, started
    with `server_args`; each test must leave it running."""
    server_args = ()

    @classmethod
    def setUpClass(cls):
        cls.db = database("sqlite")
        cls.server = start_server(cls.db.__enter__(), *cls.server_args)

    @classmethod
    def tearDownClass(cls):
        stop_server(cls.server)
        cls.db.__exit__(None, None, None)

    def tearDown(self):
        self.assertIsNone(self.server.process.poll(), "the server died")
