#!/usr/bin/env python3
"""Writes model files in their downloaded stage (chunks 3000-3009, and the interface images 4003
and 4010 of type 5 files) from a JSON description, for tests, fuzz seeds and scripts/run. The
client never writes this stage; the file server delivers it. This writer is made from the format
alone, apart from the client's reader, so that the two check each other.

Usage: mdlwriter.py DESCRIPTION.json OUT     (DESCRIPTION "-" reads standard input, OUT "-" writes standard output)
       mdlwriter.py --obj MESH.obj OUT [--sets N] [--bound1 E] [--bound2 E]
The description (every key optional):
  {"type": 2 | 5,
   "geometry": {"flags", "signature", "visSignature", "classFlags", "bound1", "bound2",
                "lights": n, "lightAnims": [{"id", "colors": [[t, [r,g,b]]], "intensity": [[t, v]], ...}],
                "layered": [{"render", "blend", "track", "shader", "layers": [{"flags", "slot", "hash", "op",
                             "ref", "type"}]}], "texTypeFlag",
                "binary": [{"render", "amat", "track", "textures": [{"flags", "ref", "type"}], "constCount",
                            "consts": [{"flags", "track", "name"}], "uvs": [{"flags", "key"}]}],
                "cloths": [{"groups": [sizes], "transforms", "material", "flags", "weight", "rigidness", "bend",
                            "texSets", "vertices": [[x,y,z,u,v,...]], "indices", "locks", "vertexGroups",
                            "attached": [[9 words]], "softLocks": [[vertex, weight]]}],
                "lightning": {"systems": [[sources, targets] | {"sources", "targets", "words"}], "sources": n,
                              "targets": n, "sourceWords": [words], "targetWords": [words]},
                "geosets": [{"flags", "material", "positions": [[x,y,z]], "normals": [[x,y,z]],
                             "tangents", "bitangents", "uvs": [[[u,v]] per set], "indices": [...],
                             "groups": [[vertexCount, [transforms]]], "seams": [[v, k0, k1]]}],
                "collision": [{"indices", "positions"}], "collisionCount", "block400": [{"word", "indices", "positions"}],
                "streaks": {"systems": [transform | {"transform", "words"}], "streaks": [system | {"system", "words"}]},
                "visTracks": [[[kind, value]]],
                "clouds": {"clouds": [{"transform", "material", "emitters", "obstacles", "words"}],
                           "emitters": [sortKey | {"key", "words"}], "obstacles": [[a,b,c,d,drag,type]]}},
   "skeleton": {"flags", "signature", "visSignature", "classFlags", "distance", "typeId", "scale",
                "cylinders": [[slot, r, top, bottom]], "actionPoints": [[id, x, y, z, node, vis]],
                "geoAnims": {"flags", "nodes": [{"rest", "flags", "pos": [[t, [x,y,z]]],
                             "rot": [[t, [ax, ay, az]]] (angle words), "scale": [[t, [x,y,z]]]}]},
                "events": [[time, value]],
                "sequences": [{"key", "start", "end", "first", "endEvent", "loop", "value"}],
                "nodeRefs": [[word, key, sub, [nodes]]],
                "sounds": {"effects": [[time, key, variant, path, distance, x, y, z]],
                           "records": n | [[soundPath, word, key]] (sorted by key), "wide": bool},
                "colorTracks" / "scalarTracks" / "cloudScaleTracks": [[key, [[t, value]]]],
                "byteTracks", "vectorTracks", "texAnims": {"word", "anims": [{"words", "pos", "scale"}]},
                "spawns": [[time, skip, file]], "visTracks": [[w0, w2, [values]]]},
   "textures", "soundPaths", "amats", "spawnFiles": [names], "anims": [names],
   "records3002": [[16 bytes as 4 words]], "data3006": hex, "planes": [[kind, [[a,b,c,d]]]],
   "ui": [hex image, hex image], "raw": {"id": hex}  (chunks replaced or added as given)}
A name in a list is a path, or {"id": n} for an archive file id (written as its id name).
"words" of a fixed record are {"index": value}: a float is written as f32, an integer as u32.
"""
import json
import math
import struct
import sys

