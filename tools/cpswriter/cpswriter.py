#!/usr/bin/env python3
"""Writes the composite data file (archive file 13290) from a JSON description, for tests and fuzz
seeds. The client never writes it; the file server delivers it. This writer is made from the format
alone, apart from the client's reader, so that the two check each other.

Usage: cpswriter.py DESCRIPTION.json OUT     (DESCRIPTION "-" reads standard input, OUT "-" writes standard output)
The description (every key optional):
  {"races": N,
   "lists": [[race, profession, type, [ids]]],          lists not given are empty
   "items": [{"word": w, "files": {"slot": fileId}}],   record 0 first; the writer sets the slot bits
   "tail": "hex",                                       bytes appended after the last record
   "cut": n}                                            bytes removed from the end
The file (little-endian): byte N; for race 0..N-1, profession 0..10, type 0..19 a 16-bit count and
that many 16-bit ids; then per record a 32-bit word and a 32-bit file id per set bit of word & 0x7FF,
lowest bit first.
"""
import json
import struct
import sys

PROFESSIONS = 11
TYPES = 20
SLOTS = 11


def write(description):
    races = description.get("races", 0)
    lists = {}
    for race, profession, kind, ids in description.get("lists", []):
        lists[(race, profession, kind)] = ids
    out = bytearray(struct.pack("<B", races))
    for race in range(races):
        for profession in range(PROFESSIONS):
            for kind in range(TYPES):
                ids = lists.get((race, profession, kind), [])
                out += struct.pack("<H", len(ids))
                out += struct.pack("<%dH" % len(ids), *ids)
    for item in description.get("items", []):
        files = {int(slot): file_id for slot, file_id in item.get("files", {}).items()}
        word = item.get("word", 0)
        for slot in files:
            word |= 1 << slot
        out += struct.pack("<I", word)
        for slot in range(SLOTS):
            if word & (1 << slot):
                out += struct.pack("<I", files.get(slot, 0))
    out += bytes.fromhex(description.get("tail", ""))
    cut = description.get("cut", 0)
    return bytes(out[:len(out) - cut] if cut else out)


def main():
    source, target = sys.argv[1], sys.argv[2]
    text = sys.stdin.read() if source == "-" else open(source).read()
    data = write(json.loads(text))
    if target == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(target, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
