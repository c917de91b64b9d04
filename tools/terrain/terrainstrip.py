#!/usr/bin/env python3
"""Writes the Stripped form of a terrain chunk's data for tests, from a seeded random terrain.

The heights are coded the way the client decodes them: per chunk of 32 x 32 a header (DC base
and width, escape base and width), a canonical Huffman table of at most 18 bits a code, then 64
blocks of 4 x 4 whose sixteen transform coefficients are a raw DC value and fifteen coded
differences (symbol = difference + 512, 1023 escaping a raw value). Shadow images are coded as
run-length rows (255 = 254 elements of the current value, any other v = v elements and toggle).

Usage: terrainstrip.py SEED CHUNKS_X CHUNKS_Y [--no-shiny] [--no-shadows] [--empty-types]
                       [--zero-width-flags]
The last two write an empty tile type list and a tile flag list of values 0 bits wide.
Prints a 32-bit little-endian length, the Stripped bytes, then the heights the data holds as
32-bit floats chunk by chunk (each chunk 32 rows of 32 from the top), then the shadow images
unpacked (272 rows of 34 bytes a chunk).
"""
import heapq
import random
import struct
import sys

import numpy

CHUNK = 32
ESCAPE = 1023
MAX_LENGTH = 18
ROW_BITS = 272


class BitWriter:
    def __init__(self):
        self.bits = []

    def write(self, width, value):
        assert 0 <= value < (1 << width), (width, value)
        self.bits.extend((value >> (width - 1 - i)) & 1 for i in range(width))

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def bytes(self):
        self.align()
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            byte = 0
            for bit in self.bits[i:i + 8]:
                byte = byte << 1 | bit
            out.append(byte)
        return bytes(out)


def butterfly(v):
    """The decoder's transform step on the last axis: (a, b, p, q) -> four values."""
    a, b, p, q = v[..., 0], v[..., 1], v[..., 2], v[..., 3]
    return numpy.stack([a - b - p, a - b + p, a + b - q, a + b + q], axis=-1)


