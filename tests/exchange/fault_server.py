#!/usr/bin/env python3
"""A misbehaving exchange server for the protocol tests, on 127.0.0.1 only.

Usage: fault_server.py LOGFILE [--tls CERT KEY [--client-ca CA optional|required]]
Prints the port it listens on, then serves until its standard input closes
(the test process holds the other end, so the server never outlives it).
With --tls it speaks HTTPS with that certificate and key; with --client-ca it
also asks for a client certificate signed by CA (optional: one that comes must
pass; required: none is a refusal).

The fault is chosen by the request: the "file" value for kinds 1, 2 and 3,
the "dir" value for kind 4; the users "stall" and "trickle" get that fault on
every request (nothing at all; file information as usual, then every fetch
and upload reply at 2 bytes a second). Every request is appended to LOGFILE
as one JSON line: method, target, headers and the body length received.
"""
import ssl
import json
import re
import socket
import sys
import threading
import time
import urllib.parse

TIME = "05.03.2006 17:45:10"
SIZE = 5000


def content(start, end):
    return bytes(i % 251 for i in range(start, end))


class Request:
    def __init__(self, conn):
        self.conn = conn
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                raise ConnectionError
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.method, self.target, _ = lines[0].split(" ", 2)
        self.headers = {}
        for line in lines[1:]:
            key, _, value = line.partition(":")
            self.headers[key.strip().lower()] = value.strip()
        self.body = rest
        query = self.target.partition("?")[2]
        self.query = dict(urllib.parse.parse_qsl(query, keep_blank_values=True, encoding="latin-1"))

    def read_body(self):
        length = int(self.headers.get("content-length", "0"))
        while len(self.body) < length:
            chunk = self.conn.recv(65536)
            if not chunk:
                break
            self.body += chunk
        return self.body


def reply(conn, status, body=b"", length=None, extra=""):
    reason = {200: "OK", 401: "Unauthorized", 404: "Not Found", 500: "Internal Server Error"}[status]
    head = f"HTTP/1.1 {status} {reason}\r\n"
    if length is None:
        length = len(body)
    if length >= 0:
        head += f"Content-Length: {length}\r\n"
    head += extra + "Connection: close\r\n\r\n"
    conn.sendall(head.encode("latin-1") + body)


def stall(conn):
    # Holds the connection open without a byte until the client gives up.
    conn.settimeout(120)
    try:
        while conn.recv(1024):
            pass
    except OSError:
        pass


def trickle(conn, head, body):
    # Two bytes a second, for at most a minute.
    conn.sendall(head)
    deadline = time.monotonic() + 60
    for i in range(0, len(body), 2):
        if time.monotonic() > deadline:
            break
        conn.sendall(body[i:i + 2])
        time.sleep(1)


def endless(conn):
    block = content(0, 251 * 256)
    try:
        while True:
            conn.sendall(block)
    except OSError:
        pass


INFO = {
    "grouped": b"1 234 567;" + TIME.encode(),
    "nbsp": b"1\xa0234\xa0567;" + TIME.encode(),
    "nosemi": b"1234567",
    "empty": b"",
    "garbagetime": b"5000;garbage",
    "badsize": b"12x;" + TIME.encode(),
    "huge": b"9223372036854775807;" + TIME.encode(),
    "smallendless": b"100;" + TIME.encode(),
}


def kind_info(conn, file):
    if file in INFO:
        reply(conn, 200, INFO[file])
    elif file == "err500":
        reply(conn, 500, b"boom")
    elif file == "auth":
        reply(conn, 401, b"no")
    elif file == "missing":
        reply(conn, 404)
    elif file == "stall":
        stall(conn)
    elif file == "endlessinfo":
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n1;")
        endless(conn)
    else:
        reply(conn, 200, f"{SIZE};{TIME}".encode())


def kind_fetch(conn, file, pos):
    rest = content(pos, SIZE)
    if file == "cut":
        reply(conn, 200, rest[:2000], length=len(rest))
    elif file == "longcl":
        reply(conn, 200, rest, length=len(rest) + 1000)
    elif file == "shortcl":
        reply(conn, 200, rest, length=len(rest) - 1000)
    elif file == "nocl":
        reply(conn, 200, rest, length=-1)
    elif file in ("endless", "huge", "smallendless"):
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
        endless(conn)
    elif file in ("err500", "fetch500"):
        reply(conn, 500, b"boom")
    elif file == "stall":
        stall(conn)
    elif file == "stallbody":
        conn.sendall(f"HTTP/1.1 200 OK\r\nContent-Length: {len(rest)}\r\n\r\n".encode() + rest[:100])
        stall(conn)
    else:
        reply(conn, 200, rest)


