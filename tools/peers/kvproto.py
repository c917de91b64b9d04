"""The server side of the Kestravel message channels, for the loopback peers.

Key exchange: the client sends {0, n + 2, its public value A, little-endian}; the server answers
{1, 22, 20 bytes S}. Both sides take the first 20 bytes of the shared value A^y mod P (little-endian,
zero-padded), XOR S into them, stir them with five SHA-1 steps (the fourth and fifth reuse the
register roles of the first and second) and key RC4 with the result, one state per direction,
both starting alike. Messages: a 16-bit id (bit 15 set by the client) and the fields of its
definition, little-endian, byte-aligned.
"""
import re
import secrets
import struct
import subprocess

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # older releases keep it among the primitives
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4
from cryptography.hazmat.primitives.ciphers import Cipher

# The loopback deployment's group: generator 2, this prime, and the server's private exponent,
# whose public values the client takes only for a login server on a loopback address.
LOOPBACK_PRIME = int(
    "b15093e922b296f812cb08fb2056f0abf97f05d0337aee445cf229440db355f3"
    "c1f5e13f0a8bfb8f939221030add87fbcdc36adfb5f94b72f4fcd58aed006d4f", 16)
LOOPBACK_PRIVATE = int(
    "7e1d830e6726b09203d2d6f72916678e9796a13878f17202595fa4c95be18f13"
    "f57e845bd5a97d874de4b42c782e28f700ebfe902b70c0ed877b57beb2cd3d3f", 16)
LOOPBACK_GENERATOR = 2


class Group:
    def __init__(self, prime, generator, private):
        self.prime = prime
        self.generator = generator
        self.private = private
        self.public = pow(generator, private, prime)

    def block(self):
        """The client's 136-byte parameter block of this group."""
        return (struct.pack("<II", 1, self.generator) + self.prime.to_bytes(64, "little") +
                self.public.to_bytes(64, "little"))


def loopback_group():
    return Group(LOOPBACK_PRIME, LOOPBACK_GENERATOR, LOOPBACK_PRIVATE)


def fresh_group():
    """A new 512-bit group from openssl and a new private exponent."""
    text = subprocess.run("openssl dhparam 512 2>/dev/null | openssl dhparam -noout -text",
                          shell=True, capture_output=True, text=True, check=True).stdout
    prime = int("".join(re.findall(r"[0-9a-f]{2}", text.split("P:")[1].split("G:")[0])), 16)
    generator = int(re.search(r"G: *(\d+)", text).group(1))
    return Group(prime, generator, secrets.randbits(500) | 1)


def _rotl(value, bits):
    return ((value << bits) | (value >> (32 - bits))) & 0xFFFFFFFF


def key_mix(key):
    """The servers' five SHA-1 steps over a key of at most 20 bytes."""
    m = bytearray(20)
    for i, b in enumerate(key):
        m[i] ^= b
    w = list(struct.unpack("<5I", bytes(m)))
    a, b, c, d, e = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0
    k1, k2 = 0x5A827999, 0x6ED9EBA1
    ch = lambda x, y, z: (x & y) | (~x & z)
    par = lambda x, y, z: x ^ y ^ z
    e = (e + _rotl(a, 5) + ch(b, c, d) + w[0] + k1) & 0xFFFFFFFF
    b = _rotl(b, 30)
    d = (d + _rotl(e, 5) + ch(a, b, c) + w[1] + k1) & 0xFFFFFFFF
    a = _rotl(a, 30)
    c = (c + _rotl(d, 5) + ch(e, a, b) + w[2] + k1) & 0xFFFFFFFF
    e = _rotl(e, 30)
    e = (e + _rotl(a, 5) + par(b, c, d) + w[3] + k2) & 0xFFFFFFFF
    b = _rotl(b, 30)
    d = (d + _rotl(e, 5) + par(a, b, c) + w[4] + k2) & 0xFFFFFFFF
    a = _rotl(a, 30)
    w = [(x + y) & 0xFFFFFFFF for x, y in zip(w, [a, b, c, d, e])]
    return struct.pack("<5I", *w)


