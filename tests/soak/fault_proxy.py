#!/usr/bin/env python3
"""A fault-injecting proxy in front of the reference exchange server, for the
soak run. Every request is passed to the server; uploads (kind 3) can be made
to fail.

Usage: fault_proxy.py UPSTREAM_PORT CONTROL_FILE LOG_FILE
Prints the port it listens on (127.0.0.1) and serves until killed.

CONTROL_FILE holds one line "GENERATION MODE FIRST COUNT PIDFILE": the
uploads FIRST .. FIRST+COUNT-1 (counted from 1 since GENERATION changed) get
the fault MODE:
  cut         the connection is reset with half the body read; nothing reaches the server
  cut-after   the server gets the whole file, the connection is reset before the answer
  500         the answer is 500 and nothing reaches the server
  500-after   the server gets the whole file, the answer is 500
  short       the server gets the file without its last bytes (a full disk) and
              answers with its own, short count
  kill        the process named in PIDFILE is killed (SIGKILL) before the upload
  kill-after  ... after the server got the whole file, before the answer
  none        no fault
Each upload is logged as one line "GENERATION NUMBER FILE SIZE SHA256 MODE",
MODE "pass" for an upload passed on unchanged.
"""
import hashlib
import os
import signal
import socket
import sys
import threading
import urllib.parse

UPSTREAM = ("127.0.0.1", int(sys.argv[1]))
CONTROL = sys.argv[2]
LOG = sys.argv[3]
lock = threading.Lock()
state = {"generation": None, "uploads": 0}


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            raise ConnectionError
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    headers = []
    length = 0
    for line in lines[1:]:
        key, _, value = line.partition(":")
        headers.append((key.strip(), value.strip()))
        if key.strip().lower() == "content-length":
            length = int(value.strip())
    return method, target, headers, body, length


def read_body(conn, body, length, limit=None):
    want = length if limit is None else limit
    while len(body) < want:
        chunk = conn.recv(min(65536, want - len(body)))
        if not chunk:
            break
        body += chunk
    return body


def forward(method, target, headers, body):
    """Passes one request to the server; returns status line, headers, body."""
    up = socket.create_connection(UPSTREAM)
    with up:
        head = f"{method} {target} HTTP/1.0\r\n"
        for key, value in headers:
            if key.lower() in ("connection", "content-length", "keep-alive", "proxy-connection"):
                continue
            head += f"{key}: {value}\r\n"
        head += f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n"
        up.sendall(head.encode("latin-1") + body)
        data = b""
        while True:
            chunk = up.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = lines[0]
    kept = [line for line in lines[1:]
            if line.split(":", 1)[0].strip().lower() not in
            ("connection", "content-length", "transfer-encoding", "keep-alive")]
    return status, kept, rest


def answer(conn, status, headers, body):
    head = status.replace("HTTP/1.0", "HTTP/1.1") + "\r\n"
    for line in headers:
        head += line + "\r\n"
    head += f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n"
    conn.sendall(head.encode("latin-1") + body)


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    conn.close()


def fault_for_upload():
    """The fault of the next upload and its number."""
    try:
        with open(CONTROL) as f:
            words = f.read().split()
    except OSError:
        words = []
    generation, mode, first, count, pidfile = (words + ["0", "none", "0", "0", ""])[:5]
    with lock:
        if generation != state["generation"]:
            state["generation"] = generation
            state["uploads"] = 0
        state["uploads"] += 1
        number = state["uploads"]
    hit = int(first) <= number < int(first) + int(count)
    return generation, number, (mode if hit else "pass"), pidfile


def kill(pidfile):
    try:
        with open(pidfile) as f:
            os.kill(int(f.read().strip()), signal.SIGKILL)
    except (OSError, ValueError):
        pass


def serve(conn):
    try:
        method, target, headers, body, length = read_request(conn)
        query = dict(urllib.parse.parse_qsl(target.partition("?")[2], keep_blank_values=True,
                                            encoding="latin-1"))
        if query.get("sect") != "3":
            body = read_body(conn, body, length)
            answer(conn, *forward(method, target, headers, body))
            conn.close()
            return
        generation, number, mode, pidfile = fault_for_upload()
        if mode == "cut":
            read_body(conn, body, length, limit=length // 2)
        else:
            body = read_body(conn, body, length)
        digest = hashlib.sha256(body).hexdigest() if mode != "cut" else "-"
        with lock, open(LOG, "a") as log:
            log.write(f"{generation} {number} {query.get('file', '')} {len(body)} {digest} {mode}\n")
        if mode == "cut":
            reset(conn)
        elif mode == "500":
            answer(conn, "HTTP/1.1 500 Internal Server Error", [], b"boom")
            conn.close()
        elif mode == "kill":
            kill(pidfile)
            conn.close()
        elif mode == "short":
            answer(conn, *forward(method, target, headers, body[:max(0, len(body) - 1 - len(body) // 10)]))
            conn.close()
        else:
            reply = forward(method, target, headers, body)
            if mode == "cut-after":
                reset(conn)
            elif mode == "500-after":
                answer(conn, "HTTP/1.1 500 Internal Server Error", [], b"boom")
                conn.close()
            elif mode == "kill-after":
                kill(pidfile)
                conn.close()
            else:
                answer(conn, *reply)
                conn.close()
    except (OSError, ConnectionError, ValueError):
        try:
            conn.close()
        except OSError:
            pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
