#!/usr/bin/env python3
"""The loopback file server of the Kestravel client, on 127.0.0.1.

It greets each connection with its server information (program file id, manifest id, a value),
then serves the files the client requests by id from --content, a folder holding each file's
content under its id in decimal ("8193"), and, where a test prepared them, the file compressed in
the program's own format ("8193.z") or as a delta against an older version ("8193-8192.z"); a file
without them goes out stored, as it is. The CRC of each file is Python's zlib CRC-32 over its
content followed by its id. Files go out in data packets of varying sizes (some read in place by
the client, some gathered), within the acknowledgement window the client sets, with the server's
sequence byte echoing the client's.

Modes (--mode):
  normal          serves what is asked.
  corrupt-once    the first time --fault-file goes out, one of its bytes is flipped.
  die-after       after --fault-bytes bytes of file data it closes every connection and stops listening.
  stall-after     after --fault-bytes bytes of file data it sends nothing more, but keeps reading.
With --info-delay the server information goes out that many seconds after the greeting.

With --game, connections whose first byte is not the file greeting's get the loopback game server
of loginpeer.py, so that one port serves both, as the client's one server port asks; with
--game-script travel it plays loginpeer.py's stay on a map (travel-early-info and world as there), with
create-character its creation of a character. With world and --scene-cues the stay plays the scenes
the road cues in that folder (worldscenes.py).

Files written into --dir: "port" once listening, and "events" (one JSON object per line: what each
connection sent and what was served). It ends by itself after --seconds.

Start for a manual run:
  python3 tools/peers/filepeer.py --dir /tmp/kvfiles --content /tmp/kvcontent --port 6112 --game \
      --seconds 3600
"""
import argparse
import os
import socket
import struct
import threading
import time
import zlib

from peerkit import Events, accept_until, guarded, listen, receive_exactly, write_file

FIRST_SEQUENCE = 0xF1
GREETING = bytes([1, 0, 0, 0, 0, FIRST_SEQUENCE, 0, 16, 0]) + struct.pack("<III", 1, 0, 0)
INITIAL_WINDOW = 16384
# Payload sizes of the data packets, in turn: 1456 bytes make a packet of 1460, the largest read
# where it lies; 1457 the smallest gathered one.
CHUNKS = (1456, 4096, 1457, 32768, 700)


class Shared:
    """What every connection of the peer shares: its fault and its counters."""

    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.data_bytes = 0
        self.corrupted = False
        self.dead = False
        self.connections = []