class Ciphers:
    """Both directions of one connection."""

    def __init__(self, client_public, group, server_bytes):
        shared = pow(client_public, group.private, group.prime)
        key = shared.to_bytes(64, "little")[:20]
        mixed = key_mix(bytes(x ^ y for x, y in zip(key, server_bytes)))
        self.receive = Cipher(ARC4(mixed), mode=None).encryptor()
        self.send = Cipher(ARC4(mixed), mode=None).encryptor()


# --- Field tokens ---

def _field(token):
    m = re.fullmatch(r"u(8|16|32)", token)
    if m:
        return ("int", int(m.group(1)) // 8)
    if re.fullmatch(r"w32\.\d+", token):
        return ("int", 4)
    m = re.fullmatch(r"(f32|v2|v3)(\.\d+)?", token)
    if m:
        return ("float", {"f32": 1, "v2": 2, "v3": 3}[m.group(1)])
    m = re.fullmatch(r"b9?\[(\d+)\]", token)
    if m:
        return ("bytes", int(m.group(1)))
    m = re.fullmatch(r"s\[(\d+)\]", token)
    if m:
        return ("string", int(m.group(1)))
    m = re.fullmatch(r"u(8|16|32)\[0-(\d+)\]", token)
    if m:
        return ("array", int(m.group(1)) // 8, int(m.group(2)))
    raise ValueError(token)


def parse_definition(text):
    """Fields of a catalogue row such as "u32 s[20] {0-11: u8 u8}"."""
    group = re.fullmatch(r"(.*)\{0-(\d+): (.*)\}", text.strip())
    if group:
        head = [_field(t) for t in group.group(1).split()]
        return head + [("group", int(group.group(2)), [_field(t) for t in group.group(3).split()])]
    return [_field(t) for t in text.split()]


def encode_fields(fields, values):
    out = bytearray()
    values = list(values)
    for field in fields:
        kind = field[0]
        if kind == "int":
            out += int(values.pop(0)).to_bytes(4, "little")[:field[1]]
        elif kind == "float":
            value = values.pop(0)
            out += struct.pack("<%df" % field[1], *(value if field[1] > 1 else [value]))
        elif kind == "bytes":
            data = bytes(values.pop(0))
            out += data[:field[1]].ljust(field[1], b"\0")
        elif kind == "string":
            text = values.pop(0)
            out += struct.pack("<H", len(text)) + text.encode("utf-16-le")
        elif kind == "array":
            items = values.pop(0)
            out += struct.pack("<H", len(items))
            for item in items:
                out += int(item).to_bytes(field[1], "little")
        elif kind == "group":
            repeats = values.pop(0)
            out += bytes([len(repeats)])
            for repeat in repeats:
                out += encode_fields(field[2], repeat)
    return bytes(out)


class Reader:
    """Decodes messages from a byte stream as they become whole."""

    def __init__(self, definitions, client_ids=True):
        self.definitions = definitions
        self.client_ids = client_ids
        self.buffer = bytearray()

    def feed(self, data):
        self.buffer += data
        messages = []
        while True:
            decoded = self._one()
            if decoded is None:
                return messages
            messages.append(decoded)

    def _one(self):
        if len(self.buffer) < 2:
            return None
        word = struct.unpack_from("<H", self.buffer)[0]
        if self.client_ids:
            if not word & 0x8000:
                raise ValueError("client message id without bit 15: %#x" % word)
            word &= 0x7FFF
        fields = self.definitions[word]
        try:
            values, end = _decode(fields, self.buffer, 2)
        except IndexError:
            return None
        del self.buffer[:end]
        return word, values


def _take(buffer, at, count):
    if at + count > len(buffer):
        raise IndexError
    return bytes(buffer[at:at + count]), at + count


def _decode(fields, buffer, at):
    values = []
    for field in fields:
        kind = field[0]
        if kind == "int":
            data, at = _take(buffer, at, field[1])
            values.append(int.from_bytes(data, "little"))
        elif kind == "float":
            data, at = _take(buffer, at, 4 * field[1])
            floats = list(struct.unpack("<%df" % field[1], data))
            values.append(floats if field[1] > 1 else floats[0])
        elif kind == "bytes":
            data, at = _take(buffer, at, field[1])
            values.append(data)
        elif kind == "string":
            data, at = _take(buffer, at, 2)
            length = struct.unpack("<H", data)[0]
            if length >= field[1]:
                raise ValueError("string of %d characters in s[%d]" % (length, field[1]))
            data, at = _take(buffer, at, 2 * length)
            values.append(data.decode("utf-16-le"))
        elif kind == "array":
            data, at = _take(buffer, at, 2)
            count = struct.unpack("<H", data)[0]
            data, at = _take(buffer, at, count * field[1])
            values.append([int.from_bytes(data[i:i + field[1]], "little") for i in range(0, len(data), field[1])])
        elif kind == "group":
            data, at = _take(buffer, at, 1)
            repeats = []
            for _ in range(data[0]):
                repeat, at = _decode(field[2], buffer, at)
                repeats.append(repeat)
            values.append(repeats)
    return values, at


def message(definitions, message_id, *values):
    """A server message: its id word and its fields."""
    return struct.pack("<H", message_id) + encode_fields(definitions[message_id], values)


# --- The login server's catalogue (channel 3) ---

AUTH_CLIENT = {i: parse_definition(t) for i, t in {
    0: "u32", 1: "s[32] s[32]", 2: "u32 b[16]", 3: "u32 s[64] b9[20] s[26]", 5: "u32 u32 b9[20] b9[20] s[64]",
    7: "u32 s[20]",
    9: "u32 s[20] u8[0-64]", 10: "u32 s[20]", 11: "u32 u32 u32 u32", 12: "u32 u32 b[16]", 13: "u32", 14: "u32",
    15: "u8[0-92] b[16]", 17: "s[256]", 22: "u32", 23: "u32", 24: "u32 s[64]", 25: "u32 u32 b9[20] b9[20]",
    26: "u32 u32 s[20] s[20]", 27: "u32 b[16] s[20]", 32: "u32 u8[0-512]", 33: "u32 u32", 35: "u32",
    37: "u32 u32 u32 u32 u32 b[16]", 38: "u8", 41: "u32 u32 u32 u32 u32 u32", 42: "u32 s[20] s[20]",
    50: "u32 s[10]", 56: "u32 b[16] b[16] s[20]",
}.items()}

AUTH_SERVER = {i: parse_definition(t) for i, t in {
    0: "u32", 1: "u32 u32 u32 u32", 3: "u32 u32", 4: "u32 s[2048]", 7: "u32 b[16] u32 s[20] u8[0-64]",
    8: "u32 u32 b[24] u32", 9: "u32 u32 u32 b[24] u32", 13: "u32 u32 s[256] s[256]",
    17: "u32 u32 u32 b[8] b[8] b[16] b[16] u32 u8[0-200] u8 u32", 20: "u32 u32", 22: "u32 u8[0-2048]",
    23: "u8[0-4096]", 26: "u32 {0-11: u8 u8}", 27: "u32 u32 u32 u32", 34: "u32 b[12]",
}.items()}

# --- The game-server client's own game commands (channel 0) ---

GAME_CLIENT = {i: parse_definition(t) for i, t in {8: "", 9: "u32", 10: "", 11: ""}.items()}
GAME_SERVER = {i: parse_definition(t) for i, t in {
    10: "u32 u32", 11: "u32", 12: "", 13: "u32", 14: "u32 u32 s[256] s[256]"}.items()}

# --- A message or two of each client module of channel 0, for the scripted game server ---

GAME_CLIENT.update({i: parse_definition(t) for i, t in {70: "v2.1 u32", 98: "w32.1 s[138]"}.items()})
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    2: "u8 u32", 25: "u16 u8 {0-64: u32}", 43: "u32 f32 u8", 136: "u8 v3 v2.1", 257: "u32 u16 s[80]",
    261: "u32", 262: "w32.1 u32 u32 u8 s[32]", 290: "b[16] s[32] s[6] s[20] u32 u32 u8", 331: "u16 u8 u8",
    408: "w32.5 u16 u8 u32 u8 u8", 414: "{0-16: u16 u32}", 470: "u16[0-16] {0-16: u32 u32 u32}",
}.items()})

