#!/usr/bin/env python3
"""A loopback web and Shoutcast server for the audio engine's network streams, on 127.0.0.1.

Each connection's request is read up to its blank line and recorded; the path chooses the answer:
  /body/N              HTTP/1.1 200 with Content-Length N and N body bytes.
  /close/N             HTTP/1.0 200 without a length: N bytes, then the connection closes.
  /icy/I/N/MODE        ICY 200 with icy-metaint I and icy- headers: N audio bytes with a metadata
                       block after every I of them. MODE: pair ("Alpha - Beta" and a stream URL),
                       solo ("Solo"), empty ("StreamTitle=';"), zero (length byte 0), full (255
                       blocks of 16 bytes).
  /ice/N.EXT           HTTP/1.0 200 with ice- headers and Content-Length N.
  /chunked/N           HTTP/1.1 200, N bytes in chunks of varied sizes (some with extensions).
  /chunkicy/I/N.mp3    chunked and with metadata every I bytes, the blocks crossing chunk borders.
  /redirect/K/REST     302 to /redirect/K-1/REST on this port, served as /REST at K = 0.
  /bare/K/REST         as /redirect, but the Location has no scheme.
  /relative/REST       302 to the path /REST alone.
  /otherhost/REST      302 to http://localhost:PORT/REST: another host name for this server.
  /status/CODE         a reply of that status and nothing more.
  /proto               a reply whose status line is not HTTP or ICY.
  /stall/N             Content-Length 2N, N bytes, then silence until the client gives up.
  /file/NAME           the bytes of the file NAME in --dir, sent as they stand (a whole reply).
Body byte i is (i * 7 + (i >> 8) * 13) & 255.

Files written into --dir: "port" once listening, and "events" (one JSON object per line: each
request's path and its whole header text). It ends by itself after --seconds.
"""
import argparse
import os
import time

from peerkit import Events, accept_until, listen, write_file

TITLES = {
    "pair": b"StreamTitle='Alpha - Beta';StreamUrl='http://example.invalid/now';",
    "solo": b"StreamTitle='Solo';",
    "empty": b"StreamTitle=';",
    "zero": b"",
    "full": b"StreamUrl='http://example.invalid/full';StreamTitle='" + b"F" * 3000 + b" - " + b"G" * 900 + b"';",
}


def body(count, start=0):
    return bytes(((i * 7 + (i >> 8) * 13) & 255) for i in range(start, start + count))


def meta_block(text, full=False):
    if full:
        return bytes([255]) + text.ljust(255 * 16, b"\0")[:255 * 16]
    blocks = (len(text) + 15) // 16
    return bytes([blocks]) + text.ljust(blocks * 16, b"\0")


def with_metadata(data, interval, text, full=False):
    out = b""
    for at in range(0, len(data), interval):
        piece = data[at:at + interval]
        out += piece
        if len(piece) == interval:
            out += meta_block(text, full)
    return out


def chunked(data):
    sizes = [1, 7, 100, 4096, 5000, 3, 2048]
    out = b""
    at = 0
    index = 0
    while at < len(data):
        size = sizes[index % len(sizes)]
        piece = data[at:at + size]
        extension = b";name=value" if index % 3 == 1 else b""
        out += b"%x%s\r\n" % (len(piece), extension) + piece + b"\r\n"
        at += size
        index += 1
    return out + b"0\r\nTrailer: none\r\n\r\n"


def answer(args, port, path, connection):
    parts = path.strip("/").split("/")
    kind = parts[0]
    if kind == "body":
        n = int(parts[1])
        return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Type: audio/x-raw\r\n\r\n" % n + body(n)
    if kind == "close":
        return b"HTTP/1.0 200 OK\r\nContent-Type: audio/x-raw\r\n\r\n" + body(int(parts[1]))
    if kind == "icy":
        interval, n, mode = int(parts[1]), int(parts[2]), parts[3]
        head = (b"ICY 200 OK\r\nicy-name: Loopback Radio\r\nicy-genre:Test\r\nicy-br: 128\r\n"
                b"icy-metaint:%d\r\n\r\n" % interval)
        return head + with_metadata(body(n), interval, TITLES[mode], mode == "full")
    if kind == "ice":
        n = int(parts[1].split(".")[0])
        head = (b"HTTP/1.0 200 OK\r\nice-name: Loopback Ice\r\nice-genre: Drone\r\nContent-Length: %d\r\n"
                b"ice-audio-info: channels=1\r\nice-bitrate: 64\r\n\r\n" % n)
        return head + body(n)
    if kind == "chunked":
        return b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body(int(parts[1])))
    if kind == "chunkicy":
        interval, n = int(parts[1]), int(parts[2].split(".")[0])
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nicy-metaint:%d\r\n\r\n" % interval
        return head + chunked(with_metadata(body(n), interval, TITLES["pair"]))
    if kind in ("redirect", "bare"):
        left = int(parts[1])
        rest = "/".join(parts[2:])
        if left == 0:
            return answer(args, port, "/" + rest, connection)
        target = "127.0.0.1:%d/%s/%d/%s" % (port, kind, left - 1, rest)
        if kind == "redirect":
            target = "http://" + target
        return b"HTTP/1.1 302 Found\r\nServer: loopback\r\nLocation: " + target.encode() + b"\r\n\r\n"
    if kind == "relative":
        return b"HTTP/1.1 301 Moved\r\nLocation: /" + "/".join(parts[1:]).encode() + b"\r\n\r\n"
    if kind == "otherhost":
        target = "http://localhost:%d/%s" % (port, "/".join(parts[1:]))
        return b"HTTP/1.1 307 Elsewhere\r\nLocation: " + target.encode() + b"\r\n\r\n"
    if kind == "status":
        return b"HTTP/1.1 %d Whatever\r\n\r\n" % int(parts[1])
    if kind == "proto":
        return b"RTSP/1.0 200 OK\r\n\r\n"
    if kind == "stall":
        n = int(parts[1])
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (2 * n) + body(n))
        # Silence until the client closes or the peer's time is up.
        connection.settimeout(args.seconds)
        try:
            while connection.recv(1):
                pass
        except OSError:
            pass
        return b""
    if kind == "file":
        with open(os.path.join(args.dir, os.path.basename(parts[1])), "rb") as source:
            return source.read()
    return b"HTTP/1.1 400 Unknown\r\n\r\n"


def serve(args, events, port, connection):
    try:
        connection.settimeout(10)
        request = b""
        while b"\r\n\r\n" not in request:
            piece = connection.recv(4096)
            if not piece:
                return
            request += piece
        text = request.decode("latin-1")
        path = text.split("\r\n")[0].split(" ")[1] if " " in text else "/"
        events.add(path=path, request=text)
        reply = answer(args, port, path, connection)
        if reply:
            connection.sendall(reply)
    except (OSError, ValueError, IndexError, KeyError) as error:
        events.add(error=repr(error))
    finally:
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=120)
    args = parser.parse_args()

    events = Events(args.dir)
    listener = listen(args.port)
    port = listener.getsockname()[1]
    write_file(args.dir, "port", str(port))
    accept_until(args.seconds, {listener: lambda connection, _: serve(args, events, port, connection)})
    time.sleep(0)


if __name__ == "__main__":
    main()
