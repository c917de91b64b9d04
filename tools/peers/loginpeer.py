#!/usr/bin/env python3
"""The loopback login server (and, with --game, game server) of the Kestravel client, on 127.0.0.1.

It runs the key exchange and RC4 of the message channels (kvproto.py), greets the client and
answers its login (message 56) for the one account of --account and --password, whose user id and
token it recomputes as the login-client stand-in (tools/standin/kvloginclient) makes them: home
territory --home-territory (1 unless given), one character (--character) with an 8-byte summary, or none with --no-character. The login ends with the login
server's address (message 8), or with --accepted-eula N with the final values (message 27), the
first of which is the licence agreement version the account has accepted: territory 1's current
one is 1, for which the client asks for no agreement. A wrong
token is answered with message 3 and error --bad-login-error. A request for a new account (message
3) is answered with message 3: no error when its digest is that of --password with the address as
sent, lower-cased, else --bad-login-error.

Modes:
  normal             greets and answers as above.
  close-mid-message  sends the first half of the login's first reply, then closes.
  bad-districts      sends message 26 with a district index out of range right after the greeting.

The game server (--game) takes the 64 bytes of a transfer, runs the same key exchange, then asks
for the client's frame time (message 12), reports a latency (13) and a text (14); with --game-reason
it then sends that reason (11) and closes. With --game-script catalogue it sends instead a message
of each client module of channel 0 (CATALOGUE_SCRIPT), values out of range among them, and once
the client has sent a move request (message 70) the text {1, 2, "catalogue", "done"} (14); with
--game-script moves it sends nothing of its own and answers the move request with {1, 2, "moves",
"done"}. With --game-script travel it plays a stay on a map (serve_travel); travel-early-info sends
that stay's map information in the segment of its key exchange; world does so too and, once the
client has taken the map, puts the player into the world there and stays (worldstay.py). With --game-script creation it
plays the map of a character to be created (serve_creation); with create-character it stays
on that map, gives its player an agent, grants that agent the professions the client asks for,
answers the creation request and then plays travel-early-info's stay on the created character's
connections. With --game-script explored-map
it sends random explored-map bitmaps (exploredmap.py); with --game-script flood ten minutes of a
busy map's agents, paced by the client's frames (floodscene.py).

Files written into --dir: "port" and "gameport" once listening, "dhparams" (the client's
parameter block in hexadecimal) and "events" (one JSON object per line: what each connection
sent). Without --fresh-group it uses the loopback group, which the client takes for a login server
on a loopback address when its settings give no parameters; with it, a new group from openssl,
whose "dhparams" the client's settings must give (kv_fcsettings --key-exchange). It ends by itself
after --seconds.

Start for a manual run:
  python3 tools/peers/loginpeer.py --dir /tmp/kvpeer --port 6111 --game --game-port 6112 --seconds 3600
and start the client with -authsrv 127.0.0.1:6111; the game server must listen on the client's
server port (6112 unless the file-client profile names another). The login-client stand-in must be
archive file 376457.
"""
import argparse
import hashlib
import os
import secrets
import struct
import time

import exploredmap
import floodscene
import kvproto
import worldscenes
import worldstay
from peerkit import Events, accept_until, guarded, listen, receive_exactly, write_file

AUTH_HELLO = 0x000C0400
# Requests answered at once with message 3 and no error: validation, password reset, preferences,
# character request, play, rename, login code, the friend requests (by GUID, by name, rename) and
# the character summary the client stores on each arrival (the client sends its next request, a
# travel too, only once the one before is answered).
ANSWERED_REQUESTS = {23, 24, 33, 7, 10, 42, 50, 12, 26, 27, 9}
# A request for a new account: {serial, address, password digest, text}.
CREATE_ACCOUNT = 3
# Travel requests, answered with the game server's address.
TRAVEL_REQUESTS = {37, 41}
GAME_HELLO = 0x000C0500

# What --game-script catalogue sends: (message id, values); the second of a pair is out of range.
CATALOGUE_SCRIPT = [
    (43, 7, 0.5, 3), (43, 7, 2.0, 3),
    (261, 42),
    (25, 1, 2, [[5], [389]]), (25, 390, 2, [[5]]),
    (136, 1, [1.0, 2.0, 3.0], [-1.5, 2.25]),
    (257, 9, 8, "scene"),
    (262, 100, 1, 2, 3, worldscenes.coded("gadget")),
    (290, bytes(range(16)), "Guild Name", "TAG", "member", 1, 2, 3),
    (331, 1, 0, 4), (331, 1, 0, 5),
    (408, 12, 300, 1, 4, 2, 0),
    (414, [[876, 1], [877, 2]]),
    (470, [1, 2, 3], [[1, 2, 3], [4, 5, 6]]),
    (2, 0, 3), (2, 1, 3),
]


