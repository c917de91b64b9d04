"""The explored-map transfer of the scripted game server (--game-script explored-map): random
bitmaps compressed as the client's character messages 138 and 137 carry them, and the bitmaps the
client must end with, as numpy packs them (least significant bit first), for the test to compare.

Compression: one block per band of 16 rows, {u16 length, runs}; runs alternate between cleared and
set cells, cleared first; a run's length is the sum of its bytes up to the first byte that is not
255; the first run of a block is that length, every later one that length plus 1.
"""
import struct

import numpy

BAND_ROWS = 16
CHUNK_WORDS = 64

# (seed, width, height, mean run length): short runs, runs past 255 cells, one band.
MAPS = [(1, 64, 32, 3), (7, 256, 48, 400), (11, 96, 16, 40)]


def run_bytes(length):
    return bytes([255] * (length // 255) + [length % 255])


def encode_band(cells):
    """The block of one band's cells (a flat array of booleans)."""
    runs = bytearray()
    position = 0
    value = False
    first = True
    while position < len(cells):
        end = position
        while end < len(cells) and bool(cells[end]) == value:
            end += 1
        length = end - position
        if first:
            runs += run_bytes(length)
        elif length:
            runs += run_bytes(length - 1)
        first = False
        position = end
        value = not value
    return struct.pack("<H", len(runs)) + bytes(runs)


def encode(bitmap):
    height, width = bitmap.shape
    return b"".join(encode_band(bitmap[row:row + BAND_ROWS].reshape(-1)) for row in range(0, height, BAND_ROWS))


def random_bitmap(seed, width, height, mean_run):
    """Cells in runs of geometric length, so that long runs and single cells both occur."""
    random = numpy.random.RandomState(seed)
    cells = numpy.zeros(width * height, dtype=bool)
    position = 0
    value = bool(random.randint(2))
    while position < cells.size:
        length = int(random.geometric(1.0 / mean_run))
        cells[position:position + length] = value
        position += length
        value = not value
    return cells.reshape(height, width)


def messages(bitmap):
    """Message 138 and the 137 chunks of `bitmap`."""
    data = encode(bitmap)
    height, width = bitmap.shape
    padded = data + bytes(-len(data) % 4)
    words = list(struct.unpack("<%dI" % (len(padded) // 4), padded))
    chunks = [words[i:i + CHUNK_WORDS] for i in range(0, len(words), CHUNK_WORDS)]
    return [(138, width, height, len(data))] + [(137, chunk) for chunk in chunks]


def serve(events, channel, number, directory, write_file):
    """Sends each map, its expected bits in the file "map<i>" (hexadecimal) and the text
    {1, 2, "explored-map", "<i>"} (14), and waits for the client's message 17 before the next map;
    after the last one the text's last field is "done"."""
    for index, (seed, width, height, mean_run) in enumerate(MAPS):
        bitmap = random_bitmap(seed, width, height, mean_run)
        write_file(directory, "map%d" % index, numpy.packbits(bitmap.reshape(-1), bitorder="little").tobytes().hex())
        for message in messages(bitmap):
            channel.send(*message)
        channel.send(14, 1, 2, "explored-map", str(index))
        acknowledged = False
        while not acknowledged:
            for message_id, values in channel.receive():
                events.add(conn=number, server="game", msg=message_id, values=values)
                acknowledged = acknowledged or message_id == 17
    channel.send(14, 1, 2, "explored-map", "done")
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
