#!/usr/bin/python3
"""Map packages (.rovanmap) built and read here with struct, zlib, hashlib and PyNaCl, independently
of the C++ code.

usage:
  map_package_fixtures.py fixtures FOLDER   writes one FOLDER/NAME.rovanmap per case, prints the names
  map_package_fixtures.py list              reads a package on stdin: one line per entry,
                                            "name encoding stored unpacked sha256-of-unpacked"
  map_package_fixtures.py sign SEED         signs the map.json on stdin ("rovan-map-v1:" + its SHA-256
                                            in hex) with the key of 32 bytes SEED, prints a canonical
                                            signatures.json holding that one signature
  map_package_fixtures.py key SEED          prints the public key of the 32 bytes SEED in hex
  map_package_fixtures.py verify            reads a package on stdin, verifies every signature of its
                                            signatures.json with PyNaCl, prints "good N bad M"

The container: "ROVANMAP", u32 version, u32 count, then per entry u16 name length, name, u8 encoding
(0 stored, 1 raw deflate), u32 stored size, u32 unpacked size, stored bytes; all big-endian.
"""
import hashlib
import json
import os
import struct
import sys
import zlib

MAGIC = b"ROVANMAP"
MAP_JSON = b'{"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},' \
           b'"world":{"box":{"origin":[0,0],"size":1000}},"routes":[]}'


def deflated(data, level=9):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def entry(name, data=b"", encoding=0, stored=None, unpacked=None, body=None):
    """One entry; stored, unpacked and body default to what the data and encoding give."""
    name = name.encode() if isinstance(name, str) else name
    if body is None:
        body = deflated(data) if encoding == 1 else data
    stored = len(body) if stored is None else stored
    unpacked = len(data) if unpacked is None else unpacked
    return struct.pack(">H", len(name)) + name + struct.pack(">BII", encoding, stored, unpacked) + body


def package(*entries, version=1, count=None):
    count = len(entries) if count is None else count
    return MAGIC + struct.pack(">II", version, count) + b"".join(entries)


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":")).encode()


def signatures_json(pairs):
    return canonical({"signatures": [{"key": k, "signature": s} for k, s in pairs]})


def fixtures(out):
    cases = {}
    good = entry("map.json", MAP_JSON)
    cases["seven-bytes"] = MAGIC[:7]
    cases["other-magic"] = b"ROVANMAQ"
    cases["magic-only"] = MAGIC
    cases["version-2"] = MAGIC + struct.pack(">I", 2)
    cases["version-cut"] = MAGIC + b"\x00\x00"
    cases["count-cut"] = MAGIC + struct.pack(">I", 1) + b"\x00"
    cases["count-0"] = package(count=0)
    cases["count-33"] = package(good, count=33)
    cases["name-length-cut"] = package(b"\x00", count=1)
    cases["name-cut"] = package(struct.pack(">H", 8) + b"map", count=1)
    for label, name in [("upper", b"Map.json"), ("dot", b".hidden"), ("dash", b"-x"), ("empty", b""),
                        ("long", b"a" * 65), ("latin1", "m\u00e4p".encode("latin-1")),
                        ("utf8", "m\u00e4p".encode()), ("slash", b"a/b")]:
        cases["name-" + label] = package(entry(name, b"x"))
    cases["twice"] = package(good, entry("map.json", MAP_JSON))
    cases["first-heights"] = package(entry("heights.png", b"png"), good)
    cases["header-cut"] = package(struct.pack(">H", 8) + b"map.json" + b"\x00\x00\x00\x00\x05")
    cases["encoding-cut"] = package(struct.pack(">H", 8) + b"map.json")
    cases["map-json-too-big"] = package(entry("map.json", body=b"", stored=0, unpacked=4_194_305))
    cases["lump-too-big"] = package(good, entry("city.bin", body=b"", stored=0, unpacked=16_777_217))
    zeros = bytes(16_777_216)
    cases["total-too-big"] = package(
        entry("map.json", bytes(4_194_304), encoding=1), entry("a.bin", zeros, encoding=1),
        entry("b.bin", zeros, encoding=1), entry("c.bin", body=b"", stored=0, unpacked=16_777_216))
    cases["data-cut"] = package(entry("map.json", body=b"12345", stored=10, unpacked=10))
    cases["deflate-longer"] = package(entry("map.json", MAP_JSON, encoding=1, unpacked=len(MAP_JSON) - 1))
    cases["deflate-shorter"] = package(entry("map.json", MAP_JSON, encoding=1, unpacked=len(MAP_JSON) + 1))
    cases["deflate-zero"] = package(entry("map.json", body=deflated(b""), unpacked=0, encoding=1))
    cases["deflate-damaged"] = package(entry("map.json", body=b"\x07\x00\x00", unpacked=1, encoding=1))
    cases["encoding-2"] = package(entry("map.json", MAP_JSON, encoding=2, body=MAP_JSON))
    cases["stored-sizes"] = package(entry("map.json", body=b"0123456789", stored=10, unpacked=11))
    cases["trailing-byte"] = package(good) + b"\x00"
    cases["trailing-entry"] = package(good, entry("a.bin", b"a"), count=1)

    key = "ab" * 32
    sig = "cd" * 64
    cases["signatures-not-json"] = package(good, entry("signatures.json", b"{\"signatures\": ["))
    cases["signatures-list"] = package(good, entry("signatures.json", b"[]"))
    cases["signatures-missing"] = package(good, entry("signatures.json", b"{}"))
    cases["signatures-17"] = package(good, entry("signatures.json", signatures_json([(key, sig)] * 17)))
    cases["signatures-key-63"] = package(good, entry("signatures.json",
                                                     signatures_json([(key[:63], sig), (key, sig)])))
    cases["signatures-key-number"] = package(good, entry("signatures.json",
                                                         canonical({"signatures": [{"key": 1, "signature": sig}]})))
    cases["signatures-sig-short"] = package(good, entry("signatures.json", signatures_json([(key, sig[:126])])))
    cases["signatures-deep"] = package(good, entry("signatures.json", b'{"signatures":[{"key":[[[1]]]}]}'))

    # What reads.
    cases["smallest"] = package(good)
    cases["allowed-names"] = package(good, entry("a_b-c.d", b"1"), entry("z" * 64, b"2"),
                                     entry("0", b"", encoding=0))
    cases["signatures-16-upper"] = package(
        good, entry("signatures.json", signatures_json([(key.upper(), sig.upper())] * 16)), entry("later.bin", b"x"))
    cases["signatures-extra-members"] = package(good, entry("signatures.json", canonical(
        {"signatures": [{"key": key, "signature": sig, "note": "hi"}], "by": "x"})))
    cases["deflated"] = package(entry("map.json", MAP_JSON, encoding=1), entry("b.bin", b"b" * 1000, encoding=1))
    # Exactly the standard package limit (24 MiB), and one byte more; stored lumps fill the room.
    head = package(good, entry("pad-1", bytes(8_000_000)))
    rest = 25_165_824 - len(head) - 2 * len(entry("pad-2", b""))
    half = rest // 2
    cases["exactly-24-mib"] = package(good, entry("pad-1", bytes(8_000_000)), entry("pad-2", bytes(half)),
                                      entry("pad-3", bytes(rest - half)))
    cases["exactly-24-mib-and-1"] = package(good, entry("pad-1", bytes(8_000_000)), entry("pad-2", bytes(half)),
                                            entry("pad-3", bytes(rest - half + 1)))
    assert len(cases["exactly-24-mib"]) == 25_165_824

    for name, data in cases.items():
        with open(os.path.join(out, name + ".rovanmap"), "wb") as f:
            f.write(data)
        print(name)


