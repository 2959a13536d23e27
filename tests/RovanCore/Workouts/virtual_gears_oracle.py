#!/usr/bin/python3
# Independent recomputation of the virtual gears: reads a JSON list of rides on stdin, each
# [gear, cadence rpm, grade %, mass kg, drag, floor W, ceiling W], and prints a JSON object with
# "development" (metres per crank turn, gears 1 to 22) and "rides" ([speed m/s, power W] each).
import json
import math
import sys

development = [2.1 * (33 / 7) ** (j / 21) for j in range(22)]


def ride(gear, cadence, grade, mass, drag, floor, ceiling):
    v = max(cadence, 0) / 60 * development[min(max(gear, 1), 22) - 1]
    if v <= 0.3:
        return [v, floor]
    theta = math.atan(grade / 100)
    p = (drag * 0.196 * v * v + mass * 9.81 * (math.sin(theta) + 0.004 * math.cos(theta))) * v / 0.97
    return [v, min(max(p, floor), ceiling)]


json.dump({"development": development, "rides": [ride(*r) for r in json.load(sys.stdin)]}, sys.stdout)