# An upload named "f-<fault>-<ext>-..." fails with that fault only for the
# file with that extension (the order sending's table or settings file):
# cut (the connection closes with half the body read), 500, short (a byte
# count one less than received, as a full disk gives).
UPLOAD_FAULT = re.compile(r"^f-(cut|500|short)-(dbf|ini)-")


def upload_fault(file):
    match = UPLOAD_FAULT.match(file.lower())
    if match and file.lower().endswith("." + match.group(2)):
        return match.group(1)
    return None


def cut_upload(conn, req):
    length = int(req.headers.get("content-length", "0"))
    while len(req.body) < length // 2:
        chunk = conn.recv(min(65536, length // 2 - len(req.body)) or 1)
        if not chunk:
            break
        req.body += chunk
    # A reset instead of an orderly close: the client sees the line drop.
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    conn.close()


def kind_upload(conn, req, file):
    body = req.read_body()
    fault = upload_fault(file)
    if fault == "500":
        reply(conn, 500, b"boom")
    elif fault == "short":
        reply(conn, 200, str(len(body) - 1).encode())
    elif file == "ok":
        reply(conn, 200, b"OK")
    elif file == "short":
        reply(conn, 200, str(len(body) - 1).encode())
    elif file == "err500":
        reply(conn, 500, b"boom")
    else:
        reply(conn, 200, str(len(body)).encode())


def kind_list(conn, folder):
    if folder == "blanks":
        reply(conn, 200, b"  a.zip:b.zip : :c.rar  ")
    elif folder == "empty":
        reply(conn, 200, b"")
    elif folder == "err500":
        reply(conn, 500, b"boom")
    elif folder == "cut":
        reply(conn, 200, b"a.zip:b.z", length=100)
    elif folder == "stall":
        stall(conn)
    else:
        reply(conn, 200, b"x.zip")


def serve(conn, log_path, lock):
    try:
        with conn:
            req = Request(conn)
            q = req.query
            kind = q.get("sect", "")
            if kind == "3" and upload_fault(q.get("file", "")) == "cut":
                cut_upload(conn, req)
            elif kind == "3":
                req.read_body()
            # Logged before the reply, so the client sees the line once it has its answer.
            with lock, open(log_path, "a", encoding="utf-8") as log:
                client = bool(conn.getpeercert()) if isinstance(conn, ssl.SSLSocket) else False
                log.write(json.dumps({"method": req.method, "target": req.target,
                                      "headers": req.headers, "received": len(req.body),
                                      "client_certificate": client}) + "\n")
            file = q.get("file", "")
            user = q.get("user", "")
            if user == "stall":
                stall(conn)
            elif user == "trickle" and kind in ("1", "3"):
                body = content(0, SIZE) if kind == "1" else str(len(req.body)).encode()
                trickle(conn, f"HTTP/1.1 200 OK\r\nContent-Length: {len(body)}\r\n\r\n".encode(), body)
            elif kind == "1":
                kind_fetch(conn, file, int(q.get("pos", "0")))
            elif kind == "2":
                kind_info(conn, file)
            elif kind == "3":
                kind_upload(conn, req, file)
            elif kind == "4":
                kind_list(conn, q.get("dir", ""))
            else:
                reply(conn, 404)
    except (OSError, ConnectionError, ValueError):
        pass


def main():
    log_path = sys.argv[1]
    tls = None
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[3], sys.argv[4])
    if tls and len(sys.argv) == 8 and sys.argv[5] == "--client-ca":
        tls.load_verify_locations(sys.argv[6])
        tls.verify_mode = ssl.CERT_REQUIRED if sys.argv[7] == "required" else ssl.CERT_OPTIONAL
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()

    def handshake_and_serve(conn):
        if tls:
            try:
                conn.settimeout(10)
                conn = tls.wrap_socket(conn, server_side=True)
                conn.settimeout(None)
            except OSError:
                conn.close()
                return
        serve(conn, log_path, lock)

    def accept_loop():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=handshake_and_serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    sys.stdin.read()  # returns when the test process closes its end


if __name__ == "__main__":
    main()
