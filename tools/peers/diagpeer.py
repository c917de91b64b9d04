#!/usr/bin/env python3
"""The loopback web page of the network diagnostic's external-address test, on 127.0.0.1.

Each connection's request is read up to its blank line and recorded; the answer is a small HTML
page whose body names an address from the documentation range, then the connection closes.

Modes (--mode):
  normal    the page "<html>...<BODY>Current IP Address: 203.0.113.7</body></html>".
  no-body   a page without a body element.
  huge      a body of --huge-bytes bytes, far more than any address page.

Files written into --dir: "port" once listening, and "events" (one JSON object per line: each
request's first line and Host header). It ends by itself after --seconds.
"""
import argparse
import json
import os
import threading

from peerkit import accept_until, listen, write_file


def page(args):
    if args.mode == "no-body":
        return b"<html><head><title>Address</title></head></html>"
    if args.mode == "huge":
        return b"<html><body>" + b"x" * args.huge_bytes + b"</body></html>"
    return b"<html><head><title>Address</title></head><BODY>Current IP Address: 203.0.113.7</body></html>"


def serve(args, lock, connection):
    try:
        connection.settimeout(args.seconds)
        request = b""
        while b"\r\n\r\n" not in request:
            piece = connection.recv(4096)
            if not piece:
                return
            request += piece
        lines = request.decode("latin-1").split("\r\n")
        host = next((line[5:].strip() for line in lines if line.lower().startswith("host:")), "")
        with lock, open(os.path.join(args.dir, "events"), "a") as out:
            out.write(json.dumps({"request": lines[0], "host": host}) + "\n")
        body = page(args)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                           b"Content-Length: %d\r\n\r\n" % len(body) + body)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", choices=["normal", "no-body", "huge"], default="normal")
    parser.add_argument("--huge-bytes", type=int, default=1 << 20)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    lock = threading.Lock()
    listener = listen(args.port)
    write_file(args.dir, "port", str(listener.getsockname()[1]))
    accept_until(args.seconds, {listener: lambda connection, _: serve(args, lock, connection)})

if __name__ == "__main__":
    main()
