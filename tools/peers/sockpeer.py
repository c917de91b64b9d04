#!/usr/bin/env python3
"""The TCP peer of the executive's socket tests, on 127.0.0.1 only.

Modes:
  echo   sends back every byte it receives; with --bytes N it closes once N bytes came back.
  send   sends --bytes N bytes (byte i is i % 251), then reads until the client closes.
  hold   accepts and reads until the client closes, sending nothing.
  stall  accepts nothing: a listener whose only queue place its own filler connection takes,
         so that a further connect stays pending.

Files written into --dir: "port" once listening, and per connection "received-<n>" (bytes it got,
written when the connection ended) and "closed-<n>" (written when the connection ended). It ends
by itself after --seconds.
"""
import argparse
import os
import socket
import threading
import time

HOST = "127.0.0.1"


def write_file(directory, name, data):
    temporary = os.path.join(directory, name + ".part")
    with open(temporary, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("ascii"))
    os.replace(temporary, os.path.join(directory, name))


def serve(args, connection, number):
    received = bytearray()
    try:
        if args.mode == "send":
            connection.sendall(bytes(i % 251 for i in range(args.bytes)))
        while True:
            data = connection.recv(65536)
            if not data:
                break
            received += data
            if args.mode == "echo":
                connection.sendall(data)
                if args.bytes and len(received) >= args.bytes:
                    break
    except OSError:
        pass
    finally:
        connection.close()
        write_file(args.dir, "received-%d" % number, bytes(received))
        write_file(args.dir, "closed-%d" % number, "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--mode", choices=["echo", "send", "hold", "stall"], required=True)
    parser.add_argument("--bytes", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()

    listener = socket.socket()
    listener.bind((HOST, 0))
    fillers = []
    if args.mode == "stall":
        listener.listen(0)
        for _ in range(2):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex(listener.getsockname())
            fillers.append(filler)
        time.sleep(0.3)
    else:
        listener.listen(8)
    write_file(args.dir, "port", str(listener.getsockname()[1]))

    deadline = time.monotonic() + args.seconds
    number = 0
    while time.monotonic() < deadline:
        if args.mode == "stall":
            time.sleep(0.1)
            continue
        listener.settimeout(max(0.05, min(0.5, deadline - time.monotonic())))
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        connection.settimeout(max(0.05, deadline - time.monotonic()))
        number += 1
        threading.Thread(target=serve, args=(args, connection, number), daemon=True).start()
    listener.close()


if __name__ == "__main__":
    main()
