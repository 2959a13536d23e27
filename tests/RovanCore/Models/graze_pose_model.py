"""An independent model of the grazing pose on Python's big integers (the hash, wrapped to 64 bits
by masks) and IEEE doubles (one rounding per operation; math's sqrt, sin, cos and atan2 are the C
library's, as ours are).

Reads one case a line: SEED RADIUS PACE LEAST MOST DIP T, the numbers after SEED as the bit
patterns of doubles in hex. Prints per case X Z YAW DIP as bit patterns in hex and WALKING as 0 or
1, or "home" for a time that has no walk (not finite, or a walk number beyond the 64-bit range
with the two walks before it).
"""
import math
import struct
import sys

M64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
STREAM = 0xD1B54A32D192ED03


def mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
    return z ^ (z >> 31)


def u(seed, k, j):
    # k as its two's-complement pattern: Python's & on a negative number gives exactly that.
    z = (seed + (k & M64) * GOLDEN + j * STREAM) & M64
    return (mix(z) >> 11) * 2.0**-53


def ease(x):
    if x <= 0:
        return 0.0
    y = min(x, 1.0)
    return (3 - 2 * y) * y * y


def heading(x, z):
    return math.atan2(-x, -z)


class Graze:
    def __init__(self, radius, pace, least, most, dip):
        self.radius, self.pace, self.least, self.most, self.dip = radius, pace, least, most, dip
        self.longest = 2 * radius / pace + math.pi / 2
        f = (most - least - self.longest) / 2
        self.slack = f if f >= 0 else 0.0
        self.cycle = least + self.longest + self.slack

    def spot(self, seed, k):
        d = math.sqrt(u(seed, k, 1)) * self.radius
        theta = u(seed, k, 2) * 2 * math.pi
        return d * math.cos(theta), d * math.sin(theta)

    def start(self, seed, k):
        return float(k) * self.cycle + u(seed, k, 3) * self.slack

    def pose(self, t, seed):
        if not math.isfinite(t):
            return None
        walk = math.floor(t / self.cycle)
        if not (-(2**63) < walk < 2**63):
            return None
        k = int(walk)
        begun = self.start(seed, k)
        if begun > t:
            k -= 1
            begun = self.start(seed, k)
        p0, p1, p2 = self.spot(seed, k), self.spot(seed, k - 1), self.spot(seed, k - 2)
        ox, oz = p0[0] - p1[0], p0[1] - p1[1]
        mx, mz = p1[0] - p2[0], p1[1] - p2[1]
        length = math.sqrt(ox * ox + oz * oz)
        h0 = heading(mx, mz) if mx * mx + mz * mz > 0.000001 else 0.0
        h1 = heading(ox, oz) if length > 0.001 else h0
        a = math.atan2(math.sin(h1 - h0), math.cos(h1 - h0))
        turning = abs(a) * 0.5
        walking = length / self.pace
        tau = t - begun
        if tau < turning:
            return p1[0], p1[1], h0 + a * ease(tau / turning), 0.0, True
        if tau < turning + walking:
            share = ease((tau - turning) / walking)
            return p1[0] + ox * share, p1[1] + oz * share, h1, 0.0, True
        stand = self.start(seed, k + 1) - begun - turning - walking
        since = tau - turning - walking
        g = ease((since - 0.3) / 0.6) * ease((stand - since - 0.3) / 0.6)
        if stand > 8:
            mu = (u(seed, k, 4) * 0.3 + 0.35) * stand
            q = ease((since - (mu - 0.9)) / 0.4) * ease(((mu + 0.9) - since) / 0.4)
            g = g * (1 - q)
        return p0[0], p0[1], h1, g * self.dip * math.pi / 180, False


def double(text):
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def bits(x):
    return format(struct.unpack("<Q", struct.pack("<d", x))[0], "x")


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    seed = int(fields[0])
    radius, pace, least, most, dip, t = (double(x) for x in fields[1:7])
    pose = Graze(radius, pace, least, most, dip).pose(t, seed)
    if pose is None:
        print("home")
    else:
        print(" ".join(bits(x) for x in pose[:4]), 1 if pose[4] else 0)