# The account's preferences the login hands the client (22): a block of the client's version with
# one record, the key map's entries that differ from the default one. They bind keyboard keys the
# default map leaves free ("B" and "N", the input layer's codes 66 and 78) to the next target (149)
# and the inventory (139), which the default map binds to no key.
ACCOUNT_PREFERENCES_VERSION = 8
ACCOUNT_KEYS = {66: 149, 78: 139}


# The account's values the accepted login lists, {u16 key, u16 value} pairs by rising key: key 2 (no
# screen reads it) is 6; key 1, the character slots beyond the first two, is not listed.
ACCOUNT_VALUES = [2, 0, 6, 0]


def account_preferences():
    """The account's preferences block: its version, then the key map record ('K': a 16-bit count,
    then a 16-bit key index and control key each)."""
    entries = b"".join(struct.pack("<HH", index, action) for index, action in sorted(ACCOUNT_KEYS.items()))
    body = struct.pack("<H", len(ACCOUNT_KEYS)) + entries
    return list(struct.pack("<H", ACCOUNT_PREFERENCES_VERSION) + b"K" + struct.pack("<H", len(body)) + body)


# The account's one character: its play restriction (0: it may play) and its summary, 8 bytes, the
# appearance alone (map 0).
PLAYABLE = 0
CHARACTER_SUMMARY = [0x21, 0, 0, 0, 0, 0, 0, 0]

# Whether the creation script has made a character, whose connections then play a stay on a map.
CREATED = False

# The map information of the travel scripts: player 12 on map 300, an outpost of district 4; its
# map file, and where the player's agent 5 stands on it.
TRAVEL_MAP_INFO = (0x198, 12, 300, 0, 4, 2, 0)
# The map a character is made on: the generated map table marks it as one that only passes the
# player on (tools/constgen.py's CREATION_MAP), so that leaving it for the world is no return to
# character select.
CREATION_MAP_INFO = (0x198, 12, 303, 0, 4, 2, 0)
TRAVEL_MAP_FILE = 5000
TRAVEL_POINT = (1.0, 2.0)
# The map load's connect flags: none. Bit 0 says the map opens with a cut-scene, whose start then
# ends the loading screen; the stay sends no cut-scene, so the loading screen hands over to the view.
TRAVEL_CONNECT_FLAGS = 0
PLAYER_AGENT = 5
# The account's one character, unless --character names another.
CHARACTER_NAME = "Kest Ravel"
# The character being created: player 12 again, with the same agent (message 88: player, agent,
# appearance, a byte value, flags, an unused word, the name still empty).
CREATION_PLAYER = (88, 12, PLAYER_AGENT, 0, 0, 0, 0, "")


def key_exchange_reply(connection, group):
    """Reads the client's key record; returns the ciphers and the reply, not yet sent."""
    head = receive_exactly(connection, 2)
    if head[0] != 0 or head[1] < 2:
        raise ValueError("client handshake record %r" % head)
    public = int.from_bytes(receive_exactly(connection, head[1] - 2), "little")
    server_bytes = secrets.token_bytes(20)
    return kvproto.Ciphers(public, group, server_bytes), bytes([1, 22]) + server_bytes


def key_exchange(connection, group):
    ciphers, reply = key_exchange_reply(connection, group)
    connection.sendall(reply)
    return ciphers


def client_digest(data):
    """SHA-1 of `data` as the client stores it: its five words little-endian."""
    digest = hashlib.sha1(data).digest()
    return b"".join(digest[i:i + 4][::-1] for i in range(0, 20, 4))


def utf16(text):
    return text.encode("utf-16-le")


class Channel:
    """One encrypted connection: decoded messages in, encoded messages out."""

    def __init__(self, connection, ciphers, client_defs, server_defs):
        self.connection = connection
        self.ciphers = ciphers
        self.reader = kvproto.Reader(client_defs)
        self.server_defs = server_defs

    def send(self, message_id, *values):
        self.send_raw(kvproto.message(self.server_defs, message_id, *values))

    def send_raw(self, plain):
        self.connection.sendall(self.ciphers.send.update(plain))

    def receive(self):
        data = self.connection.recv(65536)
        if not data:
            raise EOFError
        return self.reader.feed(self.ciphers.receive.update(data))


