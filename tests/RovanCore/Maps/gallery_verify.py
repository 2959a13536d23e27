#!/usr/bin/python3
# Verifies the signature of a gallery index read from standard input with PyNaCl, independently of
# the C++ code: "rovan-gallery-v1:" + the canonical JSON of the index without "signature" and
# "ratings", by the key in "maintainer". Canonical JSON here is json.dumps with sorted keys and no
# spaces, which equals RFC 8785 for the values a published index holds (ASCII keys, integers and
# short decimals). Prints "verified" or "bad signature".
import json
import sys

import nacl.exceptions
import nacl.signing

doc = json.loads(sys.stdin.buffer.read())
signature = bytes.fromhex(doc.pop("signature"))
doc.pop("ratings", None)
message = b"rovan-gallery-v1:" + json.dumps(doc, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
try:
    nacl.signing.VerifyKey(bytes.fromhex(doc["maintainer"])).verify(message, signature)
    print("verified")
except nacl.exceptions.BadSignatureError:
    print("bad signature")
