#!/usr/bin/env python3
"""Serves the browser build's folder on localhost, as a real host would serve it.

    scripts/serve-web.py FOLDER [--port N] [--host H] [--port-file F]

Every file goes with its own type (application/wasm for the module, which browsers need to
compile it while it downloads), compressed when the browser takes it (brotli at its best where
Python has it, else gzip; compressed once per version of a file, in the background from the
start), and with Cache-Control: no-cache, so a rebuilt module is fetched again rather than mixed
with an old page. Port 0 (the default) picks a free
port. The address is printed as soon as the server listens (and written to --port-file), then
the server runs until it is stopped.
"""

import argparse
import gzip
import http.server
import os
import sys
import threading

try:
    import brotli  # Debian's python3-brotli; gzip does without it
except ImportError:
    brotli = None

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}
COMPRESSIBLE = {".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".txt"}


class Compressed:
    """Each file's compressed bytes, made once per (path, size, mtime, encoding): brotli at its
    best quality, which costs seconds for the module, so the files are compressed in the
    background as soon as the server starts and a request that comes first waits for its own."""

    def __init__(self):
        self.lock = threading.Lock()
        self.cache = {}
        self.making = {}  # key -> the lock held while that key is compressed

    def get(self, path, encoding):
        st = os.stat(path)
        key = (path, st.st_size, st.st_mtime_ns, encoding)
        with self.lock:
            if key in self.cache:
                return self.cache[key]
            making = self.making.setdefault(key, threading.Lock())
        with making:
            with self.lock:
                if key in self.cache:
                    return self.cache[key]
            with open(path, "rb") as f:
                raw = f.read()
            if encoding == "br":
                body = brotli.compress(raw, quality=11)
            else:
                body = gzip.compress(raw, 9, mtime=0)
            with self.lock:
                self.cache = {k: v for k, v in self.cache.items() if k[0] != path or k[3] != encoding}
                self.cache[key] = body
                self.making.pop(key, None)
        return body

    def warm(self, root):
        """Compresses every file a browser will ask for, largest first."""
        files = []
        for name in os.listdir(root):
            path = os.path.join(root, name)
            if os.path.isfile(path) and os.path.splitext(name)[1] in COMPRESSIBLE:
                files.append(path)
        files.sort(key=os.path.getsize, reverse=True)
        for path in files:
            for encoding in (["br"] if brotli is not None else []) + ["gzip"]:
                try:
                    self.get(path, encoding)
                except OSError:
                    pass


def make_handler(root, compressed):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):  # quiet: the game's own output matters
            pass

        def do_HEAD(self):
            self.serve(head=True)

        def do_GET(self):
            self.serve(head=False)

        def serve(self, head):
            rel = self.path.split("?", 1)[0].split("#", 1)[0]
            if rel.endswith("/"):
                rel += "index.html"
            path = os.path.realpath(os.path.join(root, rel.lstrip("/")))
            if not (path == root or path.startswith(root + os.sep)) or not os.path.isfile(path):
                self.send_error(404)
                return
            ext = os.path.splitext(path)[1]
            accepted = self.headers.get("Accept-Encoding", "")
            encoding = None
            if ext in COMPRESSIBLE:
                if brotli is not None and "br" in accepted:
                    encoding = "br"
                elif "gzip" in accepted:
                    encoding = "gzip"
            if encoding:
                body = compressed.get(path, encoding)
            else:
                with open(path, "rb") as f:
                    body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            if not head:
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port-file")
    a = parser.parse_args()
    root = os.path.realpath(a.folder)
    if not os.path.isfile(os.path.join(root, "index.html")):
        print(f"serve-web: {root} has no index.html (build it: ./play --web --build-only)", file=sys.stderr)
        return 2
    compressed = Compressed()
    server = http.server.ThreadingHTTPServer((a.host, a.port), make_handler(root, compressed))
    threading.Thread(target=compressed.warm, args=(root,), daemon=True).start()
    server.daemon_threads = True
    port = server.server_address[1]
    host = "localhost" if a.host in ("127.0.0.1", "localhost") else a.host
    if a.port_file:
        with open(a.port_file + ".tmp", "w") as f:
            f.write(f"{port}\n")
        os.replace(a.port_file + ".tmp", a.port_file)
    print(f"http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