def serve_login(args, group, events, connection, number):
    account = args.account.lower()
    user_id = hashlib.sha1(utf16(account)).digest()[:16]
    token = hashlib.sha1(utf16(args.password) + utf16(account)).digest()[:16]
    words = struct.unpack("<4I", receive_exactly(connection, 16))
    events.add(conn=number, server="login", initial=list(words))
    if words[0] != AUTH_HELLO:
        raise ValueError("login hello %#x" % words[0])
    channel = Channel(connection, key_exchange(connection, group), kvproto.AUTH_CLIENT, kvproto.AUTH_SERVER)
    channel.send(1, secrets.randbits(32), 7, 3, 0)
    if args.mode == "bad-districts":
        channel.send(26, 0, [[12, 5]])
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="login", msg=message_id, values=values)
            if message_id in ANSWERED_REQUESTS:
                channel.send(3, values[0], 0)
                continue
            if message_id == CREATE_ACCOUNT:
                serial, address, digest, _ = values
                expected = client_digest(utf16(args.password[:100]) + utf16(address[:63]))
                good = address == address.lower() and digest == expected
                channel.send(3, serial, 0 if good else args.bad_login_error)
                continue
            if message_id in TRAVEL_REQUESTS:
                # The client connects to its own server port whatever port the address names.
                channel.send(9, values[0], 0, 0, struct.pack("<HHI", 2, 0, 0x0100007F).ljust(24, b"\0"), 0)
                continue
            if message_id != 56:
                continue
            serial, their_user, their_token, character = values
            if their_user != user_id or their_token != token:
                channel.send(3, serial, args.bad_login_error)
                continue
            accepted = kvproto.message(kvproto.AUTH_SERVER, 17, serial, args.home_territory, 2, b"\x11" * 8, b"\x22" * 8,
                                       b"\xAA" * 16, b"\xCC" * 16, 3, ACCOUNT_VALUES, 4, 5)
            if args.mode == "close-mid-message":
                channel.send_raw(accepted[:len(accepted) // 2])
                return
            channel.send_raw(accepted)
            channel.send(22, serial, account_preferences())
            if not args.no_character:
                channel.send(7, serial, b"\xCC" * 16, PLAYABLE, character or args.character, CHARACTER_SUMMARY)
            channel.send(20, serial, 0)
            if args.accepted_eula:
                # The login's end with the final values, the accepted agreement's version first.
                channel.send(27, serial, args.accepted_eula, 0, 0)
                continue
            address = struct.pack("<HHI", 2, 0, 0x0100007F).ljust(24, b"\0")
            channel.send(8, serial, 1, address, 0)


def serve_game(args, group, events, connection, number):
    words = struct.unpack("<16I", receive_exactly(connection, 64))
    events.add(conn=number, server="game", initial=list(words))
    if words[0] != GAME_HELLO:
        raise ValueError("game hello %#x" % words[0])
    if args.game_script in ("travel-early-info", "world") or (args.game_script == "create-character" and CREATED):
        # The map information rides in the key exchange's segment: the client reads it before it
        # handles its own connection result.
        ciphers, reply = key_exchange_reply(connection, group)
        channel = Channel(connection, ciphers, kvproto.GAME_CLIENT, kvproto.GAME_SERVER)
        connection.sendall(reply + ciphers.send.update(kvproto.message(kvproto.GAME_SERVER, *TRAVEL_MAP_INFO)))
        serve_travel(events, channel, number, send_info=False, hold=getattr(args, "hold_map_load", None),
                     world=args.game_script == "world", seconds=args.seconds, cues=getattr(args, "scene_cues", None))
        return
    channel = Channel(connection, key_exchange(connection, group), kvproto.GAME_CLIENT, kvproto.GAME_SERVER)
    if args.game_script in ("catalogue", "moves"):
        serve_scripted(events, channel, number, CATALOGUE_SCRIPT if args.game_script == "catalogue" else [],
                       args.game_script)
        return
    if args.game_script == "travel":
        serve_travel(events, channel, number)
        return
    if args.game_script in ("creation", "create-character"):
        serve_creation(events, channel, number, stay=args.game_script == "create-character")
        return
    if args.game_script == "explored-map":
        exploredmap.serve(events, channel, number, args.dir, write_file)
        return
    if args.game_script == "flood":
        floodscene.serve(events, channel, number)
        return
    channel.send(12)
    channel.send(13, 120)
    channel.send(14, 1, 2, "first", "second")
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
            if message_id == 9 and args.game_reason:
                channel.send(11, args.game_reason)
                return


def serve_scripted(events, channel, number, script, name):
    """Sends the messages of `script`, then records what the client sends and answers its move
    request (70) with the text {1, 2, name, "done"} (14)."""
    for entry in script:
        channel.send(*entry)
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
            if message_id == 70:
                channel.send(14, 1, 2, name, "done")


def serve_travel(events, channel, number, send_info=True, hold=None, world=False, seconds=60, cues=None):
    """A stay on map 300: the map information (unless sent already) once the client has sent its
    first message, so after the client handled its connection result; after the client's arrival
    (0x8F) a map load (0x194) of file 5000 at the player's point, which the client refuses (0x8A)
    or accepts (0x8E); then the end of the stay with reason 9, unless the load was accepted into
    the `world`: then the player stays there (worldstay.py) for the rest of `seconds`. With `hold`
    (a file's path) the map load waits until that file exists, at most 30 s: the client stays on
    its loading screen until its watcher lets it go on. In the world the scenes cued in folder
    `cues` are played (worldstay.py)."""
    began = time.monotonic()
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
            if send_info:
                channel.send(*TRAVEL_MAP_INFO)
                send_info = False
            if message_id == 0x8F:
                for _ in range(300 if hold else 0):
                    if os.path.exists(hold):
                        break
                    time.sleep(0.1)
                channel.send(0x194, TRAVEL_MAP_FILE, list(TRAVEL_POINT), 7, 128, TRAVEL_CONNECT_FLAGS, bytes(8))
            elif message_id == 0x8E and world:
                worldstay.arrive(channel, TRAVEL_MAP_INFO[1], PLAYER_AGENT, CHARACTER_NAME, TRAVEL_POINT)
                events.add(conn=number, server="game", arrived=list(TRAVEL_POINT))
                worldstay.stay(events, channel, number, TRAVEL_MAP_INFO[1], seconds - (time.monotonic() - began), cues)
                return
            elif message_id in (0x8A, 0x8E):
                channel.send(11, 9)
                return


def serve_creation(events, channel, number, stay=False):
    """The map of a character to be created: asks for the client's frame time (12); once the client
    has answered, says that the character is ready (393); the client's answer to that (0x88) ends
    the stay with reason 9, unless it is to `stay`: then the map information and the player's
    agent (88) come before the ready word, each profession request (94) is granted to that agent
    (182), and a creation request (137) is answered with the made character (391): a new key, the
    requested name, map 0 and the 8-byte summary, and the game connections that follow are that
    character's."""
    global CREATED
    channel.send(12)
    ready_sent = False
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
            if message_id == 0x88 and not stay:
                channel.send(11, 9)
                return
            if stay and message_id == 94:
                channel.send(182, PLAYER_AGENT, values[1], 0, 0)
            if stay and message_id == 137:
                CREATED = True
                channel.send(391, secrets.token_bytes(16), values[0], 0, CHARACTER_SUMMARY)
                continue
            if not ready_sent:
                if stay:
                    channel.send(*CREATION_MAP_INFO)
                    channel.send(*CREATION_PLAYER)
                channel.send(393)
                ready_sent = True


def serve(handler, args, group, events, connection, number):
    guarded(events, connection, number, args.seconds, lambda: handler(args, group, events, connection, number))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--game", action="store_true")
    parser.add_argument("--game-port", type=int, default=0)
    parser.add_argument("--game-reason", type=int, default=0)
    parser.add_argument("--game-script", choices=["", "catalogue", "moves", "travel", "travel-early-info", "world", "creation", "create-character", "explored-map", "flood"], default="")
    parser.add_argument("--account", default="player@example.com")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--character", default=CHARACTER_NAME)
    parser.add_argument("--no-character", action="store_true")
    parser.add_argument("--home-territory", type=int, default=1)
    parser.add_argument("--bad-login-error", type=int, default=24)
    parser.add_argument("--accepted-eula", type=int, default=0)
    parser.add_argument("--mode", choices=["normal", "close-mid-message", "bad-districts"], default="normal")
    parser.add_argument("--fresh-group", action="store_true")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    group = kvproto.fresh_group() if args.fresh_group else kvproto.loopback_group()
    events = Events(args.dir)
    write_file(args.dir, "dhparams", group.block().hex())
    listeners = [(listen(args.port), serve_login, "port")]
    if args.game:
        listeners.append((listen(args.game_port), serve_game, "gameport"))
    for listener, _, name in listeners:
        write_file(args.dir, name, str(listener.getsockname()[1]))

    accept_until(args.seconds, {listener: lambda c, n, h=handler: serve(h, args, group, events, c, n)
                                for listener, handler, _ in listeners})


if __name__ == "__main__":
    main()