RIFF_SIGNATURE = b"ffvt"


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def s16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


def record(count, words, overrides):
    """A fixed record of `count` words: `words` (index -> int) with `overrides` (JSON words) on top."""
    values = dict(words)
    values.update({int(k): v for k, v in (overrides or {}).items()})
    return b"".join(f32(values[i]) if isinstance(values.get(i), float) else u32(values.get(i, 0) & 0xFFFFFFFF)
                    for i in range(count))


def container(type_byte, chunks):
    out = bytearray(RIFF_SIGNATURE + bytes([type_byte]))
    for chunk_id, data in chunks:
        out += u32(chunk_id) + u32(len(data)) + data
    return bytes(out)


# --- Codes of the downloaded stage ---

def signed_delta(value, base):
    """A 16-bit word coded against `base`: 1 to 3 bytes."""
    diff = (value - base) & 0xFFFF
    if diff < 0x8000:
        sign, magnitude = 0, diff
    else:
        sign, magnitude = 0x40, 0x10000 - diff
    out = bytearray([sign | (magnitude & 0x3F)])
    if magnitude >= 0x40:
        out[0] |= 0x80
        out.append((magnitude >> 6) & 0x7F)
        if magnitude >= 0x2000:
            out[1] |= 0x80
            out.append(magnitude >> 13)
    return bytes(out)


def delta_delta(values):
    """A non-decreasing sequence of 32-bit values: 1 to 5 bytes each."""
    out = bytearray()
    last1 = last2 = 0
    for value in values:
        predicted = (2 * last1 - last2) & 0xFFFFFFFF
        diff = (value - predicted) & 0xFFFFFFFF
        if diff == 0:
            sign, magnitude = 0, 0          # "subtract 0", as the format's own example codes it
        elif diff < 0x80000000:
            sign, magnitude = 0x40, diff
        else:
            sign, magnitude = 0, 0x100000000 - diff
        parts = [sign | (magnitude & 0x3F)]
        rest = magnitude >> 6
        shifts = 0
        while rest and shifts < 3:
            parts[-1] |= 0x80
            parts.append(rest & 0x7F)
            rest >>= 7
            shifts += 1
        if rest:
            parts[-1] |= 0x80
            parts.append(rest & 0x1F)
        out += bytes(parts)
        last2, last1 = last1, value
    return bytes(out)


def packed_vector(v):
    x, y, z = v
    w0 = max(0, min(0xFFFF, round((x + 1.0) / (65537.0 / 2 ** 31))))
    w1 = max(0, min(0x7FFF, round((y + 1.0) / (32769.0 / 2 ** 29))))
    if z < 0:
        w1 |= 0x8000
    return u16(w0) + u16(w1)


def runs(values):
    """Run-length list of (length, value) over `values`, lengths at most 65535."""
    out = []
    for value in values:
        if out and out[-1][1] == value and out[-1][0] < 0xFFFF:
            out[-1][0] += 1
        else:
            out.append([1, value])
    return out


def texcoord_block(sets, vertex_count):
    """The run block and the fractions of all sets, the integer parts run over all coordinates."""
    u_ints, v_ints, fractions = [], [], bytearray()
    for uv in sets:
        assert len(uv) == vertex_count
        for u, v in uv:
            ui, vi = math.floor(u), math.floor(v)
            uf = max(0, min(0xFFFF, round((u - ui) * 2 ** 32 / 65537.0)))
            vf = max(0, min(0xFFFF, round((v - vi) * 2 ** 32 / 65537.0)))
            u_ints.append(ui)
            v_ints.append(vi)
            fractions += u16(uf) + u16(vf)
    u_runs, v_runs = runs(u_ints), runs(v_ints)
    block = u16(len(u_runs)) + u16(len(v_runs))
    block += b"".join(u16(n) for n, _ in u_runs) + b"".join(u16(n) for n, _ in v_runs)
    block += b"".join(s16(i) for _, i in u_runs) + b"".join(s16(i) for _, i in v_runs)
    return block, bytes(fractions)


