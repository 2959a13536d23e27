#!/usr/bin/env python3
"""Where to start a workout on a lap, modelled on its own: reads a JSON list of cases on stdin and
prints the chosen start of each. A case holds the lap's road as its height samples ("heights",
one every 5 m from 20 m before the start, "length", "rise" per lap, a loop), "lapLength", "ftp",
"mass" and the workout's "steps" (role, cue, seconds, from, to).

The grade is read off the samples by linear interpolation, the steady speed found by a bisection
of its own, and every candidate ridden in 15 s samples; nothing here comes from our code."""
import bisect
import json
import math
import sys

STEP = 5.0
LEAD = 4  # samples before the start


def elevation(road, s):
    laps = 0.0
    if road["length"] > 0:
        laps = math.floor(s / road["length"])
        s = s - road["length"] * laps
    h = road["heights"]
    n = len(h)
    x = s / STEP + LEAD
    if x <= 0:
        height = h[0] + x * (h[1] - h[0])
    elif x >= n - 1:
        height = h[n - 1] + (x - (n - 1)) * (h[n - 1] - h[n - 2])
    else:
        i = min(int(x), n - 2)
        height = h[i] + (x - i) * (h[i + 1] - h[i])
    return height + laps * road["rise"]


def grade(road, s):
    return (elevation(road, s + 10) - elevation(road, s - 10)) / 20 * 100


def steady_speed(power, g, mass):
    """The speed at which 97 % of the power meets gravity, rolling resistance and air drag."""
    a = math.atan(g / 100)
    slope = mass * 9.81 * (math.sin(a) + 0.004 * math.cos(a))

    def surplus(v):
        return power * 0.97 - (slope + 0.196 * v * v) * v

    if surplus(0.05) <= 0:
        return 0.5
    if surplus(28) > 0:
        return 28.0
    lo, hi = 0.05, 28.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if surplus(mid) > 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def score(step, g):
    if step["role"] == "work":
        if step["cue"] == "sprint":
            return -1.5 * abs(g)
        if step["cue"] == "climb":
            return 2 * min(g, 8)
        return max(-3.0, min(3.0, 0.4 * g))
    if step["role"] == "rest":
        return -max(-4.0, min(4.0, 0.5 * g))
    return 0.0


def best_start(case):
    steps = case["steps"]
    length = case["lapLength"]
    if not length > 200:
        return 0.0
    if not any(s["role"] == "work" and s["cue"] in ("sprint", "climb") for s in steps):
        return 0.0
    starts, total = [], 0.0
    for s in steps:
        starts.append(total)
        total += s["seconds"]
    n = max(1, min(120, int(length // 100)))
    best, best_score = 0.0, None
    for j in range(n):
        start = j * length / n
        p, t, total_score = start, 0.0, 0.0
        while total > 0:
            i = max(0, bisect.bisect_right(starts, t) - 1)
            step = steps[i]
            within = p % length
            g = grade(case["road"], within)
            total_score += score(step, g)
            into = t - starts[i]
            level = step["from"]
            if step["seconds"] > 0:
                level = step["from"] + (step["to"] - step["from"]) * max(0.0, min(1.0, into / step["seconds"]))
            power = max(40.0, level * case["ftp"])
            p = p + max(0.5, steady_speed(power, g, case["mass"])) * 15
            if t + 15 >= total:
                break
            t += 15
        if j == 0:
            best_score = total_score + 20
        elif total_score - best_score > 0.000001:
            best, best_score = start, total_score
    return best


def main():
    json.dump([best_start(c) for c in json.load(sys.stdin)], sys.stdout)


if __name__ == "__main__":
    main()
