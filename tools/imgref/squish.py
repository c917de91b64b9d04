#!/usr/bin/env python3
"""Block-compresses or decompresses images with Debian's libsquish, as a reference the image
library's DXT tests and benchmark compare against.

    squish.py compress dxt1|dxt3|dxt5 WIDTH HEIGHT [REPEAT]   RGBA bytes in, blocks out
    squish.py decompress dxt1|dxt3|dxt5 WIDTH HEIGHT          blocks in, RGBA bytes out

With REPEAT the compression runs that many times and the median seconds of one run go to
standard error, for the benchmark.
"""
import ctypes
import ctypes.util
import statistics
import sys
import time

FLAGS = {"dxt1": 1, "dxt3": 2, "dxt5": 4}
CLUSTER_FIT = 8


def load():
    name = ctypes.util.find_library("squish") or "libsquish.so.0"
    lib = ctypes.CDLL(name)
    # The library has only a C++ interface: bind its two image entry points by their symbols.
    compress = lib["_ZN6squish13CompressImageEPKhiiPviPf"]
    compress.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                         ctypes.c_void_p]
    decompress = lib["_ZN6squish15DecompressImageEPhiiPKvi"]
    decompress.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    return compress, decompress


def main():
    mode, kind, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    repeat = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    compress, decompress = load()
    flags = FLAGS[kind]
    blocks = ((width + 3) // 4) * ((height + 3) // 4) * (8 if kind == "dxt1" else 16)
    data = sys.stdin.buffer.read()
    if mode == "compress":
        out = ctypes.create_string_buffer(blocks)
        times = []
        for _ in range(max(repeat, 1)):
            start = time.perf_counter()
            compress(data, width, height, out, flags | CLUSTER_FIT, None)
            times.append(time.perf_counter() - start)
        if repeat:
            sys.stderr.write("%.9f\n" % statistics.median(times))
        sys.stdout.buffer.write(out.raw)
    else:
        out = ctypes.create_string_buffer(width * height * 4)
        decompress(out, width, height, data, flags)
        sys.stdout.buffer.write(out.raw)


if __name__ == "__main__":
    main()
