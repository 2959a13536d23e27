#!/usr/bin/env python3
"""Brute force of the coach's schedule: thinning by style priority and check-ins in long silences.

Reads a JSON list of cases {"starts": [...], "duration": d, "cues": [[at, style], ...]} on stdin and
writes, per case, the scheduled cues in order: [at, input index] for a kept cue and
[at, "checkIn", step, counter] for a check-in.
"""
import json
import math
import sys

PRIORITY = {"done": 4, "go": 3, "push": 2, "relax": 1, "info": 0}


def spaced(cues):
    order = sorted(range(len(cues)), key=lambda i: (-PRIORITY[cues[i][1]], cues[i][0], i))
    taken = []
    for i in order:
        if all(abs(cues[j][0] - cues[i][0]) >= 12 for j in taken):
            taken.append(i)
    return sorted(taken, key=lambda i: (cues[i][0], order.index(i)))


def step_index(starts, t):
    index = 0
    for i, s in enumerate(starts):
        if s <= t:
            index = i
    return index


def schedule(case):
    cues, starts, duration = case["cues"], case["starts"], case["duration"]
    kept = spaced(cues)
    out = [(cues[i][0], 0, n, [cues[i][0], i]) for n, i in enumerate(kept)]
    if not starts:
        return [e[3] for e in out]
    last, counter, added = 0.0, 0, []
    for t in [cues[i][0] for i in kept] + [duration]:
        gap = t - last
        if gap > 150:
            k = min(max(math.ceil(gap / 90), 2), 240)
            for j in range(1, k):
                h = last + j * gap / k
                added.append([h, "checkIn", step_index(starts, h), counter])
                counter += 1
        last = max(last, t)
    out += [(a[0], 1, n, a) for n, a in enumerate(added)]
    return [e[3] for e in sorted(out, key=lambda e: (e[0], e[1], e[2]))]


print(json.dumps([schedule(case) for case in json.load(sys.stdin)]))
