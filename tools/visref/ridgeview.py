#!/usr/bin/env python3
"""Ridged ground and gdal_viewshed's view of it, for the visibility tests.

Writes a 25 x 25 chunk map's vertex heights (801 x 801, 96 units apart, seeded ridges) and the
visible sets gdal_viewshed finds on its 400 x 400 blocks of 192 units: once on the block maxima
with targets raised by the eye offset, once on the block minima with targets raised by the eye
offset plus the largest block relief. The observer stands 50 above the camera, curvature off.

stdout: f32 camera x, y, z (world z, smaller is higher); 801 x 801 f32 vertex z, rows from the
map's top edge; 400 x 400 u8 visible on the maxima; 400 x 400 u8 visible on the minima.
"""
import argparse
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

VERTICES = 801
BLOCKS = 400
BLOCK = 192.0
TILE = 96.0
MAP_SIZE = BLOCKS * BLOCK


def ridges(seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:VERTICES, 0:VERTICES].astype(np.float64) * TILE
    height = np.zeros_like(x)
    for _ in range(6):
        angle = rng.uniform(0, np.pi)
        wavelength = rng.uniform(3000, 15000)
        amplitude = rng.uniform(100, 500)
        phase = rng.uniform(0, 2 * np.pi)
        along = (x * np.cos(angle) + y * np.sin(angle)) * 2 * np.pi / wavelength + phase
        height += amplitude * (1 - np.abs(np.sin(along)))
    return height


def write_asc(path, grid):
    with open(path, "w") as out:
        out.write(f"ncols {BLOCKS}\nnrows {BLOCKS}\nxllcorner 0\nyllcorner 0\ncellsize {BLOCK}\n")
        np.savetxt(out, grid, fmt="%.4f")


def read_asc(path):
    rows = [line for line in Path(path).read_text().splitlines() if line and not line[0].isalpha()]
    return np.array([[float(v) for v in row.split()] for row in rows])


def child_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def viewshed(folder, name, dem, x, y, observer, target, timings):
    source = folder / f"{name}.asc"
    write_asc(source, dem)
    shed = folder / f"{name}.tif"
    start = child_cpu_seconds()
    subprocess.run(["gdal_viewshed", "-q", "-cc", "0", "-vv", "1", "-iv", "0", "-ov", "0",
                    "-ox", str(x), "-oy", str(y), "-oz", str(observer), "-tz", str(target),
                    str(source), str(shed)], check=True, stdout=subprocess.DEVNULL)
    timings.append(child_cpu_seconds() - start)
    result = folder / f"{name}_out.asc"
    subprocess.run(["gdal_translate", "-q", "-of", "AAIGrid", str(shed), str(result)], check=True,
                   stdout=subprocess.DEVNULL)
    return (read_asc(result) > 0.5).astype(np.uint8)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--column", type=int, default=200)
    parser.add_argument("--row", type=int, default=200)
    parser.add_argument("--above", type=float, default=100.0)
    parser.add_argument("--eye-offset", type=float, default=240.0)
    parser.add_argument("--time", action="store_true",
                        help="print the CPU seconds of the first gdal_viewshed run to stderr")
    args = parser.parse_args()

    height = ridges(args.seed)
    blocks = np.lib.stride_tricks.sliding_window_view(height, (3, 3))[::2, ::2][:BLOCKS, :BLOCKS]
    maxima = blocks.max(axis=(2, 3))
    minima = blocks.min(axis=(2, 3))
    relief = float((maxima - minima).max())

    x = args.column * BLOCK + BLOCK / 2
    y = MAP_SIZE - (args.row * BLOCK + BLOCK / 2)
    camera = maxima[args.row, args.column] + args.above
    eye = camera + 50.0
    timings = []
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        lower = viewshed(folder, "maxima", maxima, x, y, eye - maxima[args.row, args.column], args.eye_offset,
                         timings)
        upper = viewshed(folder, "minima", minima, x, y, eye - minima[args.row, args.column],
                         args.eye_offset + relief, timings)
    if args.time:
        sys.stderr.write(f"gdal_viewshed cpu {timings[0]:.6f}\n")
    out = sys.stdout.buffer
    out.write(np.array([x, y, -camera], dtype="<f4").tobytes())
    out.write((-height).astype("<f4").tobytes())
    out.write(lower.tobytes())
    out.write(upper.tobytes())


if __name__ == "__main__":
    main()
