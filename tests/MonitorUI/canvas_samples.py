#!/usr/bin/python3
"""Checks pixel samples of rendered canvases (race strip, elevation profile) with Pillow.

Usage: canvas_samples.py samples.json
The file lists checks, each on one PNG:
  {"image": path, "check": "fill", "x": 10, "y": 20, "layers": [["band3", 0.75], ...]}
      the pixel is the layers painted in order (each a colour at an opacity) over the background;
  {"image": path, "check": "ink", "box": [x0, y0, x1, y1], "colour": "yellow"}
      something is drawn in the box, and its strongest pixel is near the colour;
  {"image": path, "check": "blank", "box": [x0, y0, x1, y1]}
      nothing is drawn in the box: every pixel is the background;
  {"image": path, "check": "apart", "box": [x0, y0, x1, y1], "left": "green", "right": "pink", "gap": 3}
      both colours are drawn in the box, and every column holding the left one lies at least "gap"
      pixels left of every column holding the right one (each drawn pixel counted as the nearer
      of the two in hue).
"background" at the top level is the colour the canvases were drawn on.
"""
import json
import sys

from PIL import Image

# The six gradient bands, standard sRGB, fully opaque.
BANDS = [
    (0.25, 0.55, 1.0),
    (0.2, 0.75, 0.45),
    (0.85, 0.85, 0.25),
    (1.0, 0.6, 0.2),
    (0.95, 0.3, 0.25),
    (0.85, 0.15, 0.55),
]
# The window's named tints (its dark palette).
NAMED = {
    "white": (255, 255, 255),
    "yellow": (0xFF, 0xD6, 0x0A),
    "cyan": (0x64, 0xD2, 0xFF),
    "green": (0x30, 0xD1, 0x58),
    "pink": (0xFF, 0x37, 0x5F),
    "secondary": (0x98, 0x98, 0x9D),
}
FILL_TOLERANCE = 4
INK_TOLERANCE = 48


def colour(name):
    if name.startswith("band"):
        return tuple(round(c * 255) for c in BANDS[int(name[4:])])
    return NAMED[name]


def over(top, opacity, bottom):
    return tuple(t * opacity + b * (1 - opacity) for t, b in zip(top, bottom))


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def main():
    with open(sys.argv[1]) as f:
        spec = json.load(f)
    background = tuple(spec["background"])
    images = {}
    failures = []
    for check in spec["checks"]:
        path = check["image"]
        if path not in images:
            images[path] = Image.open(path).convert("RGB")
        image = images[path]
        kind = check["check"]
        if kind == "fill":
            expected = background
            for name, opacity in check["layers"]:
                expected = over(colour(name), opacity, expected)
            got = image.getpixel((check["x"], check["y"]))
            if distance(got, expected) > FILL_TOLERANCE:
                failures.append(f"{check.get('what', '')} at ({check['x']}, {check['y']}): {got}, "
                                f"expected {tuple(round(c) for c in expected)}")
            continue
        x0, y0, x1, y1 = check["box"]
        pixels = [image.getpixel((x, y)) for y in range(max(0, y0), min(image.height, y1 + 1))
                  for x in range(max(0, x0), min(image.width, x1 + 1))]
        drawn = [p for p in pixels if distance(p, background) > 2]
        if kind == "blank":
            if drawn:
                failures.append(f"{check.get('what', '')}: {len(drawn)} pixels drawn in {check['box']}")
        elif kind == "apart":
            left, right = colour(check["left"]), colour(check["right"])

            def nearer_left(p):
                # Compare the pixel's departure from the background with each colour's.
                d = [c - b for c, b in zip(p, background)]
                def cos(target):
                    t = [c - b for c, b in zip(target, background)]
                    norm = (sum(x * x for x in d) * sum(x * x for x in t)) ** 0.5
                    return sum(x * y for x, y in zip(d, t)) / norm if norm else -1
                return cos(left) >= cos(right)

            columns = {True: [], False: []}
            for y in range(max(0, y0), min(image.height, y1 + 1)):
                for x in range(max(0, x0), min(image.width, x1 + 1)):
                    p = image.getpixel((x, y))
                    if distance(p, background) > 24:
                        columns[nearer_left(p)].append(x)
            if not columns[True] or not columns[False]:
                failures.append(f"{check.get('what', '')}: {check['left']} {len(columns[True])} pixels, "
                                f"{check['right']} {len(columns[False])} pixels in {check['box']}")
            elif min(columns[False]) - max(columns[True]) < check["gap"]:
                failures.append(f"{check.get('what', '')}: {check['left']} reaches x {max(columns[True])}, "
                                f"{check['right']} starts at x {min(columns[False])}")
        elif kind == "ink":
            want = colour(check["colour"])
            if not drawn:
                failures.append(f"{check.get('what', '')}: nothing drawn in {check['box']}")
            elif min(distance(p, want) for p in drawn) > INK_TOLERANCE:
                failures.append(f"{check.get('what', '')}: no pixel near {check['colour']} in {check['box']}")
        else:
            failures.append(f"unknown check {kind}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
