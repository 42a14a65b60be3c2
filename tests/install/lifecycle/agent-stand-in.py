#!/usr/bin/python3
"""A stand-in for the print agent service on 127.0.0.1:56564, for the package's lifecycle test.

It knows no job, lets every reported job go on, and writes one line per request, "METHOD PATH",
to the log file named as its argument; the last job document goes beside it, as LOG.job.
"""
import http.server
import sys

log_path = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def record(self):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.path}\n")

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        self.answer(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path.startswith("/api/v1/CupsJob"):
            with open(log_path + ".job", "wb") as job:
                job.write(body)
            self.record()
            self.answer(200, b'{"Cancel":false}')
        else:
            self.record()
            self.answer(200)

    def log_message(self, *arguments):
        pass


http.server.HTTPServer(("127.0.0.1", 56564), Handler).serve_forever()