# --- Geometry (3000) ---

def geoset(g):
    positions = g["positions"]
    n = len(positions)
    normals = g.get("normals") or [[0.0, 0.0, 1.0]] * n
    indices = g["indices"]
    sets = g.get("uvs", [])
    groups = g.get("groups") or [[n, [0]]]
    seams = g.get("seams", [])
    flags = g.get("flags", 0)
    if g.get("tangents"):
        flags |= 0x8
    if g.get("bitangents"):
        flags |= 0x10
    transforms = [t for _, ts in groups for t in ts]
    out = u32(flags) + u16(g.get("material", 0)) + u16(0)
    out += u32(g.get("indexCount", len(indices))) + u32(g.get("vertexCount", n)) + u32(g.get("setCount", len(sets)))
    out += u32(g.get("groupCount", len(groups))) + u32(g.get("transformCount", len(transforms)))
    out += u32(len(seams))
    out += b"".join(u16(i) for i in indices)
    out += b"".join(f32(c) for p in positions for c in p)
    out += b"".join(packed_vector(v) for v in normals)
    if g.get("tangents"):
        out += b"".join(packed_vector(v) for v in g["tangents"])
    if g.get("bitangents"):
        out += b"".join(packed_vector(v) for v in g["bitangents"])
    block, fractions = texcoord_block(sets, n)
    out += g["texBlock"].encode("latin-1") if "texBlock" in g else block
    out += fractions
    out += b"".join(u16(count) for count, _ in groups)
    out += b"".join(u8(len(ts)) for _, ts in groups)
    out += b"".join(u8(t) for t in transforms)
    out += b"".join(u32(v) + u32(k0) + u32(k1) for v, k0, k1 in seams)
    return out


def cloth(c):
    """A downloaded cloth record: the 31-byte header, then its arrays."""
    groups, transforms = c.get("groups", [1]), c.get("transforms", [0])
    tex_sets = c.get("texSets", 1)
    vertices, indices = c["vertices"], c["indices"]
    locks, attached, soft = c.get("locks", 0), c.get("attached", []), c.get("softLocks", [])
    out = u32(len(groups)) + u32(len(transforms)) + u32(c.get("material", 0)) + u8(c.get("flags", 0))
    out += f32(c.get("weight", 1.0)) + u8(c.get("rigidness", 4)) + u8(c.get("bend", 0)) + u8(tex_sets)
    out += u16(len(vertices)) + u32(len(indices)) + u16(locks) + u8(len(attached)) + u16(len(soft))
    out += b"".join(u32(g) for g in groups) + b"".join(u32(t) for t in transforms)
    grouped = len(vertices) if c.get("flags", 0) & 0x40 else locks
    vertex_groups = c.get("vertexGroups", [])
    out += b"".join(u32(vertex_groups[v] if v < len(vertex_groups) else 0) for v in range(grouped))
    out += b"".join(f32(x) for v in vertices for x in v) + b"".join(u16(i) for i in indices)
    out += b"".join(record(9, {}, {str(i): w for i, w in enumerate(a)}) for a in attached)
    out += b"".join(u16(v) + u8(w) for v, w in soft)
    return out