# --- The travel road's messages of the mission module ---

GAME_CLIENT.update({i: parse_definition(t) for i, t in {0x87: "", 0x8A: "", 0x8E: "b[16]", 0x8F: "u8 u8"}.items()})
# Character requests whose records the client builds with clamps, packing and quantities.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    14: "w32.1 u32[0-16] u32[0-16]", 41: "u32 u32[0-16]", 72: "u8 u32 u32[0-16] u32 u32[0-16]",
    75: "u8 u32 u32[0-16] u8[0-16] u32 u32[0-16] u8[0-16]"}.items()})
# The trader's quote requests: a quote or price list asked, and a quote withdrawn.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    73: "u8", 74: "u8 u8 u32 u32[0-16] u32 u32[0-16]"}.items()})
GAME_SERVER.update({i: parse_definition(t) for i, t in {0x194: "u32 v2.1 u16 u8 u8 b[8]"}.items()})
# The creation character's map: the server's word that it is ready, and the client's answer.
GAME_SERVER.update({393: parse_definition("")})
GAME_CLIENT.update({0x88: parse_definition("")})
# The creation wizard's profession request, the character's data block and the creation request,
# and the game server's word that the character is made.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {94: "u8 u8", 67: "u8[0-256]", 137: "s[20] b[8]"}.items()})
GAME_SERVER.update({391: parse_definition("b[16] s[20] u16 u8[0-1024]")})
# The creation character's player and agent, and the professions the server gives that agent.
GAME_SERVER.update({i: parse_definition(t) for i, t in {88: "u32 w32.1 u32 u8 u32 u32 s[32]", 182: "w32.1 u8 u8 u8"}.items()})
# The player's agent in the world: its creation, the notice that gives the player control of it,
# and the agent clock.
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    30: "u32", 32: "u32 u32 u8 u8 v2.1 u16 v2 u8 f32.2 f32 u32 u32 u32 u32 u32 u32 u32 v2 v2.1 u16 u32 v2.1 u16",
    34: "u32 u32"}.items()})
