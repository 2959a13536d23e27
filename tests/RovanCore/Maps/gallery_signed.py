#!/usr/bin/python3
# Writes a gallery index made and signed here with PyNaCl, independently of the C++ code: the
# maintainer signs "rovan-gallery-v1:" + the canonical JSON of the index without "signature" and
# "ratings", a countersigned curator, and ratings signed by a tally key over their own canonical
# JSON. Canonical JSON here is json.dumps with sorted keys and no spaces, which equals RFC 8785 for
# the values used (ASCII keys, integers and short decimals). The file is printed indented, keys in
# a shuffled order, as a publisher might lay it out.
import json
import sys

import nacl.signing


def key(fill):
    return nacl.signing.SigningKey(bytes([fill]) * 32)


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def sign(signer, message):
    return signer.sign(message).signature.hex()


maintainer = key(1)
curator_key = key(2)
tally = key(3)
maintainer_hex = maintainer.verify_key.encode().hex()
tally_hex = tally.verify_key.encode().hex()
curator_hex = curator_key.verify_key.encode().hex()

curator_name = "Zoë Łukasiewicz"
curator = {
    "key": curator_hex.upper(),
    "name": curator_name,
    "since": 1767225600.75,
    "maintainer": maintainer_hex,
    "signature": sign(maintainer, ("rovan-gallery-curator|%s|%s|%d" % (curator_hex, curator_name, 1767225600)).encode("utf-8")),
}

map_id = "9f" * 32
ratings = {
    "issued": 1767230000,
    "by": tally_hex,
    "maps": {
        map_id: {"mean": 7, "score": 4.25, "count": 3, "weight": 2.5, "stars": [0, 0, 0, 1, 2], "rides": 4,
                 "routes": {"main": {"mean": 4.5, "count": 3, "weight": 2.5}}, "note": "not read"},
        "ab" * 31 + "a": {"mean": 1},
    },
    "tool": "tally 2",
}
ratings["signature"] = sign(tally, b"rovan-gallery-ratings-v1:" + canonical(ratings))

entry = {
    "name": "Côte d’Azur – été 🚴",
    "id": "1A" * 32,
    "status": "checked",
    "author": {"name": "Ana", "key": "5e" * 32},
    "blurb": "Line one\n\tLine two \"quoted\" \\ done",
    "urls": ["https://maps.example/cote.rovanmap"],
    "routes": [{"id": "loop", "name": "Coast loop", "length": 12345.678, "climb": 88.5,
                "profile": [1, 2.5, 3], "segments": [{"kind": "sprint", "name": "Port", "start": 10, "end": 400}]}],
    "tags": ["flat", "real-place"],
    "added": 1767225600,
    "bytes": 5000000,
}

doc = {
    "serial": 41,
    "version": 1,
    "format": "rovan-gallery",
    "issued": 1767230001.5,
    "updated": "2026-01-01T01:00:01Z",
    "maintainer": maintainer_hex,
    "tallies": [tally_hex.upper()],
    "curators": [curator],
    "maps": [entry],
}
doc["signature"] = sign(maintainer, b"rovan-gallery-v1:" + canonical(doc))
doc["ratings"] = ratings

sys.stdout.write(json.dumps(doc, indent=3, ensure_ascii=False))
