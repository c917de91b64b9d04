#!/usr/bin/env python3
"""The mail peer of the crash-report tests.

Plays the error-report service on 127.0.0.1 only: an SMTP server (aiosmtpd) that records every
message it accepts, optionally behind the report server's front, which takes one leading byte
before the SMTP conversation. It ends by itself after the expected number of messages or a time
limit.

Files written into --dir: "port" (the port to connect to, once listening), "mark" (the leading
byte in hexadecimal, front only), for each message "envelope-<n>.txt" (lines helo=, from= and one
rcpt= per recipient) and "message-<n>.eml" (the data as received, transparency undone), and at the
end "done".
"""
import argparse
import asyncio
import os
import socket
import threading
import time

from aiosmtpd.controller import Controller

HOST = "127.0.0.1"


def free_port():
    with socket.socket() as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def write_file(directory, name, data):
    temporary = os.path.join(directory, name + ".tmp")
    with open(temporary, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    os.replace(temporary, os.path.join(directory, name))


class Recorder:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0
        self.received = threading.Event()

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        lines = ["helo=" + session.host_name, "from=" + envelope.mail_from]
        lines += ["rcpt=" + recipient for recipient in envelope.rcpt_tos]
        write_file(self.directory, "message-%d.eml" % self.count, envelope.content)
        write_file(self.directory, "envelope-%d.txt" % self.count, "\n".join(lines) + "\n")
        self.received.set()
        return "250 Message accepted"


async def pipe(reader, writer, dribble):
    try:
        while True:
            data = await reader.read(4096)
            if not data:
                break
            if dribble:
                for i in range(len(data)):
                    writer.write(data[i:i + 1])
                    await writer.drain()
                    await asyncio.sleep(0.002)
            else:
                writer.write(data)
                await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


async def front(args, smtp_port, ready):
    """The report server's front: one leading byte, then the SMTP server's conversation."""

    async def serve(client_reader, client_writer):
        first = await client_reader.read(1)
        write_file(args.dir, "mark", first.hex())
        if first != b"\x08":
            client_writer.close()
            return
        server_reader, server_writer = await asyncio.open_connection(HOST, smtp_port)
        if args.multiline:
            # A greeting of two lines: only the last, "220 ...", ends the reply.
            client_writer.write(b"220-Kestravel test peer\r\n")
        await asyncio.gather(pipe(client_reader, server_writer, False),
                             pipe(server_reader, client_writer, args.dribble))

    server = await asyncio.start_server(serve, HOST, args.port or 0)
    ready.append(server.sockets[0].getsockname()[1])
    async with server:
        await asyncio.sleep(args.seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--front", action="store_true", help="take the report server's leading byte")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (0: a free one)")
    parser.add_argument("--messages", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--dribble", action="store_true", help="send replies one byte at a time")
    parser.add_argument("--multiline", action="store_true", help="greet with a two-line reply")
    args = parser.parse_args()

    recorder = Recorder(args.dir)
    smtp_port = free_port() if args.front or not args.port else args.port
    controller = Controller(recorder, hostname=HOST, port=smtp_port)
    controller.start()
    try:
        if args.front:
            ready = []
            loop = asyncio.new_event_loop()
            thread = threading.Thread(target=loop.run_until_complete, args=(front(args, smtp_port, ready),),
                                      daemon=True)
            thread.start()
            while not ready:
                time.sleep(0.01)
            write_file(args.dir, "port", str(ready[0]))
        else:
            write_file(args.dir, "port", str(smtp_port))
        deadline = time.monotonic() + args.seconds
        while recorder.count < args.messages and time.monotonic() < deadline:
            recorder.received.wait(0.1)
        # The client's QUIT and the close that follows.
        time.sleep(1)
    finally:
        controller.stop()
        write_file(args.dir, "done", str(recorder.count))


if __name__ == "__main__":
    main()