# What the heads-up display shows of the player's agent: a value and a fraction by type (its energy
# and health), its skill bar, a timed buff; and the call-outs of its panels (kind, agent).
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    158: "u32 w32.1 u32", 161: "u32 w32.1 f32", 217: "w32.1 u32[0-8] u32[0-8] u8", 65: "w32.1 u16 u32 u32 f32"}.items()})
GAME_CLIENT.update({33: parse_definition("u8 w32.1")})
# The explored map's transfer.
GAME_SERVER.update({i: parse_definition(t) for i, t in {137: "u32[0-64]", 138: "u32 u32 u32"}.items()})
# The controlled character's movement requests.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    59: "v2.1 u32 v2.1 u32", 60: "v2.1 u32", 62: "f32 f32", 69: "v2.1 u32"}.items()})
# Character requests whose records are their fields: a point, texts cut to their fields, no fields.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    12: "w32.1 u32 u32", 13: "w32.1 u32 u32", 17: "", 28: "u16", 29: "u16", 31: "w32.1 u32", 37: "w32.1 u32 u32 u8", 38: "", 49: "w32.1",
    68: "u32 u32 w32.1 u8", 24: "w32.1 v2.1 u32", 52: "u32 s[32] s[6]", 54: "u32 u8 u8 u8 u8 u8 u16 u8",
    83: "u32", 190: "s[32] u8", 191: "w32.1 w32.1"}.items()})
