#!/usr/bin/env python3
"""Writes a small world map in its downloaded (Stripped) stage, with the archive files it names, for
the road of scripts/run and the map's tests: a map of 2 x 2 terrain chunks around a point, its
terrain in relief painted with two tile textures in squares of 8 tiles, pillars standing on the
terrain (models of tools/mdlwriter showing one colour), its path data starting at the point (the
client builds the walkable ground from the terrain when it bloats the map), and one environment
whose sky and haze have one colour.

Usage: mapwriter.py OUT [--map-id N] [--around X Y]
The map goes to OUT/map, as archive file N (5000 unless given) would hold it when downloaded; the
files it names go to OUT/<id>, ids N + 1 to N + 5, listed one a line in OUT/files; OUT/heights
holds the terrain's vertex heights (world z, 32-bit floats, 65 rows of 65 from the top edge, the
far row and column copying the last ones, as the client fills them), OUT/props the props'
positions (x y z a line) and OUT/colors the colours a view of the map shows ("sky RRGGBB",
"tile RRGGBB" twice, "prop RRGGBB"): the sky and the prop as the client's 5:6:5 textures hold them,
each tile as its ground shows in full light, twice its texture's colour. The terrain's squares of
tile 0 and tile 1 meet at the vertex nearest the point.
"""
import math
import os
import struct
import sys

import numpy

# The writers it borrows from stay as they are in the tree: no compiled copies beside them.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terrain"))
sys.path.insert(0, os.path.join(HERE, "..", "mdlwriter"))
import mdlwriter  # noqa: E402
import terrainstrip  # noqa: E402

CHUNK_TILES = 32
TILE = 96.0
CHUNK_SIDE = CHUNK_TILES * TILE
CHUNKS = 2
TILES = CHUNKS * CHUNK_TILES
SQUARE_TILES = 8

STAGE_STRIP = 1 << 28
DEPENDENCIES = 0x1000000
CLIENT_CONTAINER = 3
KIND_HEADER, KIND_TERRAIN, KIND_PROPS, KIND_PATH, KIND_ENVIRONMENT, KIND_PARAMETERS = 0, 2, 4, 8, 9, 12

# The colours, as (red, green, blue); each is one of the 5:6:5 colours, so that it stands in the
# textures as written.
SKY = (0x6B, 0xA6, 0xDE)
PROP = (0xC6, 0x30, 0x31)
# The tile textures' colours. The map is of level 3, whose ground the client lights at twice the
# texture's colour (so that the light can brighten ground as well as darken it), and content for
# such a map is made at half brightness: in full light the ground shows (0x42, 0x92, 0x30) and
# (0xB4, 0x8A, 0x52).
TILE_TEXELS = ((0x20, 0x48, 0x18), (0x58, 0x44, 0x28))

# The pillars: a square of 240 and 700 high, at these vertices (column, row) away from the map's
# middle vertex, standing on the terrain.
PILLAR_HALF, PILLAR_HEIGHT = 120.0, 700.0
PILLARS = ((9, 0), (-9, 2), (2, 9), (-3, -9), (7, 7), (-7, -6))


def rgb565(color):
    r, g, b = color
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def expanded(color):
    """The colour a 5:6:5 texel of `color` shows, each channel widened as a decoder widens it."""
    value = rgb565(color)
    r, g, b = value >> 11, (value >> 5) & 0x3F, value & 0x1F
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def lit_twice(color):
    """The colour a level-3 map's ground of texel colour `color` shows in full light."""
    return tuple(min(255, 2 * channel) for channel in expanded(color))


def hex_color(rgb):
    return "%02X%02X%02X" % rgb


# --- Pictures (DirectDraw Surface files) ---

def dds(width, height, levels, pixel_format, data):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if levels > 1 else 0)
    caps = 0x1000 | ((0x8 | 0x400000) if levels > 1 else 0)
    header = struct.pack("<7I", 124, flags, height, width, 0, 0, levels) + bytes(44) + pixel_format
    header += struct.pack("<4I", caps, 0, 0, 0) + bytes(4)
    return b"DDS " + header + data


