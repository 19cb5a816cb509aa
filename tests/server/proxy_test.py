#!/usr/bin/python3
"""The score table behind Debian's nginx with the site shipped in packaging/,
on a self-signed certificate: submissions go through HTTPS, and the rate
counts each client's own address (127.0.0.2, 127.0.0.3) from X-Forwarded-For,
not nginx's.

    proxy_test.py (VANTOREL_SCORES names the server program)"""
import http.client
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

import scoreslib
from demos import make_demo

SITE = os.path.join(scoreslib.HERE, "..", "..", "packaging", "scores", "nginx-vantorel-scores.conf")
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class ProxyTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vantorel-nginx-")
        # nginx's workers run as nobody when it is started as root.
        os.chmod(self.folder, 0o755)
        self.addCleanup(shutil.rmtree, self.folder, True)
        cert, key = os.path.join(self.folder, "cert.pem"), os.path.join(self.folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=localhost"], check=True, capture_output=True)
        self.db = scoreslib.database("sqlite")
        self.server = scoreslib.start_server(self.db.__enter__(), "--rate", "2", "--trust-proxy", "127.0.0.1")
        self.addCleanup(self.db.__exit__, None, None, None)
        self.addCleanup(scoreslib.stop_server, self.server)
        self.port = free_port()
        with open(SITE) as f:
            site = f.read()
        backend = self.server.url.split("//")[1]
        for old, new in [("/etc/letsencrypt/live/scores.example.org/fullchain.pem", cert),
                         ("/etc/letsencrypt/live/scores.example.org/privkey.pem", key),
                         ("127.0.0.1:8080", backend), ("listen 443 ssl", f"listen 127.0.0.1:{self.port} ssl"),
                         ("listen 80;", f"listen 127.0.0.1:{free_port()};")]:
            self.assertIn(old, site)
            site = site.replace(old, new)
        site = "\n".join(line for line in site.splitlines() if "listen [::]" not in line)
        with open(os.path.join(self.folder, "site.conf"), "w") as f:
            f.write(site)
        temp = "".join(f"{kind}_temp_path {self.folder}/{kind};\n" for kind in
                       ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        with open(os.path.join(self.folder, "nginx.conf"), "w") as f:
            f.write(f"daemon off;\npid {self.folder}/nginx.pid;\nerror_log {self.folder}/error.log;\n"
                    f"events {{}}\nhttp {{\naccess_log off;\n{temp}include {self.folder}/site.conf;\n}}\n")
        self.nginx = subprocess.Popen([NGINX, "-e", f"{self.folder}/error.log", "-p", self.folder, "-c",
                                       f"{self.folder}/nginx.conf"], stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_nginx)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                self.assertIsNone(self.nginx.poll(), "nginx did not start")
                self.assertLess(time.monotonic(), deadline, "nginx did not start in time")
                time.sleep(0.05)

    def stop_nginx(self):
        self.nginx.terminate()
        try:
            self.nginx.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.nginx.kill()
            self.nginx.wait()

    def request(self, source, method, path, body=None, headers=None):
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=context, timeout=30,
                                                 source_address=(source, 0))
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def test_submissions_through_https_are_rated_by_the_clients_address(self):
        statuses = [self.request("127.0.0.2", "POST", "/api/runs?name=Ada", make_demo(seed=80000 + i))[0]
                    for i in range(3)]
        self.assertEqual(statuses, [202, 202, 429])
        own = f"https://127.0.0.1:{self.port}"
        status, body = self.request("127.0.0.3", "POST", "/api/runs?name=Bo", make_demo(seed=80100, rounds=(4321,)),
                                    {"Origin": own})
        self.assertEqual(status, 202, body)
        run_id = json.loads(body)["id"]
        deadline = time.monotonic() + 30
        while True:
            status, body = self.request("127.0.0.3", "GET", f"/api/runs/{run_id}")
            run = json.loads(body)
            if run["status"] != "queued":
                break
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)
        self.assertEqual((run["status"], run["score"]), ("verified", 4321))
        status, _ = self.request("127.0.0.3", "POST", "/api/runs?name=Eve", make_demo(seed=80200),
                                 {"Origin": "https://evil.example"})
        self.assertEqual(status, 403)


if __name__ == "__main__":
    missing = [tool for tool in (NGINX, shutil.which("openssl")) if not tool or not os.path.exists(tool)]
    if missing or os.geteuid() != 0:
        print("SKIP: needs nginx and openssl, run as root")
        sys.exit(scoreslib.SKIP)
    unittest.main(verbosity=2)