# The compass's flag point of all heroes.
GAME_CLIENT.update({25: parse_definition("v2.1 u32")})
# The vendor window's requests: a guild hall service (service, choice, words), a faction
# contribution, and the dialogue answer of the skill trainer's and the unlock pages.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {50: "u32 u8 u32[0-4]", 51: "u32 u8 u32", 57: "u32"}.items()})
# The quest log's requests: abandon a quest, its details, clear the current quest, make a quest
# current (with whether it has no position to show).
GAME_CLIENT.update({i: parse_definition(t) for i, t in {15: "u32", 16: "u32", 18: "u32 u8"}.items()})
# The gadget interaction dialog's answer (a character's is 57, above).
GAME_CLIENT.update({81: parse_definition("u32")})
# A character's interaction dialog: a fragment of its text (127), the character's word that it
# speaks to the player, which opens the dialog (128), and an answer it offers (125: type, label,
# value, extra).
GAME_SERVER.update({i: parse_definition(t) for i, t in {127: "s[122]", 128: "w32.1", 125: "u8 s[128] u32 u32"}.items()})
# The title page's requests to display a title and to display none.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {86: "u32", 87: ""}.items()})
# The skill dialogs' answers: the placement's slot, the capture declined, the skill captured.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {58: "u32", 88: "", 89: "u32"}.items()})
# The hero look request: the mercenary roster's hire and dismissal.
GAME_CLIENT.update({84: parse_definition("u16 u32")})
# The weapon bar's set switch.
GAME_CLIENT.update({48: parse_definition("u8")})
# The weapon bar's assignment of a weapon to a set (agent, set, item), the equipping of an item by
# the controlled character (item), which a weapon dropped on the active set's slot asks for too, and
# the world map's request of an observer to follow a marker.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {35: "w32.1 u32 u32", 46: "u32", 65: "u8"}.items()})
# The game view's item drops (the game-map request: item, count) and its trade request (agent).
GAME_CLIENT.update({i: parse_definition(t) for i, t in {42: "u32 u8", 71: "u32"}.items()})
# The game view's selection reports: the agent selected, or the player.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {64: "w32.1", 66: "u32"}.items()})
# The game view's item handed to a gadget (agent, item).
GAME_CLIENT.update({80: parse_definition("u32 u32")})
# The observer's automatic camera.
GAME_CLIENT.update({30: parse_definition("u8")})
# The trade requests, as the game server reads them.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    0: "u32", 1: "", 2: "u32 u8", 3: "u32", 4: "", 5: "u32 u8", 6: "", 7: ""}.items()})
# The item requests, as the game server reads them.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    99: "u32", 100: "u32 u32 u8", 101: "u32 u8 u16 u8", 103: "u32", 104: "u32 u32[0-4]", 105: "u32 u8",
    106: "u32 u32", 107: "u32 u32", 110: "u32", 112: "u32 u16 u8", 113: "u16", 114: "u8 u8",
    115: "u32 u32 u16 u8", 117: "u16 u32 u32", 118: "", 119: "", 120: "", 121: "u8", 122: "u32 u32",
    123: "u32 u16 u8", 124: "u32", 125: "u8 u32", 126: "u16 u32", 127: "", 128: "", 130: "u8 u8", 131: "u16",
    132: "u16 u16 u16[0-4] u8 u8 u8"}.items()})
# The party requests, as the game server reads them.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    150: "", 151: "", 152: "", 153: "u8", 154: "u16", 155: "u16", 156: "u16", 157: "u16", 158: "u16", 159: "s[20]",
    160: "", 161: "", 162: "u8 s[64]", 163: "u8", 164: "u16 u32 u8", 165: "", 166: "u16", 167: "u16",
    168: "u8 s[32] u16", 169: "", 170: "u16", 171: "u16", 172: "u8",
    173: "u8", 174: "b[16] u8", 175: "u16 u8 u16 u8 u8", 176: "u8"}.items()})