class FileConnection:
    def __init__(self, shared, events, connection, number):
        self.shared = shared
        self.args = shared.args
        self.events = events
        self.connection = connection
        self.number = number
        self.lock = threading.Condition()
        self.sequence = FIRST_SEQUENCE
        self.window = INITIAL_WINDOW
        self.unacked = 0
        self.queue = []
        self.sending = 0
        self.closed = False
        self.chunk = 0

    def packet(self, kind, payload=b""):
        with self.lock:
            sequence = self.sequence
        return struct.pack("<BBH", sequence, kind, 4 + len(payload)) + payload

    def send(self, kind, payload=b""):
        self.connection.sendall(self.packet(kind, payload))

    def file(self, file_id, delta):
        """The header fields and the bytes that go out for `file_id` against `delta`."""
        base = os.path.join(self.args.content, str(file_id))
        with open(base, "rb") as source:
            content = source.read()
        crc = zlib.crc32(content + struct.pack("<I", file_id)) & 0xFFFFFFFF
        for name in (("%s-%d.z" % (base, delta)) if delta else None, base + ".z"):
            if name and os.path.exists(name):
                with open(name, "rb") as source:
                    return content, crc, source.read(), name != base + ".z"
        return content, crc, content, False

    def reader(self):
        buffer = b""
        try:
            while True:
                data = self.connection.recv(65536)
                if not data:
                    break
                buffer += data
                while len(buffer) >= 4:
                    sequence, kind, length = struct.unpack_from("<BBH", buffer)
                    if len(buffer) < length:
                        break
                    payload, buffer = buffer[4:length], buffer[length:]
                    self.handle(sequence, kind, payload)
        except OSError:
            pass
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def handle(self, sequence, kind, payload):
        with self.lock:
            # The server's sequence echoes the client's: that is how the client times round trips.
            self.sequence = sequence
            if kind == 3:
                pairs = [list(struct.unpack_from("<II", payload, i)) for i in range(0, len(payload), 8)]
                self.queue.extend(pairs)
                self.events.add(conn=self.number, requests=pairs)
            elif kind == 7:
                value = struct.unpack_from("<I", payload)[0]
                self.unacked = max(0, self.unacked - value)
                self.events.add(conn=self.number, ack=value)
            elif kind == 8:
                self.events.add(conn=self.number, keepalive=True)
            elif kind == 15:
                self.events.add(conn=self.number, flush=True, dropped=len(self.queue))
                self.queue = []
                flush_answer = self.sending
            elif kind == 16:
                self.window = struct.unpack_from("<II", payload)[1]
                self.events.add(conn=self.number, window=self.window)
            else:
                self.events.add(conn=self.number, unexpected=kind)
            self.lock.notify_all()
        if kind == 15:
            self.send(15, struct.pack("<I", flush_answer))

    def wait_for_window(self):
        with self.lock:
            while self.unacked >= self.window and not self.closed:
                self.lock.wait(0.5)
            return not self.closed

    def fault(self, count):
        """Counts `count` data bytes; answers whether the peer must stop sending now."""
        shared = self.shared
        with shared.lock:
            shared.data_bytes += count
            if self.args.mode not in ("die-after", "stall-after") or shared.data_bytes < self.args.fault_bytes:
                return False
            first = not shared.dead
            shared.dead = True
        if first:
            self.events.add(conn=self.number, fault=self.args.mode, after=shared.data_bytes)
        if self.args.mode == "die-after":
            for connection in list(shared.connections):
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        return True

    def serve_one(self, file_id, delta):
        content, crc, data, as_delta = self.file(file_id, delta)
        if self.args.mode == "corrupt-once" and file_id == self.args.fault_file:
            with self.shared.lock:
                corrupt = not self.shared.corrupted
                self.shared.corrupted = True
            if corrupt:
                data = bytearray(data)
                data[len(data) // 2] ^= 0x40
                data = bytes(data)
        self.events.add(conn=self.number, sent=file_id, delta=delta if as_delta else 0, bytes=len(data))
        self.send(5, struct.pack("<IIII", file_id, len(content), len(data), crc))
        at = 0
        while at < len(data):
            if not self.wait_for_window():
                return False
            size = CHUNKS[self.chunk % len(CHUNKS)]
            self.chunk += 1
            piece = data[at:at + size]
            with self.lock:
                self.unacked += len(piece)
            self.send(6, piece)
            at += len(piece)
            if self.fault(len(piece)):
                return False
        return True

    def serve(self):
        receive_exactly(self.connection, len(GREETING))
        self.events.add(conn=self.number, hello=True)
        threading.Thread(target=self.reader, daemon=True).start()
        if self.args.info_delay:
            time.sleep(self.args.info_delay)
        info = struct.pack("<IIIIIII", self.args.value, self.args.manifest_id, self.args.program_file, 0, 0, 0, 0)
        self.send(2, info)
        while True:
            with self.lock:
                while not self.queue and not self.closed:
                    self.lock.wait(0.5)
                if self.closed:
                    return
                file_id, delta = self.queue.pop(0)
                self.sending = file_id
            if self.shared.dead:
                # Stalled: the connection stays, the data does not come.
                with self.lock:
                    while not self.closed:
                        self.lock.wait(0.5)
                return
            if not self.serve_one(file_id, delta):
                continue
            with self.lock:
                self.sending = 0


def serve(args, shared, events, connection, number):
    def body():
        first = connection.recv(1, socket.MSG_PEEK)
        if args.game and first and first[0] != 1:
            import loginpeer
            import kvproto
            events.add(conn=number, game=True)
            game_args = argparse.Namespace(game_reason=0, game_script=args.game_script, seconds=args.seconds,
                                           hold_map_load=args.hold_map_load, scene_cues=args.scene_cues)
            loginpeer.serve_game(game_args, kvproto.loopback_group(), events, connection, number)
            return
        FileConnection(shared, events, connection, number).serve()

    guarded(events, connection, number, args.seconds, body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--program-file", type=int, default=4102)
    parser.add_argument("--manifest-id", type=int, default=4097)
    parser.add_argument("--value", type=int, default=0)
    parser.add_argument("--mode", choices=["normal", "corrupt-once", "die-after", "stall-after"], default="normal")
    parser.add_argument("--fault-file", type=int, default=0)
    parser.add_argument("--fault-bytes", type=int, default=0)
    parser.add_argument("--info-delay", type=float, default=0)
    parser.add_argument("--game", action="store_true")
    parser.add_argument("--game-script", choices=["", "travel", "travel-early-info", "world", "create-character"], default="")
    # travel-early-info and world: the map load waits until this file exists (the road's loading screen).
    parser.add_argument("--hold-map-load")
    # world: the folder in which the road cues the scenes of worldscenes.py.
    parser.add_argument("--scene-cues")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    events = Events(args.dir)
    shared = Shared(args)
    listener = listen(args.port)
    write_file(args.dir, "port", str(listener.getsockname()[1]))

    def accept(connection, number):
        shared.connections.append(connection)
        serve(args, shared, events, connection, number)

    accept_until(args.seconds, {listener: accept}, stop=lambda: args.mode == "die-after" and shared.dead)
    # A dead server stays dead: no connection of it lives on.
    if args.mode == "die-after":
        for connection in shared.connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        time.sleep(0.5)


if __name__ == "__main__":
    main()
