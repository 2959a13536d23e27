"""An independent model of one copy's variation draw: the generator and its bounded draws on
Python's big integers (the generator tests' model), the scale in numpy's float32 (one rounding per
operation).

Reads one case a line: SEED COUNT LO HI SIZES, where LO and HI are the float32 bit patterns of the
scale range ("-" for none) and SIZES the palette sizes in ascending order of material, joined by
"," ("-" for no tints). Prints, per case, COUNT copies separated by spaces, each the scale's bit
pattern, "/" and the chosen palette indices joined by "." (empty without tints), then " | " and
the generator's state. A last line counts the outputs that the scale draws passed over.
"""
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "Support"))
from SeededDrawModel import Generator  # noqa: E402  (the generator, pinned to SplittableRandom)

M32 = (1 << 32) - 1
retries = 0


def below32(g, n):
    """The 32-bit bounded draw, counting the outputs it passes over."""
    global retries
    taken = 0

    def take():
        nonlocal taken
        taken += 1
        return g.next() & M32

    result = g.below(n, 32, take)
    retries += taken - 1
    return result


def f32(bits):
    return np.frombuffer(int(bits).to_bytes(4, "little"), dtype="<f4")[0]


def bits(x):
    return int(np.array([x], dtype="<f4").view("<u4")[0])


def scale(g, lo, hi):
    if lo is None:
        return np.float32(1)
    if lo == hi:
        return lo
    c = below32(g, (1 << 24) + 1)
    if c == 1 << 24:
        return hi
    d = hi - lo
    return d * (np.float32(c) * np.float32(2.0**-24)) + lo


def main():
    for line in sys.stdin:
        seed, count, lo, hi, sizes = line.split()
        g = Generator(int(seed))
        lo = None if lo == "-" else f32(lo)
        hi = None if hi == "-" else f32(hi)
        sizes = [] if sizes == "-" else [int(n) for n in sizes.split(",")]
        copies = []
        for _ in range(int(count)):
            s = scale(g, lo, hi)
            picks = [0 if n == 1 else g.below(n) for n in sizes if n > 0]
            copies.append(str(bits(s)) + "/" + ".".join(str(i) for i in picks))
        print(" ".join(copies) + " | " + str(g.state))
    print("retries " + str(retries))


if __name__ == "__main__":
    with np.errstate(all="raise"):
        main()
