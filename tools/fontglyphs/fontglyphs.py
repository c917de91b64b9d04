#!/usr/bin/env python3
"""Writes the glyph records of a font range from a TrueType font rendered by FreeType
(Debian's python3-freetype): one run-length coded coverage record per character, back to back,
as the client's fonts read them from a range file.

    fontglyphs.py records FONT CELL FIRST TERM       range file bytes on standard output
    fontglyphs.py bitmaps FONT CELL FIRST TERM       FreeType's coverage, one line per character:
                                                     "char top width height hex-bytes"
    fontglyphs.py cpp FONT CELL FIRST TERM NAME      the records as a C++ byte array named NAME

CELL is the cell height in pixels; characters FIRST up to TERM - 1 are written. With the
environment's FONT_PIXELS the glyphs are rendered that many pixels high instead of CELL. A glyph's bitmap
is cut to the cell; an empty one (a space) is one pixel of coverage 0. Each coverage becomes the
nearest of the 16 levels a record can hold.
"""
import os
import sys

import freetype

LEVELS = [0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255]


def nearest_level(value):
    return min(range(16), key=lambda k: (abs(LEVELS[k] - value), k))


def render(path, cell, ch):
    """(top, width, height, coverage bytes) of character ch in a cell of `cell` rows."""
    face = freetype.Face(path)
    face.set_pixel_sizes(0, int(os.environ.get("FONT_PIXELS", cell)))
    ascender = face.size.ascender >> 6
    descender = -(face.size.descender >> 6)
    baseline = cell * ascender // max(1, ascender + descender)
    face.load_char(chr(ch), freetype.FT_LOAD_RENDER)
    bitmap = face.glyph.bitmap
    width, rows = bitmap.width, bitmap.rows
    if width == 0 or rows == 0:
        return 0, 1, 1, bytes([0])
    data = bytes(bitmap.buffer)
    pitch = bitmap.pitch
    top = baseline - face.glyph.bitmap_top
    first = max(0, -top)
    top = max(0, top)
    last = min(rows, first + cell - top)
    width = min(width, 128)
    out = bytearray()
    for y in range(first, last):
        out += data[y * pitch:y * pitch + width]
    height = last - first
    if height <= 0:
        return 0, 1, 1, bytes([0])
    return top, width, height, bytes(out)


def small(value):
    return [value] if value < 8 else [(value % 8) + 8, value // 8]


def run_code(length):
    if length <= 15:
        return [length - 1]
    out = [15]
    rest = length - 16
    while rest >= 15:
        out.append(15)
        rest -= 15
    out.append(rest)
    return out


def encode(top, width, height, coverage):
    levels = [nearest_level(v) for v in coverage]
    runs = []
    for k in levels:
        if runs and runs[-1][0] == k:
            runs[-1][1] += 1
        else:
            runs.append([k, 1])
    nibbles = small(top) + small(width - 1) + small(height - 1)
    if all(k in (0, 15) for k in levels):
        nibbles.append(0 if levels[0] == 0 else 15)
        for _, length in runs:
            nibbles += run_code(length)
    else:
        nibbles.append(1)
        for k, length in runs:
            if k in (0, 15):
                nibbles += [k] + run_code(length)
            else:
                nibbles += [k] * length
    if len(nibbles) % 2:
        nibbles.append(0)
    return bytes(nibbles[i] | nibbles[i + 1] << 4 for i in range(0, len(nibbles), 2))


def main():
    mode, path, cell, first, term = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    glyphs = [(ch,) + render(path, cell, ch) for ch in range(first, term)]
    if mode == "bitmaps":
        for ch, top, width, height, coverage in glyphs:
            print(ch, top, width, height, coverage.hex())
        return
    records = b"".join(encode(top, width, height, coverage) for _, top, width, height, coverage in glyphs)
    if mode == "records":
        sys.stdout.buffer.write(records)
    elif mode == "cpp":
        name = sys.argv[6]
        print("const uint8_t %s[%u] = {" % (name, len(records)))
        for i in range(0, len(records), 16):
            print("    " + " ".join("0x%02X," % b for b in records[i:i + 16]))
        print("};")
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
