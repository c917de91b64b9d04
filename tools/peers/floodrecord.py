#!/usr/bin/env python3
"""Writes the flood (floodscene.py) as the game server sends it, in clear, for a program that plays
it to the client without a server: its first --slices slices, each a 32-bit little-endian byte
count and the slice's messages.

  floodrecord.py --slices N OUT
"""
import argparse
import struct

import floodscene
import floodtraffic
import kvproto


class Recorder:
    """A channel that keeps what is sent."""

    def __init__(self):
        self.data = bytearray()

    def send(self, message_id, *values):
        self.data += kvproto.message(kvproto.GAME_SERVER, message_id, *values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--slices", type=int, required=True)
    parser.add_argument("out")
    args = parser.parse_args()
    counts = {"created": 0, "createdTwice": 0, "removed": 0, "removedTwice": 0, "toGone": 0}
    living, gone = [], []
    traffic = floodtraffic.Traffic()
    with open(args.out, "wb") as out:
        for index in range(min(args.slices, floodscene.SLICES)):
            channel = Recorder()
            floodscene.slice_messages(channel, index, living, gone, counts)
            traffic.slice(channel, index, floodscene.SLICE_MS)
            out.write(struct.pack("<I", len(channel.data)) + channel.data)


if __name__ == "__main__":
    main()
