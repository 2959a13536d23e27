"""An independent model of the world plan of evenly split designs and of the region field's
blend, for the tests that compare our plans and weights with it.

Reads one JSON document on stdin: {"plans": [case...], "fields": [case...]} and writes
{"plans": [plan...], "fields": [lanes...]}.

A plan case, as a list: [seed, type, world, time, weather, total, lockedTo, routeTimes,
routeWeather, forks], the course type, choices, times and weathers as their raw texts, biomes as
raw numbers and each fork as [id, start, mainLength, altTitle]. Its plan: [zones, branches, time,
weather], the zones flat as start, biome, start, biome... and the branches as id, biome...

A field case: {"regions": [[x, y, radius, biome]...], "place": [x, y], "zones": [[start, biome]...],
"at": x}: the blend of the regions at the place and the plan's weights at x, each as the 16 lanes'
float32 bit patterns. Lanes are numpy float32; every exponential is math.exp on a double.
"""
import json
import math
import struct
import sys

import numpy as np

M64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
LOW53 = (1 << 53) - 1

COAST, VILLAGE, FOREST, DESERT, ALPINE, SNOW, CITY, GRID, MARS = range(9)
WORLDS = {"coast": COAST, "village": VILLAGE, "forest": FOREST, "desert": DESERT, "alpine": ALPINE,
          "snow": SNOW, "city": CITY, "grid": GRID, "mars": MARS}


class Generator:
    def __init__(self, seed):
        self.state = (seed + GOLDEN) & M64

    def next(self):
        self.state = (self.state + GOLDEN) & M64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

    def below(self, n):
        # Lemire's method on the 128-bit product.
        m = self.next() * n
        if m & M64 < n:
            t = ((1 << 64) - n) % n
            while m & M64 < t:
                m = self.next() * n
        return m >> 64

    def unit(self):
        # [0, 1) from the low 53 bits, drawn again should rounding give 1.
        while True:
            x = 1.0 * ((self.next() & LOW53) * 2.0 ** -53) + 0.0
            if x != 1.0:
                return x


TOURS = [[COAST, VILLAGE, FOREST, ALPINE, SNOW], [DESERT, CITY, COAST, VILLAGE],
         [CITY, VILLAGE, FOREST, ALPINE], [COAST, DESERT, ALPINE, SNOW], [VILLAGE, FOREST, SNOW, CITY]]


def tour(rng, length):
    seq = TOURS[rng.below(5)]
    fit = math.floor(length / 4500) if math.isfinite(length) else 0
    return seq[:max(2, min(len(seq), fit))]


def automatic(rng, kind, length):
    one_of = {"flat": [COAST, VILLAGE, DESERT, CITY, COAST], "rolling": [VILLAGE, COAST, FOREST],
              "hilly": [FOREST, VILLAGE, ALPINE], "intervals": [GRID, CITY, DESERT, GRID, MARS],
              "timeTrial": [DESERT, COAST, MARS], "hillRepeats": [ALPINE, FOREST, SNOW],
              "recovery": [VILLAGE, COAST]}
    if kind == "mountain":
        return [FOREST, ALPINE, SNOW] if length > 14000 else [FOREST, ALPINE]
    if kind == "crit":
        return [CITY]
    if kind == "granFondo":
        return tour(rng, length)
    options = one_of[kind]
    return [options[rng.below(len(options))]]


def dominant(zones, x):
    if not zones:
        return VILLAGE
    found = zones[0][1]
    for start, biome in zones:
        if start <= x:
            found = biome
    return found


def varied(biome, title):
    if title == "HILLS":
        return FOREST if biome in (COAST, VILLAGE, CITY) else biome
    return VILLAGE if biome in (ALPINE, SNOW, FOREST) else biome


