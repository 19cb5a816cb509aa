"""A stand-in for the score table's two endpoints a game played online uses.

POST /api/sessions answers a session with the seed the test chose, or the
status the test asks for; POST /api/runs keeps each demo with its name and
round and answers 202 with a run id, or the status the test asks for for that
round; GET /api/runs/ID answers that run verified. It listens on 127.0.0.1
only, on a port of its own choosing, over HTTPS when given a certificate.
"""
import http.server
import json
import ssl
import threading
import urllib.parse


class FakeTable:
    def __init__(self, seed, token="fake-session.0123456789_abcdef", tls=None):
        self.seed = seed
        self.sessions_given = 0
        self.token = token
        self.session_status = 201
        self.run_status = {}  # round -> status to answer instead of 202
        self.runs = []  # (name, round, demo bytes)
        self.lock = threading.Lock()
        table = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if url.path == "/api/sessions":
                    if table.session_status != 201:
                        return self.answer(table.session_status, {"error": "no sessions today"})
                    with table.lock:
                        table.sessions_given += 1
                    return self.answer(201, {"session": table.token, "seed": table.seed,
                                             "expires": "2100-01-01T00:00:00Z"})
                if url.path == "/api/runs":
                    query = urllib.parse.parse_qs(url.query)
                    name = query.get("name", [""])[0]
                    round_ = int(query.get("round", ["0"])[0])
                    status = table.run_status.get(round_)
                    if status:
                        return self.answer(status, {"error": "too busy to look"})
                    with table.lock:
                        table.runs.append((name, round_, body))
                        run = len(table.runs)
                    return self.answer(202, {"id": run, "status": "queued"})
                self.answer(404, {"error": "no such thing"})

            def do_GET(self):
                parts = self.path.split("/")
                if len(parts) == 4 and parts[1:3] == ["api", "runs"] and parts[3].isdigit():
                    run = int(parts[3])
                    with table.lock:
                        known = 1 <= run <= len(table.runs)
                    if known:
                        return self.answer(200, {"id": run, "status": "verified", "score": 40 + run,
                                                 "rank": run})
                self.answer(404, {"error": "no such run"})

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        scheme = "http"
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
            scheme = "https"
        self.url = f"{scheme}://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
