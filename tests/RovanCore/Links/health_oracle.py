# The readings of a ride worked out again independently: the counting samples grouped by bucket with
# itertools.groupby. Reads {"cases": [...]} on stdin, each case {"every", "floor", "duration",
# "samples": [[t, value], ...]} with null for a missing value and "nan", "inf" or "-inf" for the
# numbers JSON cannot hold; writes {"readings": [[[start, end, value], ...], ...]}.
import itertools
import json
import math
import sys


def number(x):
    return float(x) if isinstance(x, str) else x


def readings(case):
    every, floor, duration = case["every"], case["floor"], case["duration"]
    if not every > 0 or not duration > 0:
        return []
    counting = []
    for t, value in case["samples"]:
        t = number(t)
        value = None if value is None else number(value)
        if math.isfinite(t) and 0 <= t < duration and value is not None and math.isfinite(value) and value > floor:
            counting.append((t, value))
    out = []
    for _, run in itertools.groupby(counting, key=lambda sample: math.trunc(sample[0] / every)):
        run = list(run)
        start = min(max(run[0][0], 0.0), duration)
        end = min(max(run[-1][0] + 1, start), duration)
        total = 0.0
        for _, value in run:  # left to right, as a plain loop adds (sum() may compensate)
            total += value
        if end > start:
            out.append([start, end, total / len(run)])
    return out


request = json.load(sys.stdin)
json.dump({"readings": [readings(case) for case in request["cases"]]}, sys.stdout)
