"""What the loopback peers share: their files for the tests, the events they record, reading a
connection and accepting connections on 127.0.0.1 until their time is up."""
import json
import os
import socket
import threading
import time

HOST = "127.0.0.1"


def write_file(directory, name, data):
    """Writes a text file the test may poll for: it appears whole or not at all."""
    temporary = os.path.join(directory, name + ".part")
    with open(temporary, "w") as out:
        out.write(data)
    os.replace(temporary, os.path.join(directory, name))


class Events:
    """The peer's record "events" in its folder: one JSON object per line, bytes in hexadecimal."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "events")
        self.lock = threading.Lock()

    def add(self, **fields):
        line = json.dumps(fields, default=lambda b: b.hex() if isinstance(b, (bytes, bytearray)) else str(b))
        with self.lock, open(self.path, "a") as out:
            out.write(line + "\n")


def receive_exactly(connection, count):
    data = b""
    while len(data) < count:
        piece = connection.recv(count - len(data))
        if not piece:
            raise EOFError
        data += piece
    return data


def listen(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((HOST, port))
    listener.listen(8)
    listener.settimeout(0.2)
    return listener


def accept_until(seconds, listeners, stop=lambda: False):
    """Hands each connection that one of `listeners` ({listener: handler}) accepts to its handler,
    with the connection's number, on a thread of its own, until `seconds` have passed or `stop()`
    holds; then closes the listeners."""
    deadline = time.monotonic() + seconds
    number = 0
    while time.monotonic() < deadline and not stop():
        for listener, handler in listeners.items():
            try:
                connection, _ = listener.accept()
            except socket.timeout:
                continue
            number += 1
            threading.Thread(target=handler, args=(connection, number), daemon=True).start()
    for listener in listeners:
        listener.close()


def guarded(events, connection, number, seconds, body):
    """Runs `body` on a connection bounded by `seconds` of silence: a client that ends the
    connection is normal, a protocol fault of the client is recorded; the connection is closed
    either way."""
    try:
        connection.settimeout(seconds)
        body()
    except (EOFError, OSError):
        pass
    except Exception as error:  # a protocol fault of the client: say what, and close
        events.add(conn=number, error=repr(error))
    finally:
        connection.close()
        events.add(conn=number, closed=True)
