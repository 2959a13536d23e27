#!/usr/bin/env python3
"""Private race codes and race links from the published layout, independently of the C++ code.

Reads one JSON object per line and prints one JSON object per line:
- {"kind": "code", mode, map, laps, start, nonce, waitFor?, mapID?, ours}: prints {"code": our own
  encoding of the fields, or null when they give none; "decoded": the fields read back from `ours`}.
- {"kind": "tag", key}: prints {"tag": the organiser's tag of the hex key}.
- {"kind": "link", code, mapID?, get?, host, web, app}: prints {"web", "app": the links built with
  urllib's quote; "webItems", "appItems": parse_qsl of the query of the given links; "appCode", "appHost": the path (decoded) and host of the given application link}.
"""
import hashlib
import json
import math
import sys
from urllib.parse import parse_qsl, quote, unquote, urlsplit

ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"
EPOCH = 1767225600


def encode(e):
    if not 0 <= e["map"] <= 31:
        return None
    minute = (e["start"] - EPOCH) / 60
    if minute < 0:
        minute = 0
    minute = math.trunc(minute)
    if minute >= 2 ** 23:
        return None
    laps = min(max(e["laps"], 0), 63)
    wait = e.get("waitFor")
    nonce = e["nonce"]
    if wait is not None:
        nonce = (nonce & ~63) | min(max(wait, 0), 63)
    head = ((1 if wait is not None else 0) << 15) | (e["mode"] << 11) | (e["map"] << 6) | laps
    v = (head << 39) | (minute << 16) | nonce
    letters = "".join(ALPHABET[(v >> (5 * (10 - i))) & 31] for i in range(11))
    code = letters[:4] + "-" + letters[4:8] + "-" + letters[8:]
    if "mapID" in e:
        bits = "0001" + "".join(format(b, "08b") for b in bytes.fromhex(e["mapID"][:24]))
        ext = "".join(ALPHABET[int(bits[i:i + 5], 2)] for i in range(0, 100, 5))
        code += "-" + "-".join(ext[i:i + 5] for i in range(0, 20, 5))
    return code


def decode(code):
    letters = [c for c in code if c != "-"]
    v = 0
    for c in letters[:11]:
        v = v * 32 + ALPHABET.index(c)
    out = {
        "mode": (v >> 50) & 15,
        "map": (v >> 45) & 31,
        "laps": (v >> 39) & 63,
        "start": EPOCH + ((v >> 16) & (2 ** 23 - 1)) * 60,
        "nonce": v & 0xFFFF,
    }
    if (v >> 54) & 1:
        out["waitFor"] = v & 63
    if len(letters) == 31:
        bits = "".join(format(ALPHABET.index(c), "05b") for c in letters[11:])
        out["version"] = int(bits[:4], 2)
        out["prefix"] = bytes(int(bits[4 + 8 * i:12 + 8 * i], 2) for i in range(12)).hex()
    return out


def items(e):
    out = []
    if "mapID" in e:
        out.append("map=" + quote(e["mapID"], safe="-._~"))
    if "get" in e:
        out.append("get=" + quote(e["get"], safe="-._~"))
    return out


for line in sys.stdin:
    if not line.strip():
        continue
    e = json.loads(line)
    if e["kind"] == "code":
        print(json.dumps({"code": encode(e), "decoded": decode(e["ours"]) if e["ours"] else None}))
    elif e["kind"] == "tag":
        d = hashlib.sha256(bytes.fromhex(e["key"])).digest()
        print(json.dumps({"tag": (d[0] * 256 + d[1]) >> 6}))
    else:
        code = quote(e["code"], safe="-._~")
        web = "https://" + e["host"] + "/race?" + "&".join(["code=" + code] + items(e))
        app = "rovan://race/" + code + ("?" + "&".join(items(e)) if items(e) else "")
        web_parts = urlsplit(e["web"])
        app_parts = urlsplit(e["app"])
        print(json.dumps({
            "web": web,
            "app": app,
            "webItems": parse_qsl(web_parts.query, keep_blank_values=True),
            "appItems": parse_qsl(app_parts.query, keep_blank_values=True),
            "appCode": unquote(app_parts.path[1:]),
            "appHost": app_parts.netloc,
        }))
