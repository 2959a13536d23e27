"""An independent model of expanding a straight row and a scatter into copies: the generator on
Python's big integers (the generator tests' model), every value in numpy's float32 one operation at a
time, and sinf, cosf and atan2f from the C library (numpy's own float32 sin and cos round otherwise).

The test's world is (x * 1.3 + 2, y * 1.3 + x * 0.4 - 1) in doubles, rounded to float32. Its road
is LENGTH long; at distance d its point is (float32(d), float32(d * 0.25)) and its direction
(cosf(float32(d) * 0.01), sinf(float32(d) * 0.01)). A scatter's position is on the road when
|x - cx| < r0 * 0.3, cx being the world's centre and r0 the radius in world units.

Reads one case a line, doubles as Python reads them, floats as bit patterns:
  row INDEX LENGTH YAW SCALE FROM TO EVERY SIDE OFFSET VARY
  scatter SEED CX CY RADIUS COUNT SCALE RANGE VARY
where SIDE is left, right or both, RANGE is "LO,HI" ("-" for none) and VARY is "LO,HI,SIZES" with
"-" for a part that is absent and SIZES the palette sizes joined by "." ("-" for none), or "-" for no
variation. Prints per case the copies separated by spaces, each YAW/SCALE/X/Y/PICKS (bit patterns,
PICKS the palette indices joined by "."), and a last line counting the lost scatter attempts.
"""
import ctypes
import ctypes.util
import math
import pathlib
import sys

import numpy as np

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here.parent / "Support"))
sys.path.insert(0, str(here))
from SeededDrawModel import Generator  # noqa: E402
from model_vary_draws import bits, f32, scale as vary_scale  # noqa: E402

libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("sinf", "cosf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
libm.atan2f.restype = ctypes.c_float
libm.atan2f.argtypes = [ctypes.c_float, ctypes.c_float]

F = np.float32
TWO_PI = F(6.283185)
BELOW_PI = F(3.1415925)
lost = 0


def sinf(x):
    return F(libm.sinf(float(x)))


def cosf(x):
    return F(libm.cosf(float(x)))


def facing(vx, vy):
    return F(libm.atan2f(float(-vx), float(-vy)))


def world(x, y):
    return F(x * 1.3 + 2), F(y * 1.3 + x * 0.4 - 1)


def world_scale():
    ex, ey = world(1000.0, 0.0)
    ox, oy = world(0.0, 0.0)
    dx, dy = ex - ox, ey - oy
    f = np.sqrt(dx * dx + dy * dy) / F(1000)
    return f if f >= F(0.000001) else F(0.000001)


def road(d):
    a = F(d) * F(0.01)
    return (F(d), F(d * 0.25)), (cosf(a), sinf(a))


def angle(g):
    while True:
        x = TWO_PI * (F(g.next() & 0xFFFFFF) * F(2.0**-24)) + F(0)
        if x != TWO_PI:
            return x


def closed(g, lo, hi):
    k = g.below((1 << 24) + 1, 32, lambda: g.next() & 0xFFFFFFFF)
    if k == 1 << 24:
        return hi
    return (hi - lo) * (F(k) * F(2.0**-24)) + lo


def read_vary(text):
    if text == "-":
        return None
    lo, hi, sizes = text.split(",")
    rng = None if lo == "-" else (f32(int(lo)), f32(int(hi)))
    return rng, [] if sizes == "-" else [int(n) for n in sizes.split(".")]


def draw_vary(g, vary):
    if vary is None:
        return F(1), []
    rng, sizes = vary
    s = vary_scale(g, *rng) if rng else vary_scale(g, None, None)
    return s, [0 if n == 1 else g.below(n) for n in sizes if n > 0]


def copy(yaw, size, x, y, picks):
    return "/".join([str(bits(yaw)), str(bits(size)), str(bits(x)), str(bits(y)), ".".join(map(str, picks))])


def row(index, length, yaw, scale, start, to, every, side, offset, vary):
    f = world_scale()
    g = Generator((index * 2654435769 + 17) & ((1 << 64) - 1))
    start, end = start * length, to * length
    if end <= start:
        end += length
    yaw_offset = F(yaw * math.pi / 180)
    spacing = max(1.0, every) * float(f)
    last = end + 0.000001
    out = []
    for m in {"left": [F(-1)], "right": [F(1)], "both": [F(1), F(-1)]}[side]:
        s = start
        while s <= last:
            (px, py), (dx, dy) = road(math.fmod(s, length))
            h = facing(dx, dy) if m > 0 else facing(-dx, -dy)
            h = h - yaw_offset
            if h > BELOW_PI:
                h = h - TWO_PI
            factor, picks = draw_vary(g, vary)
            x = px + -dy * m * F(offset) * f
            y = py + dx * m * F(offset) * f
            out.append(copy(h, F(scale) * factor, x, y, picks))
            s += spacing
    return out


def scatter(seed, cx, cy, radius, count, scale, range_, vary):
    global lost
    f = world_scale()
    g = Generator(seed)
    c = world(cx, cy)
    r0 = F(radius) * f
    out = []
    for _ in range(count * 8):
        if len(out) == count:
            break
        theta = angle(g)
        u = closed(g, F(0), F(1))
        heading = angle(g)
        s = closed(g, *range_) if range_ else F(1)
        size = F(scale) * s
        factor, picks = draw_vary(g, vary)
        if vary is not None:
            size = size * factor
        reach = np.sqrt(u) * r0
        x = c[0] + reach * cosf(theta)
        y = c[1] + reach * sinf(theta)
        if abs(x - c[0]) < r0 * F(0.3):
            lost += 1
            continue
        out.append(copy(heading, size, x, y, picks))
    return out


def main():
    for line in sys.stdin:
        w = line.split()
        if w[0] == "row":
            copies = row(int(w[1]), float(w[2]), float(w[3]), float(w[4]), float(w[5]), float(w[6]),
                         float(w[7]), w[8], float(w[9]), read_vary(w[10]))
        else:
            range_ = None if w[7] == "-" else tuple(f32(int(b)) for b in w[7].split(","))
            copies = scatter(int(w[1]), float(w[2]), float(w[3]), float(w[4]), int(w[5]), float(w[6]),
                             range_, read_vary(w[8]))
        print(" ".join(copies))
    print("lost " + str(lost))


if __name__ == "__main__":
    with np.errstate(over="raise", invalid="raise"):
        main()
