#!/usr/bin/python3
"""Signed rating items made and checked with PyNaCl, the packet layout built here independently
of the C++ code: magic D7 4B, version 2, kind 3 (item), the writer's key, the time in milliseconds
(u64, big-endian), the gossip item (topic 8, scope 5, channel 0, JSON body), then the Ed25519
signature over everything before it.

  rating_items.py make    prints "book <json>" (a book.json of items by three writer keys with
                          20-bit proofs of work, one forged item and one item by a key without
                          work) and "expect <n>" (the items a book must keep).
  rating_items.py check   reads a book.json on stdin and prints "valid <n>": how many of its
                          items have a genuine signature and a 20-bit proof of work.
"""
import base64
import hashlib
import json
import struct
import sys

import nacl.exceptions
import nacl.signing

# Seeds (32 bytes of one value) and nonces found for 20 zero bits of SHA-256(key || nonce).
WRITERS = {0x31: 718669, 0x32: 324043, 0x33: 2341621}
WORK_BITS = 20
SIGNED_MS = 1765000000000


def packet(fill, rating, ms):
    key = nacl.signing.SigningKey(bytes([fill]) * 32)
    body = json.dumps(rating, separators=(",", ":")).encode("utf-8")
    item = bytes([8, 5, 0]) + body
    head = bytes([0xD7, 0x4B, 2, 3]) + key.verify_key.encode() + struct.pack(">Q", ms) + item
    return head + key.sign(head).signature


def rating(map_id, stars, pow_nonce):
    return {
        "map": map_id,
        "route": "north-loop",
        "stars": stars,
        "rides": 3,
        "pow": pow_nonce,
        "proof": {"distance": 20000.0, "duration": 2400.0, "laps": 2, "samples": "ab" * 32,
                  "at": SIGNED_MS // 1000 - 3600},
    }


def work_ok(key, nonce):
    digest = hashlib.sha256(key + struct.pack(">Q", nonce)).digest()
    bits = int.from_bytes(digest, "big")
    return bits >> (256 - WORK_BITS) == 0


def make():
    items = []
    n = 0
    for fill, nonce in WRITERS.items():
        for m in range(4):
            items.append(packet(fill, rating("%02x" % (m + 1) * 32, 1 + (m + fill) % 5, nonce), SIGNED_MS + n))
            n += 1
    forged = bytearray(packet(0x31, rating("ee" * 32, 1, WRITERS[0x31]), SIGNED_MS))
    stars_at = forged.index(b'"stars":1')
    forged[stars_at + 8] = ord("5")
    items.append(bytes(forged))
    items.append(packet(0x34, rating("ef" * 32, 4, 0), SIGNED_MS))
    book = {"format": 1, "ratings": [base64.b64encode(i).decode("ascii") for i in items]}
    print("book", json.dumps(book, separators=(",", ":")))
    print("expect", 4 * len(WRITERS))


def check():
    book = json.loads(sys.stdin.read())
    valid = 0
    for text in book["ratings"]:
        raw = base64.b64decode(text, validate=True)
        key, signature, signed = raw[4:36], raw[-64:], raw[:-64]
        try:
            nacl.signing.VerifyKey(key).verify(signed, signature)
        except nacl.exceptions.BadSignatureError:
            continue
        if raw[0:4] != bytes([0xD7, 0x4B, 2, 3]) or raw[44] != 8:
            continue
        body = json.loads(signed[47:])
        if work_ok(key, body["pow"]):
            valid += 1
    print("valid", valid)


if __name__ == "__main__":
    {"make": make, "check": check}[sys.argv[1]]()
