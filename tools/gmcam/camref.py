#!/usr/bin/env python3
"""Reference figures of the game camera, computed in float64 with numpy from the camera's rules.

Usage: camref.py numbers
    Prints one figure a line: the pitch curve at 25, 100, 400 and 900 (near 25, far 900, pitch
    -pi/8 to pi/6); the distance 300 cut for an eye pitched -0.3 below its target (at most 60
    below it, at least 25); the rate after easing 0.2 toward 6 over 0.1 s; the point reached in
    0.01 s at rate 10 toward goals 499 and 500 away (500 or more is taken at once); the controlled
    character's alpha at 65, 60 and 55 from the camera.
Usage: camref.py lift < grid
    Reads "columns rows x0 y1 radius", then (columns + 1) x (rows + 1) heights row by row from the
    top (y1) down, then query lines "x y z". For each query prints the z of the centre of a sphere
    dropped from 10000 above onto every triangle of the grid (cells of 96, split from the top-right
    to the bottom-left corner), where it first touches, below z; z itself when it touches nothing
    there. Every face, edge and corner of every triangle is tried: no search is narrowed.
"""
import sys

import numpy

CELL = 96.0
DROP = 10000.0


def pitch_curve(distance, near=25.0, far=900.0, pitch_near=-numpy.pi / 8, pitch_far=numpy.pi / 6):
    base = (distance + 1 - near) ** 0.35
    if base <= 1:
        k = 0.0
    else:
        end = (far + 1 - near) ** 0.35
        k = 1.0 if base >= end else (base - 1) / (end - 1)
    return pitch_near + (pitch_far - pitch_near) * k


def numbers():
    out = [pitch_curve(d) for d in (25.0, 100.0, 400.0, 900.0)]
    pitch = -0.3
    out.append(max(25.0, min(300.0, 60.0 / max(numpy.cos(pitch + numpy.pi / 2), 0.001))))
    out.append(0.2 + min(max(0.1, 0.0), 1.0) * (6.0 - 0.2))
    for goal in (499.0, 500.0):
        out.append(goal if goal >= 500.0 else 0.0 + min(10.0 * 0.01, 1.0) * goal)
    for distance in (65.0, 60.0, 55.0):
        if distance >= 65:
            alpha = 255
        elif distance <= 55:
            alpha = 0
        else:
            alpha = int(numpy.round((distance - 55) / 10 * 255))
        out.append(alpha)
    print("\n".join(repr(float(v)) for v in out))


def triangles(heights, x0, y1):
    rows, columns = heights.shape[0] - 1, heights.shape[1] - 1
    j, i = numpy.mgrid[0:rows, 0:columns]
    x, y = x0 + CELL * i, y1 - CELL * j

    def corner(di, dj):
        return numpy.stack([x + CELL * di, y - CELL * dj, heights[j + dj, i + di]], axis=-1).reshape(-1, 3)

    a, b, c, d = corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)
    return numpy.concatenate([a, c]), numpy.concatenate([b, b]), numpy.concatenate([c, d])


def lowest_drop(a, b, c, px, py, pz, r):
    """The centre z of a sphere of radius r dropped along +z at (px, py) onto each triangle."""
    start = pz - DROP
    best = numpy.full(len(a), numpy.inf)
    n = numpy.cross(b - a, c - a)
    n /= numpy.linalg.norm(n, axis=1)[:, None]
    # A triangle whose plane the sphere starts inside or behind is never touched.
    usable = (n[:, 0] * (px - a[:, 0]) + n[:, 1] * (py - a[:, 1]) + n[:, 2] * (start - a[:, 2]) >= r) & (n[:, 2] < 0)
    # Face: the sphere rests on the plane, the touching point inside the triangle.
    face_z = a[:, 2] + (r - n[:, 0] * (px - a[:, 0]) - n[:, 1] * (py - a[:, 1])) / n[:, 2]
    touch = numpy.stack([px - r * n[:, 0], py - r * n[:, 1], face_z - r * n[:, 2]], axis=1)
    e0, e1, p = b - a, c - a, touch - a
    d00, d01, d11 = (e0 * e0).sum(1), (e0 * e1).sum(1), (e1 * e1).sum(1)
    d20, d21 = (p * e0).sum(1), (p * e1).sum(1)
    den = d00 * d11 - d01 * d01
    u, v = (d11 * d20 - d01 * d21) / den, (d00 * d21 - d01 * d20) / den
    inside = (u >= 0) & (v >= 0) & (u + v <= 1)
    best = numpy.where(inside, face_z, best)
    # Edges: the sphere's centre r from the edge's line, its foot within the edge.
    for p0, p1 in ((a, b), (b, c), (c, a)):
        e = p1 - p0
        w0 = numpy.stack([px - p0[:, 0], py - p0[:, 1], -p0[:, 2]], axis=1)
        big_a = numpy.cross(w0, e)
        big_b = numpy.cross(numpy.broadcast_to([0.0, 0.0, 1.0], e.shape), e)
        qa, qb = (big_b * big_b).sum(1), 2 * (big_a * big_b).sum(1)
        qc = (big_a * big_a).sum(1) - r * r * (e * e).sum(1)
        disc = qb * qb - 4 * qa * qc
        ok = (qa > 0) & (disc >= 0)
        z = numpy.where(ok, (-qb - numpy.sqrt(numpy.where(ok, disc, 0))) / numpy.where(ok, 2 * qa, 1), numpy.inf)
        w = numpy.stack([px - p0[:, 0], py - p0[:, 1], z - p0[:, 2]], axis=1)
        s = (w * e).sum(1) / (e * e).sum(1)
        on_edge = ok & (s >= 0) & (s <= 1)
        best = numpy.where(on_edge & ~inside, numpy.minimum(best, z), best)
    # Corners.
    for q in (a, b, c):
        h2 = (px - q[:, 0]) ** 2 + (py - q[:, 1]) ** 2
        ok = h2 <= r * r
        z = numpy.where(ok, q[:, 2] - numpy.sqrt(numpy.where(ok, r * r - h2, 0)), numpy.inf)
        best = numpy.where(~inside, numpy.minimum(best, z), best)
    best = numpy.where(usable, best, numpy.inf)
    return best.min()


def lift():
    tokens = sys.stdin.read().split()
    columns, rows = int(tokens[0]), int(tokens[1])
    x0, y1, r = float(tokens[2]), float(tokens[3]), float(tokens[4])
    count = (columns + 1) * (rows + 1)
    heights = numpy.array(tokens[5:5 + count], dtype=numpy.float64).reshape(rows + 1, columns + 1)
    a, b, c = triangles(heights, x0, y1)
    queries = numpy.array(tokens[5 + count:], dtype=numpy.float64).reshape(-1, 3)
    with numpy.errstate(invalid="ignore", divide="ignore"):
        for px, py, pz in queries:
            z = lowest_drop(a, b, c, px, py, pz, r)
            print(repr(float(z if z < pz else pz)))


if __name__ == "__main__":
    {"numbers": numbers, "lift": lift}[sys.argv[1]]()
