"""A theme, a zone's indoor light and the blend of two atmospheres, step by step in NumPy float32,
as the reference for the C++ values; and the zones of a lap blended one over the other.

stdin: a JSON list of cases, each one of
  {"op": "theme", "theme": look, "before": atmosphere}
  {"op": "zone", "theme": look, "indoors": indoors or null, "before": atmosphere}
  {"op": "mix", "a": atmosphere, "b": atmosphere, "t": number}
  {"op": "zones", "base": atmosphere, "zones": [{"theme": look, "indoors": ...}], "weights": [number]}
A look holds the members {"sky", "sun", "ambient", "fog", "water"} with only the fields that are
set; an atmosphere every field, colours and directions as [x, y, z], "fogColor" only when present.
stdout: the JSON list of the atmospheres that result, numbers as the float32 values they hold.
Sines and arcsines are the C library's in double, rounded once to float32.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Courses"))
from AtmosphereWeather import lin  # noqa: E402  (the one colour curve of the tests)

f32 = np.float32

VECTORS = ("zenith", "horizon", "ground", "glow", "sunDir", "sunColor", "disc", "ambSky", "ambGround",
           "cloudLit", "cloudDark", "lampColor", "water", "disc2", "disc2Dir")
NUMBERS = ("discRadius", "discStyle", "fogDensity", "fogFalloff", "fogMax", "stars", "clouds", "aurora",
           "night", "wet", "rain", "bloomThreshold", "bloomIntensity", "headlight", "disc2Radius", "dust",
           "shadowBake", "waterGlow", "waterFlow", "fogNear")
# Every field that mix interpolates; sunDir, lightning, disc2Dir and fogColor have rules of their own.
LERPED = tuple(k for k in VECTORS + NUMBERS if k not in ("sunDir", "disc2Dir"))


def read(a):
    out = {}
    for k in VECTORS:
        out[k] = np.array(a[k], dtype=np.float32)
    for k in NUMBERS:
        out[k] = f32(a[k])
    out["lightning"] = bool(a["lightning"])
    fog = a.get("fogColor")
    out["fogColor"] = None if fog is None else np.array(fog, dtype=np.float32)
    return out


def write(a):
    out = {}
    for k in VECTORS:
        out[k] = [float(x) for x in a[k]]
    for k in NUMBERS:
        out[k] = float(a[k])
    out["lightning"] = a["lightning"]
    out["fogColor"] = None if a["fogColor"] is None else [float(x) for x in a["fogColor"]]
    return out


def copy(a):
    return {k: (v.copy() if isinstance(v, np.ndarray) else v) for k, v in a.items()}


def length(v):
    return np.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])


def direction(azimuth, elevation):
    flat = f32(math.cos(elevation))
    v = np.array([f32(math.sin(azimuth)) * flat, f32(math.sin(elevation)), -f32(math.cos(azimuth)) * flat],
                 dtype=np.float32)
    return v / length(v)


def radians(degrees):
    return f32(degrees) * f32(math.pi) / f32(180)


def rescaled(c, strength):
    top = max(f32(0.0001), max(c[0], c[1], c[2]))
    return c / top * f32(strength)


def fog_density(span):
    return f32(3) / max(f32(10), span)


def apply_theme(a, theme):
    sky, sun, ambient = theme.get("sky", {}), theme.get("sun", {}), theme.get("ambient", {})
    fog, water = theme.get("fog", {}), theme.get("water", {})
    if "zenith" in sky:
        a["zenith"] = lin(sky["zenith"])
    h = sky.get("horizon", fog.get("color"))
    if h is not None:
        a["horizon"] = lin(h)
        a["ground"] = lin(h) * f32(0.35)
        if "horizon" in sky and "color" in fog:
            a["fogColor"] = lin(fog["color"])
            a["ground"] = lin(fog["color"]) * f32(0.35)
    if "near" in fog:
        a["fogNear"] = f32(fog["near"])
    if "flow" in water:
        a["waterFlow"] = f32(water["flow"])
    if "stars" in sky:
        a["stars"] = max(f32(1), a["stars"]) if sky["stars"] else f32(0)
    if "color" in sun:
        c = lin(sun["color"])
        a["sunColor"] = c * f32(sun.get("strength", 1))
        a["disc"] = c * f32(3)
        s = sun.get("strength")
        a["glow"] = c * (f32(0.25) if s is None or s > 1 else f32(0.25) * f32(s))
    elif "strength" in sun:
        a["sunColor"] = rescaled(a["sunColor"], sun["strength"])
    if "height" in sun or "from" in sun:
        d = a["sunDir"]
        e = radians(sun["height"]) if "height" in sun else f32(math.asin(float(np.clip(d[1], f32(-1), f32(1)))))
        az = radians(sun["from"]) if "from" in sun else f32(math.atan2(float(d[0]), float(-d[2])))
        a["sunDir"] = direction(az, e)
    if "color" in ambient:
        a["ambSky"] = lin(ambient["color"]) * f32(ambient.get("strength", 1))
    elif "strength" in ambient:
        a["ambSky"] = rescaled(a["ambSky"], ambient["strength"])
    if "color" in ambient or "strength" in ambient:
        a["ambGround"] = a["ambSky"] * f32(0.6)
    if "far" in fog:
        far = f32(fog["far"])
        a["fogDensity"] = fog_density(far - f32(fog["near"]) if "near" in fog else far)
        a["fogMax"] = max(f32(0.98), a["fogMax"])
    if "color" in water:
        a["water"] = lin(water["color"])
    if "glow" in water:
        a["waterGlow"] = f32(water["glow"])


def apply_indoors(a, indoors, fog):
    light = lin(indoors["light"]) * f32(indoors["strength"])
    dark = a["night"] >= f32(0.999) and max(a["sunColor"]) == 0 and a["stars"] == 0
    if "color" in fog:
        w = lin(fog["color"])
    elif dark:
        w = a["fogColor"] if a["fogColor"] is not None else a["horizon"]
    else:
        w = light * f32(0.06)
    for k in ("zenith", "horizon", "ground", "cloudLit", "cloudDark", "fogColor"):
        a[k] = w.copy()
    for k in ("glow", "sunColor", "disc"):
        a[k] = np.zeros(3, dtype=np.float32)
    for k in ("discRadius", "disc2Radius", "stars", "clouds", "wet", "rain", "dust", "aurora", "shadowBake"):
        a[k] = f32(0)
    a["lightning"] = False
    a["night"] = f32(1)
    a["ambSky"] = light
    a["ambGround"] = light * f32(0.7)
    a["lampColor"] = lin(indoors.get("lamps", 0xFFE6C4)) * f32(2)
    a["headlight"] = np.clip(a["headlight"], f32(0.5), f32(0.8))
    if not (dark and "far" not in fog and "near" not in fog):
        near = f32(fog.get("near", 0))
        far = f32(fog.get("far", 160))
        a["fogNear"] = near
        a["fogDensity"] = fog_density(far - near)
    a["fogFalloff"] = f32(0.0002)
    a["fogMax"] = f32(0.985)
    a["bloomThreshold"] = f32(0.85)
    a["bloomIntensity"] = f32(0.9)


def apply_zone(a, zone):
    if zone.get("indoors") is not None:
        apply_indoors(a, zone["indoors"], zone["theme"].get("fog", {}))
    apply_theme(a, zone["theme"])


def mix(a, b, t):
    t = f32(t)
    if not t > 0:
        return copy(a)
    if t >= 1:
        return copy(b)
    m = {}
    for k in LERPED:
        m[k] = a[k] + (b[k] - a[k]) * t
    d = a["sunDir"] + (b["sunDir"] - a["sunDir"]) * t
    n = length(d)
    m["sunDir"] = d / n if n > f32(0.0001) else b["sunDir"].copy()
    near = a if t < f32(0.5) else b
    m["lightning"] = near["lightning"]
    m["disc2Dir"] = near["disc2Dir"].copy()
    if a["fogColor"] is None and b["fogColor"] is None:
        m["fogColor"] = None
    else:
        fa = a["fogColor"] if a["fogColor"] is not None else a["horizon"]
        fb = b["fogColor"] if b["fogColor"] is not None else b["horizon"]
        m["fogColor"] = fa + (fb - fa) * t
    return m


def blend_zones(base, zones, weights):
    result = copy(base)
    for zone, w in zip(zones, weights):
        if not w > 0.0005:
            continue
        inside = copy(result)
        apply_zone(inside, zone)
        result = mix(result, inside, w)
    for k in ("water", "waterGlow", "waterFlow"):
        result[k] = base[k]
    return result


def run(case):
    op = case["op"]
    if op == "theme":
        a = read(case["before"])
        apply_theme(a, case["theme"])
        return a
    if op == "zone":
        a = read(case["before"])
        apply_zone(a, case)
        return a
    if op == "mix":
        return mix(read(case["a"]), read(case["b"]), case["t"])
    return blend_zones(read(case["base"]), case["zones"], case["weights"])


def main():
    json.dump([write(run(case)) for case in json.load(sys.stdin)], sys.stdout)


main()