def plan(given):
    keys = ["seed", "type", "world", "time", "weather", "total", "lockedTo", "routeTimes", "routeWeather"]
    case = dict(zip(keys, given))
    case["forks"] = [dict(zip(["id", "start", "mainLength", "altTitle"], fork)) for fork in given[9]]
    seed = case["seed"]
    rng = Generator((seed * 2654435761 + 0x5EED) & M64)
    total = case["total"]
    world = case["world"]
    if world == "auto":
        biomes = automatic(rng, case["type"], total)
    elif world == "tour":
        biomes = tour(rng, total)
    else:
        biomes = [WORLDS[world]]
    locked = case["lockedTo"]
    if locked and any(b not in locked for b in biomes):
        biomes = [locked[0]]
    zones = [[0.0 if i == 0 else i * total / len(biomes), b] for i, b in enumerate(biomes)]

    branches = []
    for fork in case["forks"]:
        m = fork["start"] + fork["mainLength"] * 0.5
        d = dominant(zones, m)
        v = varied(d, fork["altTitle"])
        ok = world in ("auto", "tour") and (not locked or v in locked)
        branches.append([fork["id"], v if ok else d])

    times = case["routeTimes"]
    chosen = None if case["time"] == "auto" else case["time"]
    if len(times) == 1:
        time = times[0]
    elif chosen is not None and (not times or chosen in times):
        time = chosen
    else:
        r = rng.unit()
        if case["type"] == "crit" or biomes == [CITY]:
            table = [("night", 0.55), ("sunset", 0.25), ("day", 0.2)]
        elif biomes == [GRID]:
            table = [("night", 1.0)]
        elif biomes == [MARS]:
            table = [("sunset", 0.45), ("day", 0.35), ("night", 0.2)]
        else:
            table = [("sunrise", 0.2), ("day", 0.3), ("sunset", 0.3), ("night", 0.2)]
        if times:
            table = [e for e in table if e[0] in times] or [(t, 1.0) for t in times]
        total_weight = 0.0
        for _, w in table:
            total_weight += w
        left = r * total_weight
        time = table[-1][0]
        for t, w in table:
            left -= w
            if left < 0:
                time = t
                break

    weathers = case["routeWeather"]
    chosen = None if case["weather"] == "auto" else case["weather"]
    if len(weathers) == 1:
        weather = weathers[0]
    elif chosen is not None and (not weathers or chosen in weathers):
        weather = chosen
    else:
        p = 0.06 if biomes in ([DESERT], [MARS]) else 0.16
        weather = "rain" if rng.unit() < p else "clear"
    return [[x for zone in zones for x in zone], [x for branch in branches for x in branch], time, weather]


def bits(lanes):
    return [struct.unpack("<I", struct.pack("<f", float(x)))[0] for x in lanes]


def only(biome):
    lanes = [np.float32(0)] * 16
    lanes[biome] = np.float32(1)
    return lanes


def blend(regions, place):
    if not regions:
        return only(VILLAGE)
    lanes = [np.float32(0)] * 16
    total = np.float32(0)
    for x, y, radius, biome in regions:
        dx = place[0] - x
        dy = place[1] - y
        d = math.sqrt(dx * dx + dy * dy) / radius
        w = np.float32(math.exp(-2.2 * d * d))
        lanes[biome] = np.float32(lanes[biome] + w)
        total = np.float32(total + w)
    if not total > np.float32(1e-6):
        return only(VILLAGE)
    return [np.float32(lane / total) for lane in lanes]


def smooth01(t):
    if t <= 0:
        return 0.0
    if t > 1:
        return 1.0
    return 3 * t * t - 2 * t * t * t


def weights(zones, x):
    lanes = [np.float32(0)] * 16
    n = len(zones)
    for i, (start, biome) in enumerate(zones):
        rise = 1.0 if i == 0 else smooth01((x - (start - 350)) / 700)
        fall = 1.0 if i == n - 1 else 1 - smooth01((x - (zones[i + 1][0] - 350)) / 700)
        lanes[biome] = np.float32(lanes[biome] + np.float32(rise * fall))
    total = np.float32(0)
    for lane in lanes:
        total = np.float32(total + lane)
    if not total > 0:
        return only(zones[0][1] if zones else VILLAGE)
    return [np.float32(lane / total) for lane in lanes]


def main():
    given = json.load(sys.stdin)
    out = {"plans": [plan(case) for case in given["plans"]],
           "fields": [[bits(blend(c["regions"], c["place"])), bits(weights(c["zones"], c["at"]))]
                      for c in given["fields"]]}
    sys.stdout.write(json.dumps(out))  # one write: dump() streams in many small ones


if __name__ == "__main__":
    main()