def unbutterfly(o):
    """The exact inverse of butterfly; the values must lie in its image."""
    o0, o1, o2, o3 = o[..., 0], o[..., 1], o[..., 2], o[..., 3]
    s, t = o0 + o1, o2 + o3
    for value in (o1 - o0, o3 - o2, s + t, t - s):
        assert not numpy.any(value % 2), "heights outside the transform's image"
    a2, b2 = (s + t), (t - s)
    assert not numpy.any(a2 % 4) and not numpy.any(b2 % 4), "heights outside the transform's image"
    return numpy.stack([a2 // 4, b2 // 4, (o1 - o0) // 2, (o3 - o2) // 2], axis=-1)


def block_heights(x):
    """Heights of a block from its 16 coefficients (row-major 4 x 4)."""
    m = numpy.asarray(x, dtype=numpy.int64).reshape(4, 4)
    columns = butterfly(m.T).T  # column pass: Y[r][c] from X[.][c]
    return butterfly(columns)


def block_coefficients(h):
    rows = unbutterfly(numpy.asarray(h, dtype=numpy.int64))
    return unbutterfly(rows.T).T.reshape(16)


def code_lengths(freq):
    """Huffman code lengths for the symbols of `freq`, flattened until none exceeds MAX_LENGTH."""
    freq = dict(freq)
    while True:
        if len(freq) == 1:
            return {s: 1 for s in freq}
        heap = [(f, i, [s]) for i, (s, f) in enumerate(sorted(freq.items()))]
        heapq.heapify(heap)
        depth = {s: 0 for s in freq}
        counter = len(heap)
        while len(heap) > 1:
            f1, _, s1 = heapq.heappop(heap)
            f2, _, s2 = heapq.heappop(heap)
            for s in s1 + s2:
                depth[s] += 1
            heapq.heappush(heap, (f1 + f2, counter, s1 + s2))
            counter += 1
        if max(depth.values()) <= MAX_LENGTH:
            return depth
        freq = {s: (f + 1) // 2 for s, f in freq.items()}


def encode_chunk(writer, chunk):
    blocks = []
    for by in range(8):
        for bx in range(8):
            blocks.append(block_coefficients(chunk[4 * by:4 * by + 4, 4 * bx:4 * bx + 4]))
    dcs = [int(b[0]) for b in blocks]
    dc_base = min(dcs)
    dc_bits = max(1, (max(dcs) - dc_base).bit_length())
    escaped = [int(v) for b in blocks for v in b[1:] if not 0 <= v + 512 < ESCAPE]
    esc_base = min(escaped) if escaped else 0
    esc_bits = max(1, (max(escaped) - esc_base).bit_length()) if escaped else 1
    assert -32768 <= dc_base < 32768 and -32768 <= esc_base < 32768 and dc_bits <= 16 and esc_bits <= 16
    writer.write(16, dc_base & 0xFFFF)
    writer.write(4, dc_bits - 1)
    writer.write(16, esc_base & 0xFFFF)
    writer.write(4, esc_bits - 1)
    writer.align()

    symbols = [[int(v) + 512 if 0 <= v + 512 < ESCAPE else ESCAPE for v in b[1:]] for b in blocks]
    freq = {}
    for row in symbols:
        for s in row:
            freq[s] = freq.get(s, 0) + 1
    lengths = code_lengths(freq)
    ordered = sorted(lengths, key=lambda s: (lengths[s], s))
    counts = [0] * (MAX_LENGTH + 1)
    for s in ordered:
        counts[lengths[s]] += 1
    codes, code, index = {}, 0, 0
    for length in range(1, MAX_LENGTH + 1):
        for s in ordered[index:index + counts[length]]:
            codes[s] = (code, length)
            code += 1
        index += counts[length]
        code <<= 1
    count_width = max(1, max(counts).bit_length())
    writer.write(8, count_width - 1)
    for length in range(1, MAX_LENGTH + 1):
        writer.write(count_width, counts[length])
    for s in ordered:
        writer.write(10, s)

    for b, row in zip(blocks, symbols):
        writer.write(dc_bits, int(b[0]) - dc_base)
        for v, s in zip(b[1:], row):
            code, length = codes[s]
            writer.write(length, code)
            if s == ESCAPE:
                writer.write(esc_bits, int(v) - esc_base)
    writer.align()


def random_chunk(rng):
    """A chunk of heights in the transform's image: random coefficients, mostly small."""
    chunk = numpy.zeros((CHUNK, CHUNK), dtype=numpy.int64)
    base = rng.randint(-20000, 20000)
    spread = rng.choice([0, 3, 40, 600])
    for by in range(8):
        for bx in range(8):
            x = [base + rng.randint(-3000, 3000)]
            for _ in range(15):
                roll = rng.random()
                if roll < 0.02:
                    x.append(rng.randint(-9000, 9000))
                else:
                    x.append(int(rng.gauss(0, spread)) if spread else 0)
            chunk[4 * by:4 * by + 4, 4 * bx:4 * bx + 4] = block_heights(x)
    return chunk


def encode_mask_rows(rows):
    out = bytearray()
    for row in rows:
        bits = numpy.unpackbits(numpy.frombuffer(bytes(row), dtype=numpy.uint8))[:ROW_BITS]
        value, run = 0, 0
        runs = []
        for bit in bits:
            if bit != value:
                runs.append(run)
                value, run = bit, 0
            run += 1
        runs.append(run)
        for i, run in enumerate(runs):
            if run == 0:
                assert i == 0
                out.append(0)
                continue
            while run > 254:
                out.append(255)
                run -= 254
            out.append(run)
    return bytes(out)


def pack_list(values, width):
    """A bit-packed list: its count, the width of its values, then the values."""
    writer = BitWriter()
    writer.write(8, len(values))
    writer.write(3, width)
    for v in values:
        writer.write(width, v)
    return writer.bytes()


def packed_list(rng, n, values_max, empty=False, zero_width=False):
    if empty:
        return bytes([0])
    width = 0 if zero_width else max(1, values_max.bit_length())
    return pack_list([rng.randint(0, (1 << width) - 1) for _ in range(n)], width)


def height_stream(chunks):
    """The coded heights of `chunks` (each 32 x 32, in the transform's image), chunk after chunk."""
    writer = BitWriter()
    for chunk in chunks:
        encode_chunk(writer, chunk)
    return writer.bytes()


def nearest_chunk(heights):
    """The chunk in the transform's image nearest to `heights` (32 x 32 floats): each block's
    coefficients rounded from the exact inverse of the transform."""
    chunk = numpy.zeros((CHUNK, CHUNK), dtype=numpy.int64)
    inverse = numpy.linalg.inv(numpy.array([block_heights(numpy.eye(16, dtype=numpy.int64)[i]).reshape(16)
                                            for i in range(16)], dtype=numpy.float64))
    for by in range(8):
        for bx in range(8):
            block = numpy.asarray(heights[4 * by:4 * by + 4, 4 * bx:4 * bx + 4], dtype=numpy.float64).reshape(16)
            coefficients = numpy.rint(block @ inverse).astype(numpy.int64)
            chunk[4 * by:4 * by + 4, 4 * bx:4 * bx + 4] = block_heights(coefficients)
    return chunk


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    seed, cx, cy = int(args[0]), int(args[1]), int(args[2])
    rng = random.Random(seed)
    dims = (cx * CHUNK, cy * CHUNK)
    out = bytearray(struct.pack("<II", 0x87821134, 17))
    out += bytes([0]) + bytes([0x80 | rng.randint(0, 63), 96, cy - 1, cx - 1, rng.randint(0, 254)])
    out += struct.pack("<H", rng.randint(0, 0xFFFF)) + bytes([rng.randint(0, 255), rng.randint(0, 255)])

    chunks = [random_chunk(rng) for _ in range(cx * cy)]
    out += bytes([1]) + height_stream(chunks)
    tiles = rng.randint(1, 12)
    out += bytes([2]) + bytes(rng.randint(0, tiles - 1) for _ in range(dims[0] * dims[1]))
    out += bytes([4]) + packed_list(rng, tiles, 7, empty="--empty-types" in sys.argv)
    out += bytes([5]) + packed_list(rng, tiles, 127, zero_width="--zero-width-flags" in sys.argv)
    out += bytes([3]) + bytes(rng.randint(0, 255) for _ in range(dims[0] * dims[1] // 4))

    images = []
    if "--no-shadows" not in sys.argv:
        out += bytes([7])
        for _ in range(cx * cy):
            rows = numpy.zeros((ROW_BITS, 34), dtype=numpy.uint8)
            for _ in range(rng.randint(0, 6)):
                x0, y0 = rng.randint(0, ROW_BITS - 1), rng.randint(0, ROW_BITS - 1)
                w, h = rng.randint(1, 120), rng.randint(1, 120)
                for y in range(y0, min(ROW_BITS, y0 + h)):
                    bits = numpy.unpackbits(rows[y])
                    bits[x0:min(ROW_BITS, x0 + w)] ^= 1
                    rows[y] = numpy.packbits(bits)
            coded = encode_mask_rows(rows)
            out += struct.pack("<I", len(coded)) + coded + bytes(rng.randint(0, 255) for _ in range(128))
            images.append(rows.tobytes())
    if "--no-shiny" not in sys.argv:
        out += bytes([3, rng.randint(0, 255)]) + struct.pack("<4f", *(rng.uniform(0, 4) for _ in range(4)))
    out += bytes([255])

    heights = b"".join(numpy.asarray(c, dtype="<f4").tobytes() for c in chunks)
    sys.stdout.buffer.write(struct.pack("<I", len(out)) + bytes(out) + heights + b"".join(images))


if __name__ == "__main__":
    main()