def entries(data):
    """(name, encoding, stored size, unpacked size, unpacked bytes) per entry of a well-formed package."""
    assert data[:8] == MAGIC, "no magic"
    version, count = struct.unpack_from(">II", data, 8)
    assert version == 1, "version %d" % version
    at = 16
    out = []
    for _ in range(count):
        (length,) = struct.unpack_from(">H", data, at)
        name = data[at + 2:at + 2 + length].decode("ascii")
        at += 2 + length
        encoding, stored, unpacked = struct.unpack_from(">BII", data, at)
        at += 9
        body = data[at:at + stored]
        at += stored
        assert len(body) == stored, "cut short"
        if encoding == 1:
            d = zlib.decompressobj(-15)
            raw = d.decompress(body)
            assert d.eof and not d.unused_data, "deflate stream of " + name
        else:
            assert encoding == 0, "encoding %d" % encoding
            raw = body
        assert len(raw) == unpacked, "size of " + name
        out.append((name, encoding, stored, unpacked, raw))
    assert at == len(data), "bytes after the last entry"
    return out


def signed_message(map_json):
    return b"rovan-map-v1:" + hashlib.sha256(map_json).hexdigest().encode()


def main():
    mode = sys.argv[1]
    if mode == "fixtures":
        fixtures(sys.argv[2])
    elif mode == "list":
        for name, encoding, stored, unpacked, raw in entries(sys.stdin.buffer.read()):
            print(name, encoding, stored, unpacked, hashlib.sha256(raw).hexdigest())
    elif mode == "sign":
        import nacl.signing
        key = nacl.signing.SigningKey(bytes.fromhex(sys.argv[2]))
        message = signed_message(sys.stdin.buffer.read())
        assert len(message) == 77
        signature = key.sign(message).signature.hex()
        sys.stdout.buffer.write(signatures_json([(key.verify_key.encode().hex(), signature)]))
    elif mode == "key":
        import nacl.signing
        print(nacl.signing.SigningKey(bytes.fromhex(sys.argv[2])).verify_key.encode().hex())
    elif mode == "verify":
        import nacl.exceptions
        import nacl.signing
        found = {name: raw for name, _, _, _, raw in entries(sys.stdin.buffer.read())}
        message = signed_message(found["map.json"])
        signatures = json.loads(found["signatures.json"])["signatures"]
        good = bad = 0
        for s in signatures:
            try:
                nacl.signing.VerifyKey(bytes.fromhex(s["key"])).verify(message, bytes.fromhex(s["signature"]))
                good += 1
            except nacl.exceptions.BadSignatureError:
                bad += 1
        print("good", good, "bad", bad)
    else:
        sys.exit("unknown mode " + mode)


main()
