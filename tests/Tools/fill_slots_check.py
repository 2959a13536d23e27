#!/usr/bin/env python3
"""fill_slots_check.py FILL_SLOTS GOLDEN: runs the fill-slot dump twice, in two processes, and fails
unless both outputs are the same bytes as the GOLDEN file and every race's slots are the ones worked
out here from its identity text alone: race key from SHA-256, SplitMix64 shuffle of the cast, golden
ratio spread over the category's band, rounded half away from zero to hundredths."""
import hashlib
import math
import struct
import subprocess
import sys

MASK = (1 << 64) - 1
GAMMA = 0x9E3779B97F4A7C15
BANDS = {"A": (4.02, 4.8), "B": (3.22, 3.94), "C": (2.52, 3.14), "D": (1.7, 2.44), "open": (1.8, 4.6)}


def splitmix(seed):
    state = (seed + GAMMA) & MASK
    while True:
        state = (state + GAMMA) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def hundredths(x):
    y = x * 100
    whole = math.floor(y)
    if y - whole >= 0.5:
        whole += 1
    return whole / 100


def category_of(wkg):
    return "A" if wkg >= 4.0 else "B" if wkg >= 3.2 else "C" if wkg >= 2.5 else "D"


def expected(cast, tag, category, styles):
    draws = splitmix(int(tag, 16))
    order = list(cast)
    for k in range(len(order), 1, -1):
        other = next(draws) % k
        if other != k - 1:
            order[k - 1], order[other] = order[other], order[k - 1]
    phase = (next(draws) >> 11) * 2.0 ** -53
    low, high = BANDS[category]
    lines = []
    for j in range(min(len(order), 40)):
        spread = j * 0.61803398875 + phase
        t = spread - math.floor(spread)
        wkg = hundredths(low + t * (high - low))
        bits = struct.unpack(">Q", struct.pack(">d", wkg))[0]
        cat = category if category != "open" else category_of(wkg)
        lines.append("%d\t%s\t%s\t%.2f\t%016x\t%s" % (j + 1, order[j], styles[order[j]], wkg, bits, cat))
    return lines


def main():
    program, golden = sys.argv[1:3]
    first = subprocess.run([program], check=True, stdout=subprocess.PIPE).stdout
    second = subprocess.run([program], check=True, stdout=subprocess.PIPE).stdout
    if first != second:
        sys.exit("two runs print different slots")
    with open(golden, "rb") as f:
        if first != f.read():
            sys.exit("the slots differ from %s" % golden)
    lines = first.decode("utf-8").split("\n")[:-1]
    cast = lines[0].split(" ")[1:]
    styles = {}
    races = []
    for line in lines[1:]:
        fields = line.split("\t")
        if fields[0] == "race":
            races.append((fields[1], fields[2], fields[3], []))
        else:
            styles[fields[1]] = fields[2]
            races[-1][3].append(line)
    for tag, category, identity, slots in races:
        key = int.from_bytes(hashlib.sha256(identity.encode("utf-8")).digest()[:8], "big")
        if "%016x" % key != tag:
            sys.exit("tag %s isn't SHA-256 of %r" % (tag, identity))
        if slots != expected(cast, tag, category, styles):
            sys.exit("race %s: the slots differ from the ones worked out from its key" % tag)
    print("%d races, every slot worked out again, same bytes in two processes" % len(races))


if __name__ == "__main__":
    main()
