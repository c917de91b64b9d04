#!/usr/bin/env python3
"""Reference reductions and surface distances for the mesh reduction's tests and benchmark,
with Debian's meshoptimizer library (libmeshoptimizer-dev) and numpy.

    meshref.py compare     input on stdin: u32 vertex count, u32 input index count, u32 reduced
                           index count, the positions (3 floats each), the input indices (u32),
                           the reduced indices (u32). meshopt_simplify reduces the input to the
                           reduced list's index count; prints "<ours> <theirs> <their index count>",
                           the largest distance of an input vertex from each reduced surface.
    meshref.py time REPEAT BATCH
                           input as for compare without the reduced list (count 0): times REPEAT
                           batches of BATCH meshopt_simplify runs to half the indices; prints the
                           median CPU seconds of one run (a batch's time over BATCH), and the index
                           count it reached.
"""
import ctypes
import ctypes.util
import statistics
import struct
import sys
import time

import numpy as np


def load():
    name = ctypes.util.find_library("meshoptimizer") or "libmeshoptimizer.so"
    lib = ctypes.CDLL(name)
    simplify = lib.meshopt_simplify
    simplify.restype = ctypes.c_size_t
    simplify.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                         ctypes.c_size_t, ctypes.c_size_t, ctypes.c_float, ctypes.c_uint, ctypes.c_void_p]
    return simplify


def read_input(data):
    vertex_count, index_count, reduced_count = struct.unpack_from("<3I", data, 0)
    at = 12
    positions = np.frombuffer(data, dtype="<f4", count=3 * vertex_count, offset=at).reshape(-1, 3).copy()
    at += 12 * vertex_count
    indices = np.frombuffer(data, dtype="<u4", count=index_count, offset=at).copy()
    at += 4 * index_count
    reduced = np.frombuffer(data, dtype="<u4", count=reduced_count, offset=at).copy()
    return positions, indices, reduced


def simplify(fn, positions, indices, target):
    out = np.zeros(len(indices), dtype=np.uint32)
    count = fn(out.ctypes.data, indices.ctypes.data, len(indices), positions.ctypes.data, len(positions), 12,
               target, ctypes.c_float(1.0), 0, None)
    return out[:count]


def point_triangle_distance(points, a, b, c):
    """Distances of every point (n, 3) from every triangle (m, 3 each): an (n, m) array, by the
    closest point on the triangle in its Voronoi regions."""
    p = points[:, None, :].astype(np.float64)
    a, b, c = (x[None, :, :].astype(np.float64) for x in (a, b, c))
    ab, ac, ap = b - a, c - a, p - a
    d1, d2 = (ab * ap).sum(-1), (ac * ap).sum(-1)
    bp = p - b
    d3, d4 = (ab * bp).sum(-1), (ac * bp).sum(-1)
    cp = p - c
    d5, d6 = (ab * cp).sum(-1), (ac * cp).sum(-1)
    va = d3 * d6 - d5 * d4
    vb = d5 * d2 - d1 * d6
    vc = d1 * d4 - d3 * d2
    with np.errstate(divide="ignore", invalid="ignore"):
        denom = va + vb + vc
        v = np.where(denom != 0, vb / denom, 0)
        w = np.where(denom != 0, vc / denom, 0)
        closest = a + ab * v[..., None] + ac * w[..., None]
        # Edge and vertex regions, latest test wins as in the region walk.
        t_ab = np.where(d1 - d3 != 0, d1 / (d1 - d3), 0)
        on_ab = (vc <= 0) & (d1 >= 0) & (d3 <= 0)
        closest = np.where(on_ab[..., None], a + ab * t_ab[..., None], closest)
        t_ac = np.where(d2 - d6 != 0, d2 / (d2 - d6), 0)
        on_ac = (vb <= 0) & (d2 >= 0) & (d6 <= 0)
        closest = np.where(on_ac[..., None], a + ac * t_ac[..., None], closest)
        t_bc = np.where((d4 - d3) + (d5 - d6) != 0, (d4 - d3) / ((d4 - d3) + (d5 - d6)), 0)
        on_bc = (va <= 0) & ((d4 - d3) >= 0) & ((d5 - d6) >= 0)
        closest = np.where(on_bc[..., None], b + (c - b) * t_bc[..., None], closest)
        closest = np.where(((d6 >= 0) & (d5 <= d6))[..., None], c, closest)
        closest = np.where(((d3 >= 0) & (d4 <= d3))[..., None], b, closest)
        closest = np.where(((d1 <= 0) & (d2 <= 0))[..., None], a, closest)
    return np.sqrt(((p - closest) ** 2).sum(-1))


def largest_distance(positions, used, triangles):
    tri = triangles.reshape(-1, 3)
    a, b, c = positions[tri[:, 0]], positions[tri[:, 1]], positions[tri[:, 2]]
    best = 0.0
    points = positions[used]
    for start in range(0, len(points), 256):
        d = point_triangle_distance(points[start:start + 256], a, b, c).min(axis=1)
        best = max(best, float(d.max()))
    return best


def main():
    mode = sys.argv[1]
    fn = load()
    positions, indices, reduced = read_input(sys.stdin.buffer.read())
    if mode == "compare":
        theirs = simplify(fn, positions, indices, len(reduced))
        used = np.unique(indices)
        ours_d = largest_distance(positions, used, reduced)
        theirs_d = largest_distance(positions, used, theirs)
        print(f"{ours_d:.6f} {theirs_d:.6f} {len(theirs)}")
    elif mode == "time":
        repeat, batch = int(sys.argv[2]), int(sys.argv[3])
        target = (len(indices) // 6) * 3
        times = []
        for _ in range(repeat):
            start = time.thread_time()
            for _ in range(batch):
                out = simplify(fn, positions, indices, target)
            times.append((time.thread_time() - start) / batch)
        print(f"{statistics.median(times):.6f} {len(out)}")


if __name__ == "__main__":
    main()
