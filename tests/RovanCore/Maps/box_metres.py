# An independent reading of the box's unit-to-metres rule, stepping with math.nextafter. Each input
# line holds three floats in hex (unit, origin, size); each output line the metres value in hex and
# 1 or 0 for whether it converts back exactly.
import math
import sys


def rounded(x):
    y = x + math.copysign(0.49999999999999994, x)
    return math.copysign(float(math.trunc(y)), y)  # truncation keeps the sign of a zero


def metres(u, o, s):
    back = lambda c: (c - o) / s == u
    m = u * s + o
    for k in range(10):
        p = 10.0 ** k
        c = rounded(m) if k == 0 else rounded(m * p) / p
        if back(c):
            return c, True
    if back(m):
        return m, True
    up = down = m
    for _ in range(64):
        up = math.nextafter(up, math.inf)
        if back(up):
            return up, True
        down = math.nextafter(down, -math.inf)
        if back(down):
            return down, True
    return m, False


for line in sys.stdin:
    u, o, s = (float.fromhex(t) for t in line.split())
    value, exact = metres(u, o, s)
    print(value.hex(), 1 if exact else 0)
