#!/usr/bin/env python3
"""Race identity texts, race ids and race numbers built from the published rules, independently of
the C++ code: one JSON object per input line (name, mapID, fingerprint or null, mode, laps, start,
minutes, workout, nonce, series, category, waitFor, special, worlds, wad, heatOf); for each prints
"<name>.text <text with | kept>", "<name>.id <hex>" and "<name>.race64 <decimal>"."""
import hashlib
import json
import math
import sys


def whole(seconds):
    return str(math.trunc(seconds))


def dash(value):
    return "-" if value is None else str(value)


for line in sys.stdin:
    if not line.strip():
        continue
    e = json.loads(line)
    text = "rovan-race|rovan-main-2|3|" + e["mapID"]
    text += "|" + dash(e.get("fingerprint"))
    text += "|%d|%d|%s|%d" % (e["mode"], e["laps"], whole(e["start"]), e.get("minutes", 0))
    text += "|" + dash(e.get("workout"))
    text += "|%d" % e.get("nonce", 0)
    text += "|" + dash(e.get("series"))
    text += "|" + (e.get("category") or "open")
    if e.get("waitFor") is not None:
        text += "|waits %d" % e["waitFor"]
    if e.get("special") is not None:
        text += "|special " + e["special"]
    if e.get("worlds") is not None:
        text += "|worlds " + e["worlds"]
    if e.get("wad") is not None:
        text += "|wad " + e["wad"]
    if e.get("heatOf") is not None:
        text += "|heat " + whole(e["heatOf"])
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    # Texts hold no blanks but the marks' own; keep them one token for the reader.
    print(e["name"] + ".text", text.replace(" ", "\u2423"))
    print(e["name"] + ".id", digest.hex())
    print(e["name"] + ".race64", int.from_bytes(digest[:8], "big"))
