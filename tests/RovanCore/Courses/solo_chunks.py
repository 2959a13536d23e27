# An independent reading of how a solo course lays its pieces over a lap. Input (stdin, JSON):
# {"lapLength", "starts": [..], "segments": [{"kind", "label"}], "rides": [plan, ...]}, a plan being
# {"mode", "rideMinutes", "raceLaps", "workoutSeconds"}. Output: for each plan, the list of
# [length, kind, label] of every segment laid, label null when there is none; numbers as the
# doubles C++ computes, in the same order of operations.
import bisect
import json
import math
import sys

ROLL_OUT = "Neutral roll-out"
COOL_DOWN = "Cool-down"
LONGEST_MINUTES = 1440


def ride_road(minutes):
    return minutes * 60 * 16 + 2000


def round_half_away(x):  # x >= 0 here
    whole = math.floor(x)
    return whole + 1 if x - whole >= 0.5 else whole


def pieces(plan, L):
    mode = plan["mode"]
    if mode == "justRide":
        m = plan["rideMinutes"]
        return [] if m < 0 else [(ride_road(float(min(m, LONGEST_MINUTES))), "ride")]
    if mode == "race":
        fitting = max(1, math.floor(ride_road(float(LONGEST_MINUTES)) / L))
        laps = min(max(plan["raceLaps"], 1), fitting)
        race = float(laps) * L
        roll = min(0.1 * L, 800.0)
        return [(roll, "rollOut"), (race - roll, "race"), (1500.0, "cooldown")]
    d = plan["workoutSeconds"]
    road = ((d if d > 0 else 0.0) + 1800) * 16 + 2000 + L
    return [(min(road, ride_road(float(LONGEST_MINUTES))), "ride")]


def lay(lap, plan):
    L = max(100.0, lap["lapLength"])
    starts = lap["starts"]
    segments = lap["segments"]
    out = []
    D = 0.0
    for length, role in pieces(plan, L):
        if not length > 0.001:
            continue
        Q = length
        first = True
        while Q > 0.001 and len(out) < 40000:
            p = math.fmod(D, L)
            if L - p < 0.05:
                D = round_half_away(D / L) * L
                p = 0.0
            if segments:
                k = bisect.bisect_right(starts, p + 0.0001, 1)
                e = starts[k] if k < len(starts) else L
                kind = segments[k - 1]["kind"]
                label = segments[k - 1]["label"]
            else:
                e, kind, label = L, "flat", None
            c = max(min(e - p, Q), min(0.05, Q))
            if role == "rollOut":
                kind, label = "warmup", ROLL_OUT if first else None
            elif role == "ride" and plan["mode"] == "workout" and kind == "effort":
                kind = "flat"
            elif role == "cooldown":
                kind, label = "cooldown", COOL_DOWN if first else None
            out.append([c, kind, label])
            Q -= c
            D += c
            first = False
    return out


def main():
    given = json.load(sys.stdin)
    json.dump([lay(given, plan) for plan in given["rides"]], sys.stdout)


main()