def geometry(geo):
    flags = geo.get("flags", 0)
    layered = geo.get("layered", [])
    binary = geo.get("binary", [])
    tex_type_flag = geo.get("texTypeFlag", 0)
    layers = [layer for m in layered for layer in m.get("layers", [])]
    bin_texs = [t for m in binary for t in m.get("textures", [])]
    consts = [c for m in binary for c in m.get("consts", [])]
    uvs = [u for m in binary for u in m.get("uvs", [])]
    sections = bytearray()
    if "lights" in geo:
        flags |= 0x2
        sections += u32(geo["lights"]) + bytes(28 * geo["lights"])
    if "lightAnims" in geo:
        flags |= 0x40
        sections += u32(len(geo["lightAnims"]))
        for a in geo["lightAnims"]:
            keys = [a.get(k, []) for k in ("colors", "intensity", "near", "far")]
            sections += u32(a.get("id", 1)) + u32(0) + b"".join(u32(len(k)) for k in keys)
            sections += b"".join(f32(t) for t, _ in keys[0]) + b"".join(bytes(c) for _, c in keys[0])
            for k in keys[1:]:
                sections += b"".join(f32(t) for t, _ in k) + b"".join(f32(v) for _, v in k)
    sections += b"".join(u8(m.get("render", 0)) + u8(m.get("blend", 0)) + u32(m.get("track", 0)) +
                         u8(m.get("shader", 0)) + u8(len(m.get("layers", []))) for m in layered)
    sections += b"".join(u16(l.get("flags", 0x1)) for l in layers)
    sections += b"".join(struct.pack("<b", l.get("slot", 0)) for l in layers)
    sections += b"".join(u32(l.get("hash", 0)) for l in layers)
    sections += b"".join(u8(l.get("op", 0)) for l in layers)
    sections += b"".join(u8(l.get("ref", 0)) for l in layers)
    if tex_type_flag:
        sections += b"".join(u8(l.get("type", 0)) for l in layers)
    sections += b"".join(u8(m.get("render", 0)) + u8(m.get("amat", 0)) + u32(m.get("track", 0)) +
                         u8(len(m.get("textures", []))) + u8(m.get("constCount", len(m.get("consts", [])))) +
                         u8(len(m.get("uvs", [])))
                         for m in binary)
    sections += b"".join(u16(t.get("flags", 0x1)) for t in bin_texs)
    sections += b"".join(u8(t.get("ref", 0)) for t in bin_texs)
    if tex_type_flag:
        sections += b"".join(u8(t.get("type", 0)) for t in bin_texs)
    sections += b"".join(u32(c.get("flags", 0)) for c in consts) + b"".join(u32(c.get("track", 0)) for c in consts)
    sections += b"".join(c["name"].encode("ascii") + b"\0" for c in consts)
    sections += b"".join(u32(u.get("flags", 0)) for u in uvs) + b"".join(u32(u.get("key", 1)) for u in uvs)
    if "cloths" in geo:
        flags |= 0x20
        block = b"".join(cloth(c) for c in geo["cloths"])
        sections += u32(len(block)) + u32(len(geo["cloths"])) + block
    if "lightning" in geo:
        flags |= 0x80
        l = geo["lightning"]
        systems = l["systems"]
        systems = [x if isinstance(x, dict) else {"sources": x[0], "targets": x[1]} for x in systems]
        sources = l.get("sources", sum(x["sources"] for x in systems))
        targets = l.get("targets", sum(x["targets"] for x in systems))
        sections += u32(len(systems)) + u32(sources) + u32(targets)
        for x in systems:
            sections += record(12, {10: x["sources"], 11: x["targets"]}, x.get("words"))
        source_words = l.get("sourceWords", [])
        target_words = l.get("targetWords", [])
        sections += b"".join(record(6, {}, source_words[i] if i < len(source_words) else None)
                             for i in range(sources))
        sections += b"".join(record(4, {}, target_words[i] if i < len(target_words) else None)
                             for i in range(targets))
    if "geosets" in geo:
        flags |= 0x8
        sections += u32(len(geo["geosets"])) + b"".join(geoset(g) for g in geo["geosets"])
    if "collision" in geo:
        flags |= 0x10
        sections += u32(geo.get("collisionCount", len(geo["collision"])))
        for c in geo["collision"]:
            sections += u32(len(c["indices"])) + u32(len(c["positions"]))
            sections += b"".join(u16(i) for i in c["indices"]) + b"".join(f32(x) for p in c["positions"] for x in p)
    if "block400" in geo:
        flags |= 0x400
        sections += u32(len(geo["block400"]))
        for b in geo["block400"]:
            sections += u32(b.get("word", 0)) + u32(len(b["indices"])) + u32(len(b["positions"]))
            sections += b"".join(u16(i) for i in b["indices"]) + b"".join(f32(x) for p in b["positions"] for x in p)
    if "streaks" in geo:
        flags |= 0x200
        s = geo["streaks"]
        sections += u32(len(s["systems"])) + u32(len(s["streaks"]))
        systems = [x if isinstance(x, dict) else {"transform": x} for x in s["systems"]]
        streaks = [x if isinstance(x, dict) else {"system": x} for x in s["streaks"]]
        sections += b"".join(record(4, {2: x.get("transform", 0)}, x.get("words")) for x in systems)
        sections += b"".join(record(21, {1: x.get("system", 0)}, x.get("words")) for x in streaks)
    if "visTracks" in geo:
        flags |= 0x100
        sections += u32(len(geo["visTracks"]))
        for track in geo["visTracks"]:
            sections += u32(len(track)) + b"".join(u32(k) + u32(v) for k, v in track)
    if "clouds" in geo:
        flags |= 0x4
        c = geo["clouds"]
        block = bytearray()
        for cloud in c["clouds"]:
            block += record(22, {1: cloud.get("transform", 0), 2: cloud.get("material", 0),
                                 20: cloud.get("emitters", 1), 21: cloud.get("obstacles", 0)}, cloud.get("words"))
        for e in c["emitters"]:
            e = e if isinstance(e, dict) else {"key": e}
            block += record(20, {4: e.get("key", 0)}, e.get("words"))
        obstacles = c.get("obstacles", [])
        block += b"".join(f32(a) + f32(b_) + f32(cc) + f32(d) for a, b_, cc, d, _, _ in obstacles)
        block += b"".join(f32(drag) for _, _, _, _, drag, _ in obstacles)
        block += b"".join(u32(t) for *_, t in obstacles)
        sections += u32(len(block)) + u32(len(c["clouds"])) + u32(len(c["emitters"])) + u32(len(obstacles))
        sections += block
    header = u32(38) + u32(0) + u32(flags) + u32(geo.get("signature", 0x5151)) + u32(geo.get("visSignature", 0x7171))
    header += u32(0) + u8(len(layered)) + u8(len(binary)) + u16(len(consts)) + u8(len(layers)) + u8(len(bin_texs))
    header += u16(len(uvs)) + u32(tex_type_flag) + u32(geo.get("classFlags", 0))
    header += f32(geo.get("bound1", 0.0)) + f32(geo.get("bound2", 0.0))
    return header + bytes(sections)


