#!/usr/bin/env python3
"""Brute-force answers to terrain queries over a height grid, for tests.

The surface: tile (c, r) has corners v(c, r), v(c+1, r), v(c, r+1), v(c+1, r+1) at world
(x0 + 96c, y1 - 96r) and is split from its top-right to its bottom-left corner. z grows down.

Input on stdin: a line "DIMS_X DIMS_Y X0 Y1", a line of (DIMS_X+1) x (DIMS_Y+1) heights row by row,
then one query a line:
  A x y r            -> "touched altitude nx ny nz": the highest ground (least z) under the disc,
                        sampled densely, and the normalised sum of the normals of the triangles
                        the disc comes within r of
  N x y              -> "nx ny nz": the normal of the triangle under the point
  S ax ay az bx by bz -> "hit t": the first parameter where the segment passes from above the
                        ground to below it
"""
import sys

import numpy

TILE = 96.0


def main():
    lines = sys.stdin.read().split("\n")
    dx, dy, x0, y1 = lines[0].split()
    dims = (int(dx), int(dy))
    x0, y1 = float(x0), float(y1)
    h = numpy.array(lines[1].split(), dtype=numpy.float64).reshape(dims[1] + 1, dims[0] + 1)
    x1, y0 = x0 + TILE * dims[0], y1 - TILE * dims[1]

    def surface(x, y):
        """Heights of the surface at arrays of points inside the terrain."""
        fx, fy = (x - x0) / TILE, (y1 - y) / TILE
        c = numpy.clip(numpy.floor(fx).astype(int), 0, dims[0] - 1)
        r = numpy.clip(numpy.floor(fy).astype(int), 0, dims[1] - 1)
        u, v = fx - c, fy - r
        h00, h10, h01, h11 = h[r, c], h[r, c + 1], h[r + 1, c], h[r + 1, c + 1]
        t1 = h00 + (h10 - h00) * u + (h01 - h00) * v
        t2 = h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v)
        return numpy.where(u + v <= 1, t1, t2)

    def triangles():
        """Every triangle as world corner arrays (n, 3, 3), in the order T1, T2 per tile."""
        rr, cc = numpy.meshgrid(numpy.arange(dims[1]), numpy.arange(dims[0]), indexing="ij")
        rr, cc = rr.ravel(), cc.ravel()

        def vertex(c, r):
            return numpy.stack([x0 + TILE * c, y1 - TILE * r, h[r, c]], axis=-1)

        t1 = numpy.stack([vertex(cc, rr), vertex(cc + 1, rr), vertex(cc, rr + 1)], axis=1)
        t2 = numpy.stack([vertex(cc + 1, rr), vertex(cc + 1, rr + 1), vertex(cc, rr + 1)], axis=1)
        return numpy.concatenate([t1, t2])

    tris = triangles()
    normals = numpy.cross(tris[:, 2] - tris[:, 1], tris[:, 0] - tris[:, 1])
    normals /= numpy.linalg.norm(normals, axis=1)[:, None]

    def distance_to_triangles(px, py):
        a, b, c = tris[:, 0, :2], tris[:, 1, :2], tris[:, 2, :2]
        p = numpy.array([px, py])

        def cross(o, e, q):
            return e[:, 0] * (q[..., 1] - o[:, 1]) - e[:, 1] * (q[..., 0] - o[:, 0])

        inside = (cross(a, b - a, p) <= 0) & (cross(b, c - b, p) <= 0) & (cross(c, a - c, p) <= 0)
        best = numpy.full(len(tris), numpy.inf)
        for s, e in ((a, b), (b, c), (c, a)):
            d = e - s
            t = numpy.clip(((p - s) * d).sum(axis=1) / (d * d).sum(axis=1), 0, 1)
            best = numpy.minimum(best, numpy.linalg.norm(s + t[:, None] * d - p, axis=1))
        return numpy.where(inside, 0.0, best)

    out = []
    for line in lines[2:]:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "A":
            x, y, r = map(float, parts[1:])
            r = max(r, 1.0)
            n = 400
            gx, gy = numpy.meshgrid(numpy.linspace(-r, r, n), numpy.linspace(-r, r, n))
            keep = gx * gx + gy * gy <= r * r
            angles = numpy.linspace(0, 2 * numpy.pi, 20000)
            sx = numpy.concatenate([x + gx[keep], x + r * numpy.cos(angles)])
            sy = numpy.concatenate([y + gy[keep], y + r * numpy.sin(angles)])
            on = (sx >= x0) & (sx <= x1) & (sy >= y0) & (sy <= y1)
            touched = distance_to_triangles(x, y) < r
            if not on.any() or not touched.any():
                out.append("0 0 0 0 0")
                continue
            total = normals[touched].sum(axis=0)
            total /= numpy.linalg.norm(total)
            out.append("1 %.6f %.6f %.6f %.6f" % (surface(sx[on], sy[on]).min(), *total))
        elif parts[0] == "N":
            x, y = map(float, parts[1:])
            inside = distance_to_triangles(x, y) == 0
            out.append("%.6f %.6f %.6f" % tuple(normals[numpy.argmax(inside)]))
        elif parts[0] == "S":
            a = numpy.array(list(map(float, parts[1:4])))
            b = numpy.array(list(map(float, parts[4:7])))
            t = numpy.linspace(0, 1, 50001)
            p = a[None, :] + t[:, None] * (b - a)[None, :]
            on = (p[:, 0] >= x0) & (p[:, 0] <= x1) & (p[:, 1] >= y0) & (p[:, 1] <= y1)
            below = numpy.zeros(len(t), dtype=bool)
            below[on] = p[on, 2] >= surface(p[on, 0], p[on, 1])
            # The first sample below the ground whose predecessor lies above it.
            cross = numpy.nonzero(below[1:] & ~below[:-1] & on[:-1])[0]
            if len(cross) == 0:
                out.append("0 0")
                continue
            lo, hi = t[cross[0]], t[cross[0] + 1]
            for _ in range(40):
                mid = (lo + hi) / 2
                q = a + mid * (b - a)
                if q[2] >= surface(numpy.array([q[0]]), numpy.array([q[1]]))[0]:
                    hi = mid
                else:
                    lo = mid
            out.append("1 %.7f" % hi)
    print("\n".join(out))


if __name__ == "__main__":
    main()
