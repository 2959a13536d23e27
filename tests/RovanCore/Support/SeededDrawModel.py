"""An independent model of the seeded generator and its bounded draws, on Python's big integers
and IEEE doubles (one rounding per operation, never fused).

Reads one case a line: KIND SEED A B COUNT, where KIND is
  u64 / u32 / index   a bound A (B unused)
  range / closed      signed integers A, B (lo ..< hi, lo ... hi)
  double / closedDouble / float   the bit patterns of lo A and hi B (64- or 32-bit)
and prints, per case, the COUNT results (doubles and floats as bit patterns) and, after " | ",
the generator's state. A last line counts the double results a fused multiply-add would change.
"""
import struct
import sys
from fractions import Fraction

M64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15


class Generator:
    def __init__(self, seed):
        self.state = (seed + GOLDEN) & M64

    def next(self):
        self.state = (self.state + GOLDEN) & M64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

    def below(self, n, bits=64, take=None):
        mask = (1 << bits) - 1
        take = take or self.next
        m = take() * n
        if m & mask < n:
            t = ((1 << bits) - n) % n
            while m & mask < t:
                m = take() * n
        return m >> bits


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits64(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from64(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def from32(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def bits32(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


fused_differs = 0


def unit_blend(delta, unit, lo):
    """delta * unit + lo rounded twice; counts where one rounding would differ."""
    global fused_differs
    x = delta * unit + lo
    if float(Fraction(delta) * Fraction(unit) + Fraction(lo)) != x:
        fused_differs += 1
    return x


def draw(g, kind, a, b):
    if kind == "u64":
        return g.below(a)
    if kind == "u32":
        return g.below(a, 32, lambda: g.next() & 0xFFFFFFFF)
    if kind == "index":
        return g.below(a)
    if kind in ("range", "closed"):
        width = (b - a) & M64
        if kind == "closed":
            if width == M64:
                r = g.next()
                return r - (1 << 64) if r >> 63 else r
            width += 1
        r = (a + g.below(width)) & M64
        return r - (1 << 64) if r >> 63 else r
    if kind == "double":
        lo, hi = from64(a), from64(b)
        delta = hi - lo
        while True:
            x = unit_blend(delta, (g.next() & ((1 << 53) - 1)) * 2.0**-53, lo)
            if x != hi:
                return bits64(x)
    if kind == "closedDouble":
        lo, hi = from64(a), from64(b)
        delta = hi - lo
        r = g.below((1 << 53) + 1)
        if r == 1 << 53:
            return bits64(hi)
        return bits64(unit_blend(delta, r * 2.0**-53, lo))
    if kind == "float":
        lo, hi = from32(a), from32(b)
        delta = f32(hi - lo)
        while True:
            unit = f32((g.next() & 0xFFFFFF) * 2.0**-24)
            x = f32(f32(delta * unit) + lo)
            if x != hi:
                return bits32(x)
    raise ValueError(kind)


def main():
    for line in sys.stdin:
        kind, seed, a, b, count = line.split()
        g = Generator(int(seed))
        results = [str(draw(g, kind, int(a), int(b))) for _ in range(int(count))]
        print(" ".join(results), "|", g.state)
    print("fused-differs", fused_differs)


if __name__ == "__main__":
    main()
