#!/usr/bin/env python3
"""The wood mask's grid operations as scipy computes them, for WoodMaskTests.cpp. Each command
takes a list of jobs, one a line, so that one start of python serves a whole test.

  wood_mask_check.py smooth JOBS
      each line "NX NZ GRID OUT": GRID holds NX*NZ float32 values, rows of NX; OUT gets
      uniform_filter(grid, 3, mode='nearest') as float32, then the mask's own rule in float32:
      the nine neighbours (edges repeated) added one by one to 0, rows first, then divided by 9.
  wood_mask_check.py sample JOBS
      each line "NX NZ WOOD POINTS OUT": WOOD holds NX*NZ bytes; POINTS pairs of float64 (u, v),
      the point in cells from the grid's corner less half a cell, so that a cell's centre sits on
      its index; OUT gets the bilinear sample of wood / 255 at each point as float64, zero beyond
      the grid (map_coordinates(order=1, mode='grid-constant', cval=0)).
"""
import sys

import numpy as np
from scipy import ndimage


def smooth(nx, nz, grid, out):
    d = np.fromfile(grid, dtype=np.float32).reshape(int(nz), int(nx))
    filtered = ndimage.uniform_filter(d, 3, mode="nearest").astype(np.float32)
    padded = np.pad(d, 1, mode="edge")
    total = np.zeros_like(d)
    for b in range(3):
        for a in range(3):
            total = total + padded[b : b + int(nz), a : a + int(nx)]  # float32: rounded each time
    nine = total / np.float32(9)
    np.concatenate([filtered.ravel(), nine.ravel()]).tofile(out)


def sample(nx, nz, wood, points, out):
    w = np.fromfile(wood, dtype=np.uint8).reshape(int(nz), int(nx)).astype(np.float64) / 255
    uv = np.fromfile(points, dtype=np.float64).reshape(-1, 2)
    coordinates = np.stack([uv[:, 1], uv[:, 0]])  # rows are z
    values = ndimage.map_coordinates(w, coordinates, order=1, mode="grid-constant", cval=0)
    values.astype(np.float64).tofile(out)


if __name__ == "__main__":
    commands = {"smooth": (smooth, 4), "sample": (sample, 5)}
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    command, words = commands[sys.argv[1]]
    with open(sys.argv[2]) as jobs:
        for line in jobs:
            job = line.split()
            if len(job) != words:
                sys.exit("a job takes %d words: %r" % (words, line))
            command(*job)
