"""Which candidate triangles a footprint reaches, by shapely: the reference for the terrain's
geoset queries. Reads candidates and queries from stdin, one per line:
  G tx0 ty0 tx1 ty1 ax ay bx by cx cy   a triangle of a full-resolution tile (the tile's square first)
  M ax ay bx by cx cy                    a triangle of a drawn mesh
  D x y r                                a disc query
  Q x0 y0 x1 y1 x2 y2 x3 y3              a quadrilateral query
and prints, for every query in order, the indices of the candidates it reaches.
A tile is reached when its square meets the footprint's bounds (a disc's bounding square, the
quadrilateral itself); a mesh triangle when it meets the footprint.
"""
import sys

from shapely.geometry import Point, Polygon, box

candidates = []
for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    kind, v = f[0], [float(x) for x in f[1:]]
    if kind == "G":
        candidates.append(("G", box(v[0], v[1], v[2], v[3])))
    elif kind == "M":
        candidates.append(("M", Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])])))
    elif kind == "D":
        x, y, r = v
        centre, square = Point(x, y), box(x - r, y - r, x + r, y + r)
        hits = [i for i, (k, g) in enumerate(candidates)
                if (g.intersects(square) if k == "G" else g.distance(centre) <= r)]
        print(" ".join(map(str, hits)))
    elif kind == "Q":
        quad = Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])])
        print(" ".join(str(i) for i, (k, g) in enumerate(candidates) if g.intersects(quad)))
