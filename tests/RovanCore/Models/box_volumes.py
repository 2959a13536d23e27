#!/usr/bin/env python3
"""Signed volumes of model files as NumPy computes them, for BoxProjectionTests.cpp.

  box_volumes.py FILE...   one line a file: the sum over its triangles (faces as fans) of
                           dot(a, cross(b, c)) / 6 in float64
"""
import sys

import numpy as np


def volume(path):
    vertices, triangles = [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "v":
                vertices.append([float(w) for w in words[1:4]])
            elif words[0] == "f":
                corners = [int(w.split("/")[0]) for w in words[1:]]
                corners = [c - 1 if c > 0 else len(vertices) + c for c in corners]
                for k in range(1, len(corners) - 1):
                    triangles.append((corners[0], corners[k], corners[k + 1]))
    v = np.asarray(vertices, dtype=np.float32).astype(np.float64)
    t = np.asarray(triangles)
    a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]
    return float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        print(repr(volume(path)))