# --- Skeleton (3001) ---

def tracks(records, value):
    out = u32(len(records))
    for key, keys in records:
        out += u32(key) + u32(len(keys)) + b"".join(u32(t) for t, _ in keys) + b"".join(value(v) for _, v in keys)
    return out


def skeleton(sk):
    flags = sk.get("flags", 0)
    cylinders = sk.get("cylinders", [[0, 36.0, 72.0, 0.0]])
    sequences = sk.get("sequences", [{"key": 1}])
    out = bytearray()
    out += b"".join(u32(s) + f32(r) + f32(t) + f32(b) for s, r, t, b in cylinders)
    if "actionPoints" in sk:
        flags |= 0x8
        out += u32(len(sk["actionPoints"]))
        out += b"".join(u32(i) + f32(x) + f32(y) + f32(z) + u32(node) + u32(vis)
                        for i, x, y, z, node, vis in sk["actionPoints"])
    ga = sk.get("geoAnims", {"nodes": [{}]})
    flags |= 0x10
    out += u32(len(ga["nodes"])) + u32(ga.get("flags", 0))
    for node in ga["nodes"]:
        pos, rot, scale = node.get("pos", []), node.get("rot", []), node.get("scale", [])
        out += b"".join(f32(c) for c in node.get("rest", [0.0, 0.0, 0.0])) + u32(node.get("flags", 0))
        out += u16(len(pos)) + u16(len(rot)) + u16(len(scale))
        out += delta_delta([t for t, _ in pos]) + b"".join(f32(c) for _, p in pos for c in p)
        out += delta_delta([t for t, _ in rot])
        previous = [0, 0, 0]
        for _, angles in rot:
            for c in range(3):
                out += signed_delta(angles[c], previous[c])
                previous[c] = angles[c]
        out += delta_delta([t for t, _ in scale]) + b"".join(f32(c) for _, p in scale for c in p)
    events = sk.get("events", [])
    if events:
        flags |= 0x100
        out += u32(len(events)) + b"".join(u32(t) for t, _ in events) + b"".join(u8(v) for _, v in events)
    for s in sequences:
        out += u32(s["key"]) + u32(s.get("start", 0)) + u32(s.get("end", 100000)) + u8(s.get("first", 0))
        out += u8(s.get("endEvent", 0)) + f32(s.get("value", 0.0)) + u32(s.get("loop", 0))
    if "nodeRefs" in sk:
        flags |= 0x4000
        out += u32(len(sk["nodeRefs"]))
        for word, key, sub, nodes in sk["nodeRefs"]:
            out += u32(word) + u32(key) + u32(sub) + u32(len(nodes)) + b"".join(u32(n) for n in nodes)
    if "sounds" in sk:
        flags |= 0x200
        s = sk["sounds"]
        wide = s.get("wide", False)
        records = s.get("records", 0)
        listed = isinstance(records, list)
        out += u32(len(s["effects"]) | (0x10000 if wide else 0)) + u32(len(records) if listed else records)
        for time, key, variant, path, dist, x, y, z in s["effects"]:
            out += u32(time) + u32(key) + (u16(variant) if wide else u8(variant)) + u8(path) + f32(dist)
            out += s16(x) + s16(y) + s16(z)
        if listed:
            out += b"".join(u32(path) + u32(word) + u32(key) for path, word, key in records)
        else:
            out += bytes(12 * records)
    if "colorTracks" in sk:
        flags |= 0x40
        out += tracks(sk["colorTracks"], lambda v: bytes(v))
    if "texAnims" in sk:
        flags |= 0x20
        ta = sk["texAnims"]
        out += u32(len(ta["anims"])) + u32(ta.get("word", 0))
        for a in ta["anims"]:
            pos, scale = a.get("pos", []), a.get("scale", [])
            out += b"".join(u32(w) for w in a.get("words", [0] * 5)) + u16(len(pos)) + u16(len(scale))
            out += delta_delta([t for t, _ in pos]) + b"".join(f32(c) for _, p in pos for c in p)
            out += delta_delta([t for t, _ in scale]) + b"".join(f32(c) for _, p in scale for c in p)
    if "scalarTracks" in sk:
        flags |= 0x800
        out += tracks(sk["scalarTracks"], f32)
    if "byteTracks" in sk:
        flags |= 0x2000
        out += tracks(sk["byteTracks"], u8)
    if "vectorTracks" in sk:
        flags |= 0x1000
        out += tracks(sk["vectorTracks"], lambda v: b"".join(f32(c) for c in v))
    if "spawns" in sk:
        flags |= 0x8000
        sp = sk["spawns"]
        out += u32(len(sp)) + b"".join(u32(t) for t, _, _ in sp) + b"".join(u8(s) for _, s, _ in sp)
        out += b"".join(u8(f) for _, _, f in sp)
    if "visTracks" in sk:
        flags |= 0x80
        out += u32(len(sk["visTracks"]))
        for w0, w2, values in sk["visTracks"]:
            out += u32(w0) + u32(len(values)) + u32(w2) + b"".join(u32(v) for v in values)
    if "cloudScaleTracks" in sk:
        flags |= 0x400
        out += tracks(sk["cloudScaleTracks"], f32)
    header = u32(38) + u32(0) + u32(flags) + u32(sk.get("signature", 0x5151)) + u32(sk.get("visSignature", 0x7171))
    header += u32(len(cylinders)) + u32(len(sequences)) + u32(sk.get("classFlags", 0))
    header += f32(sk.get("distance", 0.0)) + u32(sk.get("typeId", 0)) + f32(sk.get("scale", 0.0))
    return header + bytes(out)


