#!/usr/bin/python3
"""Maintainer-signed lists (hide list, network start list) made and checked with PyNaCl, with
the signed texts built here independently of the C++ code.

  signed_lists.py make    prints "name json" lines: lists signed by the key of seed 07 * 32.
  signed_lists.py check   reads "name json" lines and prints "name ok" when the list's signature
                          verifies with its maintainer key over the text built here, else
                          "name bad".
"""
import json
import math
import sys

import nacl.exceptions
import nacl.signing

MAIN = "rovan-main-2"
SIGNER = nacl.signing.SigningKey(bytes([7]) * 32)


def whole(number):
    return str(int(math.trunc(number)))


def hidelist_text(doc):
    text = "rovan-hidelist|%d|%s" % (doc["version"], whole(doc["issued"]))
    for entry in doc["entries"]:
        text += "|%s:%s:%s" % (entry["key"], entry.get("nameHash") or "", entry["action"])
    return text.encode("utf-8")


def hidelist_maps_text(doc):
    text = "rovan-hidelist-maps|%d|%s" % (doc["version"], whole(doc["issued"]))
    for map_id in doc.get("maps") or []:
        text += "|" + map_id
    return text.encode("utf-8")


def start_text(doc):
    return ("rovan-network-start|%s|%d|%s|%s|%s" % (MAIN, doc["version"], whole(doc["issued"]),
                                                    ",".join(doc["routers"]), ",".join(doc["nodes"]))).encode("utf-8")


def sign(message):
    return SIGNER.sign(message).signature.hex()


def verify(key_hex, signature_hex, message):
    try:
        nacl.signing.VerifyKey(bytes.fromhex(key_hex)).verify(message, bytes.fromhex(signature_hex))
        return True
    except (nacl.exceptions.BadSignatureError, ValueError):
        return False


def make():
    maintainer = SIGNER.verify_key.encode().hex()
    hide = {
        "version": 12,
        "issued": 1767225600.9,
        "entries": [
            {"key": "ab" * 32, "action": "bar", "note": "spam \u00e9"},
            {"key": "cd" * 32, "nameHash": "h-1234", "action": "hideName"},
        ],
        "maps": ["0123456789abcdef" * 4, "fedcba9876543210" * 4],
        "maintainer": maintainer,
    }
    hide["signature"] = sign(hidelist_text(hide))
    hide["mapsSignature"] = sign(hidelist_maps_text(hide))
    start = {
        "version": 3,
        "issued": 1767225601,
        "routers": ["router.example.org:6881", "10.0.0.1:1"],
        "nodes": ["node-1.example.net:46881"],
        "maintainer": maintainer,
    }
    start["signature"] = sign(start_text(start))
    for name, doc in (("hidelist", hide), ("start", start)):
        print(name, json.dumps(doc, separators=(",", ":")))


def check():
    for line in sys.stdin:
        name, _, body = line.rstrip("\n").partition(" ")
        doc = json.loads(body)
        if name.startswith("hidelist"):
            ok = verify(doc["maintainer"], doc["signature"], hidelist_text(doc))
            if "mapsSignature" in doc:
                ok = ok and verify(doc["maintainer"], doc["mapsSignature"], hidelist_maps_text(doc))
        else:
            ok = verify(doc["maintainer"], doc["signature"], start_text(doc))
        print(name, "ok" if ok else "bad")


if __name__ == "__main__":
    {"make": make, "check": check}[sys.argv[1]]()
