# The post-processing composites' formulas, which the tests check drawn pixels against. Per input
# line: "name scene(3) blurred(3) bloom saturation amount tint(3)", colours 0 to 1; the word
# "bright" in place of the three blurred values takes the bright pass of a uniform scene (the scene
# times its luminance, kept in 8 bits) instead. Prints the expected bytes of each line.
import sys

import numpy as np

W = np.array([0.2125, 0.7154, 0.0721])


def k(x):
    return x * 0.98 + 0.008


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    name = f[0]
    scene = np.array([float(x) for x in f[1:4]])
    if f[4] == "bright":
        blurred = np.round(scene * (scene @ W) * 255) / 255
        rest = f[5:]
    else:
        blurred = np.array([float(x) for x in f[4:7]])
        rest = f[7:]
    v = [float(x) for x in rest]
    bloom, saturation, amount, tint = v[0], v[1], v[2], np.array(v[3:6])
    added = 2 * k(bloom) * blurred
    lum = scene @ W
    if name == "bloom":
        out = scene + added
    elif name == "screen":
        out = 1 - (1 - scene) * (1 - added)
    else:
        c = lum + (scene - lum) * np.clip(k(saturation), 0, 1)
        if name == "tint":
            m = c * tint
            s = 1 - (1 - c) * (1 - tint)
            t = m + (s - m) * lum * lum
            c = c + (t - c) * amount
        out = c + added
    print(" ".join(str(int(round(x))) for x in np.clip(out, 0, 1) * 255))