def id_name(file_id):
    """The archive file-id name as the client's file layer spells it: two characters of 256 and
    above, which no path starts with."""
    return chr((file_id - 1) % 65280 + 256) + chr((file_id - 1) // 65280 + 256)


def name_of(entry):
    if isinstance(entry, dict):
        return id_name(entry["id"])
    return entry


def wide(names):
    return b"".join(name_of(n).encode("utf-16-le") + b"\0\0" for n in names)


def model(description):
    chunks = []
    if "geometry" in description:
        chunks.append((3000, geometry(description["geometry"])))
    if "skeleton" in description:
        chunks.append((3001, skeleton(description["skeleton"])))
    if "records3002" in description:
        recs = description["records3002"]
        chunks.append((3002, u32(2) + u32(len(recs)) + b"".join(u32(w) for r in recs for w in r)))
    for key, chunk_id in (("textures", 3003), ("soundPaths", 3004), ("amats", 3008), ("spawnFiles", 3009)):
        if key in description:
            chunks.append((chunk_id, u32(1) + u32(len(description[key])) + wide(description[key])))
    if "anims" in description:
        chunks.append((3005, u32(1) + u32(len(description["anims"])) + wide(description["anims"])))
    if "data3006" in description:
        chunks.append((3006, u32(1) + bytes.fromhex(description["data3006"])))
    if "planes" in description:
        body = b"".join(u32(kind) + u32(len(planes)) + b"".join(f32(c) for p in planes for c in p)
                        for kind, planes in description["planes"])
        chunks.append((3007, u32(1) + u32(len(description["planes"])) + body))
    for index, image in enumerate(description.get("ui", [])):
        chunks.append((4003 if index == 0 else 4010, u32(1) + u32(0) + u32(1) + u32(16) + bytes.fromhex(image)))
    for chunk_id, data in description.get("raw", {}).items():
        chunks = [c for c in chunks if c[0] != int(chunk_id)] + [(int(chunk_id), bytes.fromhex(data))]
    return container(description.get("type", 2), chunks)


def obj_description(path, sets, bound1, bound2):
    """A one-geoset model of the triangles of an OBJ file, with planar texture coordinates."""
    positions, faces = [], []
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "v":
            positions.append([float(c) for c in parts[1:4]])
        elif parts[0] == "f":
            corners = [int(p.split("/")[0]) - 1 for p in parts[1:]]
            for i in range(1, len(corners) - 1):
                faces += [corners[0], corners[i], corners[i + 1]]
    normals = [[0.0, 0.0, 0.0] for _ in positions]
    for t in range(0, len(faces), 3):
        a, b, c = (positions[i] for i in faces[t:t + 3])
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        for i in faces[t:t + 3]:
            normals[i] = [normals[i][k] + n[k] for k in range(3)]
    for i, n in enumerate(normals):
        length = math.sqrt(sum(c * c for c in n)) or 1.0
        normals[i] = [c / length for c in n]
    uvs = [[[p[0] * 0.01 + s, p[1] * 0.01] for p in positions] for s in range(sets)]
    return {"geometry": {"bound1": bound1, "bound2": bound2,
                         "geosets": [{"positions": positions, "normals": normals, "indices": faces, "uvs": uvs}]},
            "skeleton": {}}


def main(argv):
    if len(argv) >= 3 and argv[1] == "--obj":
        options = dict(zip(argv[4::2], argv[5::2]))
        description = obj_description(argv[2], int(options.get("--sets", 1)), float(options.get("--bound1", 0)),
                        float(options.get("--bound2", 0)))
        out = argv[3]
    elif len(argv) == 3:
        description = json.load(sys.stdin if argv[1] == "-" else open(argv[1]))
        out = argv[2]
    else:
        sys.stderr.write(__doc__)
        return 2
    data = model(description)
    if out == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(out, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
