#!/usr/bin/env python3
"""A profiling client of the audio engine's profiler server, on 127.0.0.1 only.

Every packet, both ways, is a 12-byte header (u32 total length, u32 milliseconds since the
profiler started, u8 type, u8 subtype, two zero bytes) and its payload, little-endian.

Modes:
  watch  subscribes to the CPU packets (type 3) and the DSP-graph packets (type 1) with interval
         0, reads until it has --cpu CPU packets and --dsp DSP packets, and prints one line per
         packet: "cpu <length> <dsp> <stream> <update>" or
         "dsp <length> <name>/<inputs>/<active>/<depth>,..." in record order.
  bad    sends a header that announces more payload than a request may carry, and prints
         "closed" when the server then closes the connection.

It retries connecting until the server listens and ends by itself after --seconds.
"""
import argparse
import socket
import struct
import sys
import time

HOST = "127.0.0.1"
HEADER = struct.Struct("<IIBBBB")


def connect(port, deadline):
    while True:
        try:
            return socket.create_connection((HOST, port), timeout=1.0)
        except OSError:
            if time.time() > deadline:
                sys.exit("no server on port %d" % port)
            time.sleep(0.05)


def request(kind, subtype, payload):
    return HEADER.pack(HEADER.size + len(payload), 0, kind, subtype, 0, 0) + payload


def read_exactly(sock, count, deadline):
    data = b""
    while len(data) < count:
        sock.settimeout(max(0.01, deadline - time.time()))
        part = sock.recv(count - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def watch(sock, args, deadline):
    sock.sendall(request(0, 0, struct.pack("<iii", 3, 0, 0)))
    sock.sendall(request(0, 0, struct.pack("<iii", 1, 0, 0)))
    cpu = dsp = 0
    while cpu < args.cpu or dsp < args.dsp:
        length, _, kind, subtype, _, _ = HEADER.unpack(read_exactly(sock, HEADER.size, deadline))
        payload = read_exactly(sock, length - HEADER.size, deadline)
        if kind == 3 and cpu < args.cpu:
            cpu += 1
            print("cpu %d %g %g %g" % ((length,) + struct.unpack("<fff", payload)))
        elif kind == 1 and dsp < args.dsp:
            dsp += 1
            records = []
            for at in range(0, len(payload), 45):
                _, name, inputs, active, depth = struct.unpack("<I32sIBi", payload[at:at + 45])
                records.append("%s/%d/%d/%d" % (name.rstrip(b"\0").decode("latin-1"), inputs, active, depth))
            print("dsp %d %s" % (length, ",".join(records)))


def bad(sock, deadline):
    sock.sendall(HEADER.pack(0xFFFFFFF0, 0, 0, 0, 0, 0))
    try:
        while time.time() < deadline:
            sock.settimeout(max(0.01, deadline - time.time()))
            if not sock.recv(65536):
                print("closed")
                return
    except (ConnectionResetError, socket.timeout):
        print("closed" if time.time() < deadline else "open")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["watch", "bad"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cpu", type=int, default=2)
    parser.add_argument("--dsp", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()
    deadline = time.time() + args.seconds
    sock = connect(args.port, deadline)
    if args.mode == "watch":
        watch(sock, args, deadline)
    else:
        bad(sock, deadline)
    sock.close()


if __name__ == "__main__":
    main()