def dds_solid_dxt3(color, side):
    """A DXT3 picture of every level of `side` x `side`, opaque, all of one colour."""
    value = rgb565(color)
    block = b"\xff" * 8 + struct.pack("<HHI", value, value, 0)
    levels = int(math.log2(side)) + 1
    data = b"".join(block * max(1, (side >> level) // 4) ** 2 for level in range(levels))
    pixel_format = struct.pack("<II", 32, 0x4) + b"DXT3" + bytes(20)
    return dds(side, side, levels, pixel_format, data)


def dds_solid_bgra(color, side):
    """An uncompressed picture of 32 bits a texel, one level, all of one colour."""
    r, g, b = expanded(color)
    pixel_format = struct.pack("<7I", 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF) + struct.pack("<I", 0xFF000000)
    return dds(side, side, 1, pixel_format, bytes([b, g, r, 255]) * side * side)


# --- The map file's containers ---

def container(type_byte, chunks):
    out = bytearray(b"ffvt" + bytes([type_byte]))
    for chunk_id, data in chunks:
        out += struct.pack("<II", chunk_id, len(data)) + data
    return bytes(out)


def dependencies(file_ids):
    return struct.pack("<IB", 0x29939830, 1) + mdlwriter.wide({"id": i} for i in file_ids)


# --- Terrain ---

def relief(rect):
    """The wanted surface z of every vertex (rows from the top edge): rolling ground 70 to 430 above
    the water plane (z grows downward)."""
    x0, _, _, y1 = rect
    rows, columns = numpy.mgrid[0:TILES, 0:TILES]
    x, y = x0 + TILE * columns, y1 - TILE * rows
    up = 250 + 120 * numpy.sin(x / 700.0) * numpy.cos(y / 900.0) + 60 * numpy.sin((x + y) / 400.0)
    return -up


def terrain_heights(rect):
    """The vertex heights the coded chunks hold, (TILES + 1) rows of TILES + 1, and the chunks."""
    wanted = relief(rect)
    chunks = [terrainstrip.nearest_chunk(wanted[32 * cy:32 * cy + 32, 32 * cx:32 * cx + 32])
              for cy in range(CHUNKS) for cx in range(CHUNKS)]
    grid = numpy.zeros((TILES + 1, TILES + 1), dtype=numpy.float32)
    for index, chunk in enumerate(chunks):
        cy, cx = divmod(index, CHUNKS)
        grid[32 * cy:32 * cy + 32, 32 * cx:32 * cx + 32] = chunk
    grid[TILES, :] = grid[TILES - 1, :]
    grid[:, TILES] = grid[:, TILES - 1]
    return grid, chunks


def chunk_major(grid):
    """The interior of a vertex grid, chunk after chunk, each 32 rows of 32 from the top."""
    return numpy.concatenate([grid[32 * cy:32 * cy + 32, 32 * cx:32 * cx + 32].reshape(-1)
                              for cy in range(CHUNKS) for cx in range(CHUNKS)])


def tile_ids():
    """Squares of 8 tiles, tile 0 and tile 1 in turn, meeting at the middle vertex."""
    rows, columns = numpy.mgrid[0:TILES, 0:TILES]
    return ((rows // SQUARE_TILES + columns // SQUARE_TILES) % 2).astype(numpy.uint8)


def terrain_chunk(chunks):
    out = bytearray(struct.pack("<II", 0x87821134, 17))
    # View distance 3 chunks, tiles of 96, the sun 45 degrees up (127 of 254), ambient 0.55 and
    # diffuse 0.7 (codes of 2 / 255).
    out += bytes([0, 0x80 | 3, int(TILE), CHUNKS - 1, CHUNKS - 1, 127]) + struct.pack("<H", 0) + bytes([70, 89])
    out += bytes([1]) + terrainstrip.height_stream(chunks)
    out += bytes([2]) + chunk_major(tile_ids()).tobytes()
    out += bytes([4]) + terrainstrip.pack_list([0, 1], 1)
    out += bytes([5]) + terrainstrip.pack_list([4, 8], 4)
    out += bytes([3]) + bytes(TILES * TILES // 4)
    no_shadow = terrainstrip.encode_mask_rows(numpy.zeros((terrainstrip.ROW_BITS, 34), dtype=numpy.uint8))
    out += bytes([7]) + (struct.pack("<I", len(no_shadow)) + no_shadow + bytes(128)) * CHUNKS * CHUNKS
    out += bytes([255])
    return bytes(out)


# --- Props ---

def pillar_model(art_id):
    """A square pillar standing up from its origin (up is -z), its sides showing art `art_id`."""
    h, top = PILLAR_HALF, -PILLAR_HEIGHT
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    positions = [[x, y, z] for z in (0.0, top) for x, y in corners]
    indices = []
    for i in range(4):
        j = (i + 1) % 4
        indices += [i, j, 4 + j, i, 4 + j, 4 + i]
    indices += [4, 5, 6, 4, 6, 7]
    normals = [[x / (h * math.sqrt(2)), y / (h * math.sqrt(2)), 0.0] for x, y in corners * 2]
    description = {
        "geometry": {"classFlags": 4096,
                     "layered": [{"render": 3, "blend": 0, "shader": 1, "layers": [{"flags": 0, "ref": 0}]}],
                     "geosets": [{"material": 0, "positions": positions, "normals": normals,
                                  "uvs": [[[0, 0]] * 8], "indices": indices}]},
        "textures": [{"id": art_id}],
        "skeleton": {"cylinders": [[0, h * math.sqrt(2), PILLAR_HEIGHT, 0.0]],
                     "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 768}]},
                     "sequences": [{"key": 1, "start": 0, "end": 100000}]},
    }
    return mdlwriter.model(description)


def pillar_places(rect, grid):
    """Where the pillars stand: (x, y, z) on the terrain's vertices."""
    x0, _, _, y1 = rect
    middle = TILES // 2
    return [(x0 + TILE * (middle + dc), y1 - TILE * (middle + dr), float(grid[middle + dr, middle + dc]))
            for dc, dr in PILLARS]


def props_chunk(places):
    out = bytearray(struct.pack("<IB", 0x39583392, 17))
    out += bytes([0]) + struct.pack("<H", len(places))
    for x, y, z in places:
        # Model 0 of the list, unturned, scale code 128 (1.0039), no flags, no footprint.
        out += struct.pack("<H3f", 0, x, y, z) + bytes([0, 0, 0, 128, 0, 0])
    out += bytes([4]) + struct.pack("<H", 0) + bytes([255])
    return bytes(out)


# --- Path ---

def path_chunk(start):
    """The downloaded path data: the start point alone; the client builds the path maps from the
    terrain and the props, and compares them with no reference (0)."""
    return (struct.pack("<IBI", 0xEEFE704C, 12, 1) + bytes([7]) + struct.pack("<Hff", 1, *start) +
            bytes([14]) + struct.pack("<IB", 0, 0) + bytes([255]))


# --- Environment ---

def bgr(color):
    return bytes(reversed(color))


def environment_chunk():
    out = bytearray(struct.pack("<IHH", 0x92991030, 16, 1))

    def table(tag, entry):
        out.extend(bytes([tag]) + struct.pack("<H", 1) + entry)

    # No clouds: opacity 0, no texture.
    table(0, bytes([0, 0]) + struct.pack("<I", 1600) + bytes([0, 0]) + struct.pack("<H", 0xFFFF))
    table(1, bytes([0, 255, 0]) + bgr((255, 255, 255)))
    # Haze of the sky's colour from 6000 to 30000 away.
    table(2, bgr(SKY) + struct.pack("<IIii", 6000, 30000, -1000, -1000))
    table(3, bgr((200, 200, 255)) + bytes([179]) + bgr((255, 255, 128)) + bytes([205]))
    table(4, struct.pack("<H", 0xFFFF))
    # The sky: the ramp (name 0) alone, no alpha, clouds or sun; scrolls of 0.
    table(5, bytes([255]) + struct.pack("<4H", 0, 0xFFFF, 0xFFFF, 0xFFFF) + bytes([0]) +
          struct.pack("<HH", 32768, 32768) + bytes([0, 0]))
    # Water far below the ground (its height is upward).
    table(6, bytes([0]) + struct.pack("<If", 0, -5000.0) + struct.pack("<9f", 1, 1, 1, 1, 1, 1, 0.5, 0, 0.5) +
          bgr((128, 176, 208)) + bytes([192]) + bgr((128, 128, 128)) + bytes([96]) + struct.pack("<HH", 0xFFFF, 0xFFFF))
    table(7, bytes(4))
    # The global environment, entry 0 of every table, the sun 45 degrees up (32 of 256).
    out += bytes([8]) + struct.pack("<8H", *[0] * 8) + bytes([32])
    out += bytes([9]) + struct.pack("<H", 0)
    out += bytes([11]) + struct.pack("<H", 0)
    out += bytes([255])
    return bytes(out)


# --- The map ---

def map_rect(x, y):
    """The 2 x 2 chunk rectangle whose middle is the chunk corner nearest (x, y)."""
    mx, my = round(x / CHUNK_SIDE) * CHUNK_SIDE, round(y / CHUNK_SIDE) * CHUNK_SIDE
    return (mx - CHUNK_SIDE, my - CHUNK_SIDE, mx + CHUNK_SIDE, my + CHUNK_SIDE)


def map_file(rect, chunks, places, start, ids):
    def data(kind):
        return kind | STAGE_STRIP

    def deps(kind):
        return kind | DEPENDENCIES | STAGE_STRIP

    parameters = struct.pack("<IB4fI", 0x5943EEEF, 2, *rect, 3 << 24) + bytes(16)
    return container(CLIENT_CONTAINER, [
        (data(KIND_HEADER), struct.pack("<II", 0x39871124, 3)),
        (data(KIND_PARAMETERS), parameters),
        (data(KIND_TERRAIN), terrain_chunk(chunks)),
        (deps(KIND_TERRAIN), dependencies([ids["tile0"], ids["tile1"]])),
        (data(KIND_PROPS), props_chunk(places)),
        (deps(KIND_PROPS), dependencies([ids["pillar"]])),
        (data(KIND_PATH), path_chunk(start)),
        (data(KIND_ENVIRONMENT), environment_chunk()),
        (deps(KIND_ENVIRONMENT), dependencies([ids["sky"]])),
    ])


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    args, options = [], {}
    i = 1
    while i < len(argv):
        if argv[i] == "--map-id":
            options["map_id"] = int(argv[i + 1])
            i += 2
        elif argv[i] == "--around":
            options["around"] = (float(argv[i + 1]), float(argv[i + 2]))
            i += 3
        else:
            args.append(argv[i])
            i += 1
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    out = args[0]
    map_id = options.get("map_id", 5000)
    ids = {name: map_id + 1 + n for n, name in enumerate(("tile0", "tile1", "pillar", "art", "sky"))}
    around = options.get("around", (0.0, 0.0))
    rect = map_rect(*around)
    grid, chunks = terrain_heights(rect)
    places = pillar_places(rect, grid)
    files = {
        ids["tile0"]: dds_solid_dxt3(TILE_TEXELS[0], 256),
        ids["tile1"]: dds_solid_dxt3(TILE_TEXELS[1], 256),
        ids["pillar"]: pillar_model(ids["art"]),
        ids["art"]: dds_solid_bgra(PROP, 16),
        ids["sky"]: dds_solid_bgra(SKY, 16),
    }
    os.makedirs(out, exist_ok=True)
    for file_id, data in files.items():
        write(os.path.join(out, str(file_id)), data)
    write(os.path.join(out, "files"), "".join("%d\n" % file_id for file_id in files).encode())
    write(os.path.join(out, "map"), map_file(rect, chunks, places, around, ids))
    write(os.path.join(out, "heights"), grid.astype("<f4").tobytes())
    write(os.path.join(out, "props"), "".join("%g %g %g\n" % place for place in places).encode())
    colors = [("sky", expanded(SKY)), ("tile", lit_twice(TILE_TEXELS[0])), ("tile", lit_twice(TILE_TEXELS[1])),
              ("prop", expanded(PROP))]
    write(os.path.join(out, "colors"), "".join("%s %s\n" % (name, hex_color(c)) for name, c in colors).encode())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
