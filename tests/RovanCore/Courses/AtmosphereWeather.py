"""Rain and dust storms applied in NumPy float32, step by step, as the reference for the C++ values.

stdin: a JSON list of {"weather": "rain" | "dust", "before": {field: number or [r, g, b]}}.
stdout: the JSON list of the fields after the weather, numbers as the float32 values they hold.
"""
import json
import sys

import numpy as np

f32 = np.float32


def lin(rgb, scale=1.0):
    out = []
    for shift in (16, 8, 0):
        s = f32((rgb >> shift) & 0xFF) / f32(255)
        if s <= f32(0.04045):
            v = s / f32(12.92)
        else:
            # A scalar power goes to the C library's powf; np.power on arrays may take NumPy's own
            # vector code, which rounds some values a float apart.
            v = ((s + f32(0.055)) / f32(1.055)) ** f32(2.4)
        out.append(f32(v) * f32(scale))
    return np.array(out, dtype=np.float32)


def mix(a, b, k):
    return a + (b - a) * f32(k)


def rain(a):
    n = a["night"]
    t = np.clip((n - f32(0.55)) / f32(0.45), f32(0), f32(1))
    g = lin(0x5E6678) + t * np.array([-0.10825593, -0.12768681, -0.17337692], dtype=np.float32)
    a["zenith"] = mix(a["zenith"], g * f32(0.8), 0.75)
    a["horizon"] = mix(a["horizon"], g * f32(1.25), 0.65)
    a["ambSky"] = mix(a["ambSky"], g * f32(1.2), 0.5)
    a["cloudLit"] = mix(a["cloudLit"], g * f32(1.4), 0.7)
    a["cloudDark"] = g * f32(0.55)
    a["glow"] = a["glow"] * f32(0.35)
    a["disc"] = a["disc"] * f32(0.12)
    a["sunColor"] = a["sunColor"] * f32(0.42)
    a["fogDensity"] = a["fogDensity"] * f32(2.6)
    a["fogFalloff"] = a["fogFalloff"] * f32(0.6)
    for key, value in (("stars", 0), ("clouds", 1), ("aurora", 0), ("wet", 1), ("rain", 1)):
        a[key] = f32(value)
    a["lightning"] = bool(n >= f32(0.5))
    a["night"] = max(f32(0.6), n)
    a["headlight"] = max(f32(0.8), a["headlight"])
    a["bloomThreshold"] = min(f32(0.9), a["bloomThreshold"])


def dust(a):
    d = 0xC27A42
    a["zenith"] = mix(a["zenith"], lin(d, 0.7), 0.85)
    a["horizon"] = mix(a["horizon"], lin(d, 1.1), 0.85)
    a["ground"] = lin(d, 0.5)
    a["glow"] = a["glow"] * f32(0.3)
    a["disc"] = a["disc"] * f32(0.25)
    a["sunColor"] = mix(a["sunColor"], lin(d, 1.6), 0.5) * f32(0.8)
    a["ambSky"] = mix(a["ambSky"], lin(d, 1.2), 0.7)
    a["fogDensity"] = a["fogDensity"] * f32(4.5)
    a["fogFalloff"] = a["fogFalloff"] * f32(0.5)
    a["fogMax"] = f32(0.99)
    a["stars"] = f32(0)
    a["clouds"] = f32(0.6)
    a["cloudLit"] = lin(d, 1.3)
    a["cloudDark"] = lin(d, 0.6)
    a["dust"] = f32(1)
    a["night"] = max(f32(0.5), a["night"])
    a["headlight"] = max(f32(0.7), a["headlight"])
    a["disc2Radius"] = f32(0)


def main():
    out = []
    for case in json.load(sys.stdin):
        a = {}
        for key, value in case["before"].items():
            a[key] = np.array(value, dtype=np.float32) if isinstance(value, list) else (
                value if isinstance(value, bool) else f32(value))
        (rain if case["weather"] == "rain" else dust)(a)
        after = {}
        for key, value in a.items():
            if isinstance(value, bool):
                after[key] = value
            elif isinstance(value, np.ndarray):
                after[key] = [float(x) for x in value.astype(np.float32)]
            else:
                after[key] = float(f32(value))
        out.append(after)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
