#!/usr/bin/env python3
"""Writes model effect files ("AMET", version 1) from a JSON description, for tests, fuzz seeds
and the program's own effect file. Made from the format alone, apart from the client's reader.

Usage: ametwriter.py DESCRIPTION.json OUT     (DESCRIPTION "-" reads standard input, OUT "-" writes standard output)
The description (every key optional):
  {"idMode": true | false,
   "materials": [keys: archive ids (id mode) or names (name mode), ascending],
   "effects": [{"key": effect key value (ascending),
                "layered": {"flags", "layers": [{"op", "texType", "texIndex", "flags", "slot"}]},
                "entries": [one per material: {"replacement": id or name, "textures": [[type, index]],
                            "consts": [[nameIndex, type, valueIndex]]}]}],
   "constNames": [names], "textures": [ids or names], "colors": [ARGB], "constValues": [[x, y, z, w]],
   "sizeCheck": n (default 0), "version": n (default 1)}
Every offset is a rel: a signed 32-bit distance from the field that holds it.
"""
import json
import struct
import sys

HEADER_BYTES = 76


class Writer:
    def __init__(self):
        self.data = bytearray(HEADER_BYTES)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def put(self, blob):
        self.align()
        at = len(self.data)
        self.data += blob
        return at

    def rel(self, field, target):
        struct.pack_into("<i", self.data, field, target - field)

    def u32(self, field, value):
        struct.pack_into("<I", self.data, field, value & 0xFFFFFFFF)

    def words(self, values):
        return self.put(b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values))

    def string(self, text):
        return self.put(text.encode("utf-16-le") + b"\0\0")

    def refs(self, values, id_mode):
        """An array of ids, or of rels to names; answers its offset."""
        if id_mode:
            return self.words(values)
        at = self.words([0] * len(values))
        for i, name in enumerate(values):
            self.rel(at + 4 * i, self.string(name))
        return at


def layered(w, effect):
    layers = effect.get("layers", [])
    at = w.put(bytes(28))
    w.u32(at, effect.get("flags", 0))
    w.u32(at + 4, len(layers))
    for field, key, default in ((8, "op", 0), (12, "texType", 2), (16, "texIndex", 0), (20, "flags", 0),
                                (24, "slot", 0)):
        w.rel(at + field, w.words([l.get(key, default) for l in layers]))
    return at


def entries(w, items, id_mode):
    at = w.put(bytes(32 * len(items)))
    for i, e in enumerate(items):
        base = at + 32 * i
        replacement = e.get("replacement", 0 if id_mode else "")
        if id_mode:
            w.u32(base, replacement)
        else:
            w.rel(base, w.string(replacement))
        textures = e.get("textures", [])
        consts = e.get("consts", [])
        w.u32(base + 4, len(textures))
        w.rel(base + 8, w.words([t for t, _ in textures]))
        w.rel(base + 12, w.words([x for _, x in textures]))
        w.u32(base + 16, len(consts))
        for field, k in ((20, 0), (24, 1), (28, 2)):
            w.rel(base + field, w.words([c[k] for c in consts]))
    return at


def amet(d):
    w = Writer()
    id_mode = d.get("idMode", True)
    effects = d.get("effects", [])
    materials = d.get("materials", [])
    w.data[0:4] = b"AMET"
    w.u32(4, d.get("version", 1))
    w.u32(8, d.get("sizeCheck", 0))
    w.u32(12, 1 if id_mode else 0)
    w.u32(16, len(effects))
    w.rel(20, w.words([e["key"] for e in effects]))
    layered_at = w.words([0] * len(effects))
    w.rel(28, layered_at)
    for i, e in enumerate(effects):
        w.rel(layered_at + 4 * i, layered(w, e.get("layered", {})))
    w.u32(32, len(materials))
    w.rel(36, w.refs(materials, id_mode))
    entries_at = w.words([0] * len(effects))
    w.rel(40, entries_at)
    for i, e in enumerate(effects):
        items = e.get("entries", [{} for _ in materials])
        w.rel(entries_at + 4 * i, entries(w, items, id_mode))
    w.rel(48, w.refs(d.get("constNames", []), False))
    textures = d.get("textures", [])
    w.u32(52, len(textures))
    w.rel(56, w.refs(textures, id_mode))
    colors = d.get("colors", [])
    w.u32(60, len(colors))
    w.rel(64, w.words(colors))
    w.rel(72, w.put(b"".join(struct.pack("<4f", *v) for v in d.get("constValues", []))))
    return bytes(w.data)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source = sys.stdin if argv[1] == "-" else open(argv[1])
    data = amet(json.load(source))
    if argv[2] == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(argv[2], "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