# The own party as the game server builds it, other parties' invitations of it, and the search
# entries of other parties.
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    433: "u16 u8", 452: "u16", 458: "u16 u16 u8", 465: "u16", 466: "u16",
    476: "u16 u16 u8 u8 u8 u8 u8 s[32] s[20] u8 u8 u8 u32"}.items()})
# The player's inventory and its gold, and the own guild as the game server builds it: the guild's
# record, the player's place in it and the guild client's word that it is ready.
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    319: "u16 u32", 323: "u16 u8", 279: "u16 b[16] u8", 283: "",
    287: "u16 b[16] s[32] s[6] u8 u8 u8 u8 u8 u8 u16 u8 u8 u32 u8"}.items()})
# The locations the player may travel to, a bit a map.
GAME_SERVER.update({249: parse_definition("u32[0-32]")})
# The guild requests, as the game server reads them.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {
    177: "u32 s[20]", 178: "u32 s[20]", 179: "u32 s[32] u8", 180: "u32 b[16] u8", 181: "u32 b[16] u8", 182: "u32 s[20]",
    183: "u32 u16", 184: "u32 s[20]", 185: "u32", 186: "u32", 187: "u32 s[20]", 188: "u32 s[256]",
    189: "u32 u8 s[32]"}.items()})
# The feat board's request for a period, the observer browser's observe and list requests, and
# the tournament window's request for the parties of an instance, as the game server reads them.
GAME_CLIENT.update({i: parse_definition(t) for i, t in {139: "u16 u8", 140: "u32", 141: "", 148: "u32 u16 u8"}.items()})
# The deck builder's secondary profession request (agent, profession).
GAME_CLIENT.update({63: parse_definition("w32.1 u8")})
# The merchant scene: an agent's name (154), an item's record and its details (349, 351), the
# goods of a dialogue (131), its speaker (195), an offer of a value (194) and of a price list (201).
# The inventory scene: a bag made in a bag slot (318) and an item placed in a bag's slot (317).
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    154: "w32.1 s[32]", 349: "u32 u32 u8 u8 u16 u16 u8 u32 u32", 351: "u32 u32 u32 s[64] {0-64: u32}",
    131: "u32[0-16]", 194: "u8 u32", 195: "w32.1", 201: "u8 u32",
    318: "u16 u8 u8 u16 u8 u32", 317: "u16 u32 u16 u8"}.items()})
# The in-game view's scenes: the mission clock (caption, flags, elapsed and limit in ms), the
# player's flags (4: a game master), a trade partner's request (the partner's agent) and the
# trade's answer (2: the partner cancelled).
GAME_SERVER.update({i: parse_definition(t) for i, t in {383: "s[122] u8 u32 u32", 365: "u8", 0: "u32", 1: "u8"}.items()})
# The storage scenes: the server's word that opens a window (130: a word, the window's kind, its
# flags; kind 0 the storage, flag 1 its material page), gold added to the storage (320) and an item
# taken out of the player's inventory (332).
GAME_SERVER.update({i: parse_definition(t) for i, t in {130: "w32.1 u8 u32", 320: "u16 u32", 332: "u16 u32"}.items()})
# The flood's agent messages: an agent removed, and its walk to a point (plane, and a word unused).
GAME_SERVER.update({i: parse_definition(t) for i, t in {33: "u32", 41: "u32 v2.1 u16 u16"}.items()})
# The flood's other traffic: a chat line's text and its print (player, channel), a guild member
# added (names, text, an unused word, minutes offline, date, online status, rank) and removed (name),
# a party search entry removed, the mission's status text and its flush, and a hint (id, text,
# seconds, icon file, target).
GAME_SERVER.update({i: parse_definition(t) for i, t in {
    92: "s[122]", 93: "u16 u8", 294: "s[20] s[20] s[20] s[64] u32 u32 u32 u32 u8", 295: "s[20]", 478: "u16",
    430: "s[122]", 378: "", 121: "u32 s[8] u32 u32 u32"}.items()})
