#!/usr/bin/python3
"""Checks the tray icon's three looks, rendered at 4 pixels per point (72 x 72), with Pillow.

Points are given in the icon's own coordinates (origin bottom left, y up) and sampled at the
pixel that covers them.
Usage: tray_icon_check.py reachable.png local.png off.png
"""
import sys

from PIL import Image

SCALE = 4


def alpha(image, x, y):
    px = int(x * SCALE)
    py = int((18 - y) * SCALE)
    return image.getpixel((px, py))[3]


def main():
    reachable, local, off = (Image.open(path).convert("RGBA") for path in sys.argv[1:4])
    failures = []

    def expect(what, got, low, high):
        if not low <= got <= high:
            failures.append(f"{what}: alpha {got}, expected {low}..{high}")

    for image in (reachable, local, off):
        if image.size != (72, 72):
            failures.append(f"size {image.size}")
    # Solid parts: the bar left of the disc and the disc's top band.
    for name, (x, y) in {"bar": (1.6, 7.1), "top band": (9.1, 13.6)}.items():
        expect(f"reachable {name}", alpha(reachable, x, y), 250, 255)
        expect(f"local {name}", alpha(local, x, y), 124, 132)
        expect(f"off {name}", alpha(off, x, y), 250, 255)
    # local is reachable's shape at half opacity in the same ink: where parts overlap, two halves
    # make three quarters.
    for py in range(72):
        for px in range(72):
            r, l = reachable.getpixel((px, py)), local.getpixel((px, py))
            if (r[3] > 3 and l[3] == 0) or (l[3] > 0 and r[3] == 0) or l[3] > r[3] * 0.75 + 2 or (l[3] > 0 and l[:3] != (0, 0, 0)):
                failures.append(f"local at {px},{py}: {l} for reachable {r}")
    # Only off has the slash (through the empty middle at 12, 6)...
    expect("reachable on the slash", alpha(reachable, 12.1, 5.9), 0, 0)
    expect("local on the slash", alpha(local, 12.1, 5.9), 0, 0)
    expect("off on the slash", alpha(off, 12.1, 5.9), 250, 255)
    # ...with cleared pixels on both sides of it where the bar was.
    for side, x in (("right", 12.6), ("left", 9.3)):
        expect(f"reachable bar {side} of the slash", alpha(reachable, x, 7.1), 250, 255)
        expect(f"off cleared {side} of the slash", alpha(off, x, 7.1), 0, 0)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
