#!/usr/bin/env python3
"""Writes the zip archives the map zip reader is tested on into a folder, one file per case.

usage: zip_fixtures.py FOLDER

Archives come from python's zipfile where it writes the case, from Info-ZIP zip 3.0 where that tool
does (folder entries, comments, descriptors from a pipe, links, encryption, bzip2, zip64, splits,
self-extracting stubs), and from struct for the damaged and odd forms neither writes. Cases that
need zip are left out when it isn't installed; the names of the files written go to stdout.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

out = sys.argv[1]
written = []


def save(name, data):
    with open(os.path.join(out, name + ".zip"), "wb") as f:
        f.write(data)
    written.append(name)


def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class Entry:
    def __init__(self, name, data=b"", method=0, **fields):
        self.name = name.encode() if isinstance(name, str) else name
        self.raw = data
        self.method = method
        self.body = deflated(data) if method == 8 else data
        self.crc = zlib.crc32(data)
        self.flags = 0
        self.made_by = 0x0314
        self.external = 0o100644 << 16
        self.descriptor = None  # None, or b"" / the signature to put before the descriptor
        self.__dict__.update(fields)


def build(entries, comment=b"", prefix=b"", gap=b""):
    """The archive, and where each local header, directory record and the end record start."""
    local = bytearray(prefix)
    offsets = []
    for e in entries:
        offsets.append(len(local))
        sizes = (0, 0, 0) if e.descriptor is not None else (e.crc, len(e.body), len(e.raw))
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, 0, 0x21, *sizes, len(e.name), 0)
        local += e.name + e.body
        if e.descriptor is not None:
            local += e.descriptor + struct.pack("<III", e.crc, len(e.body), len(e.raw))
    local += gap
    central = bytearray()
    records = []
    for e, offset in zip(entries, offsets):
        records.append(len(local) + len(central))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, e.made_by, 20, e.flags, e.method, 0, 0x21, e.crc,
                               len(e.body), len(e.raw), len(e.name), 0, 0, 0, 0, e.external, offset)
        central += e.name
    end = len(local) + len(central)
    tail = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(local),
                       len(comment)) + comment
    return bytearray(local + central + tail), offsets, records, end


def patched(data, at, fmt, *values):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, *values)
    return bytes(data)


TEXT = b'{"format": 2, "name": "Fixture"}\n' * 40
two = [Entry("map.json", TEXT, 8), Entry("b.txt", b"bee")]
base, offs, recs, end = build(two)

# Archives that read.
save("plain", bytes(base))
save("comment-100", bytes(build(two, comment=b"c" * 100)[0]))
save("comment-100-and-1", bytes(build(two, comment=b"c" * 100)[0]) + b"x")
save("empty-archive", bytes(build([])[0]))
save("my-map", bytes(build([Entry("My Map/"), Entry("My Map/map.json", TEXT, 8),
                            Entry("__MACOSX/My Map/._map.json", b"\0\5\x16\7"),
                            Entry("My Map/.DS_Store", b"\0\0\0\1Bud1")])[0]))
save("models-only", bytes(build([Entry("models/a.obj", b"v 0 0 0\n")])[0]))
save("map-and-models", bytes(build([Entry("map.json", TEXT, 8), Entry("models/a.obj", b"v 0 0 0\n")])[0]))
save("descriptor-signed", bytes(build([Entry("map.json", TEXT, 8, flags=8, descriptor=b"PK\x07\x08")])[0]))
save("descriptor-unsigned", bytes(build([Entry("map.json", TEXT, 8, flags=8, descriptor=b"")])[0]))
save("empty-deflated-2", bytes(build([Entry("map.json", b"", 8, body=b"\x03\x00")])[0]))
save("space-in-name", bytes(build([Entry("a b/c.json", b"x"), Entry("d.json", b"y")])[0]))

buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("map.json", TEXT)
    z.writestr("heights.png", bytes(range(256)) * 4)
save("python", buffer.getvalue())


class Pipe(io.RawIOBase):
    """A stream that can't seek, so zipfile writes data descriptors as it does into a pipe."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


pipe = Pipe()
with zipfile.ZipFile(pipe, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("map.json", TEXT)
    z.writestr("b.txt", b"bee")
save("python-pipe", bytes(pipe.data))

# Refused by their structure.
save("too-short", bytes(base[-21:]))
save("zip64-locator", bytes(base[:end]) + struct.pack("<IIQI", 0x07064B50, 0, 0, 1) + bytes(base[end:]))
save("split-count", patched(base, end + 8, "<H", 1))
save("zip64-count", patched(patched(base, end + 8, "<H", 0xFFFF), end + 10, "<H", 0xFFFF))
save("zip64-offset", patched(base, end + 16, "<I", 0xFFFFFFFF))
save("directory-moved", bytes(base[:end]) + b"\0" + bytes(base[end:]))
save("record-unsigned", patched(base, recs[1], "<I", 0x02014B51))
save("record-past-end", patched(base, recs[1] + 32, "<H", 400))
save("record-disk", patched(base, recs[0] + 34, "<H", 1))
save("zip64-entry", patched(base, recs[1] + 24, "<I", 0xFFFFFFFF))
save("records-short", patched(patched(base, end + 8, "<H", 1), end + 10, "<H", 1))
for label, name in [("name-empty", b""), ("name-tab", b"a\tb"), ("name-utf8", "café".encode()),
                    ("name-long", b"n" * 256), ("name-double-slash", b"a//b"), ("name-dot", b"./a"),
                    ("name-dotdot", b"a/../b"), ("name-drive", b"C:x"), ("name-absolute", b"/a"),
                    ("name-backslash", b"a\\b")]:
    save(label, bytes(build([Entry("map.json", TEXT, 8), Entry(name, b"x")])[0]))
save("twice", bytes(build([Entry("b.txt", b"one"), Entry("b.txt", b"two")])[0]))
# A third record on the first entry's local header.
extra = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, 0, 0, 0, 0x21, 0, 0, 0, 5, 0, 0, 0, 0,
                    0o100644 << 16, 0) + b"c.txt"
data = bytes(base[:end]) + extra + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 3, 3, end - recs[0] + len(extra),
                                               recs[0], 0)
save("overlap", data)
save("gap-before-first", bytes(build(two, prefix=b"#!/bin/sh\nexit 0\n")[0]))
save("gap-before-directory", bytes(build(two, gap=b"\0" * 7)[0]))
save("encrypted-flag", bytes(build([Entry("map.json", TEXT, 8, flags=1)])[0]))
save("method-14", bytes(build([Entry("map.json", TEXT, 14)])[0]))
save("link", bytes(build([Entry("map.json", b"x", external=0o120777 << 16)])[0]))
save("link-dos-host", bytes(build([Entry("map.json", b"x", external=0o120777 << 16, made_by=0x0014)])[0]))
save("local-unsigned", patched(base, offs[1], "<I", 0x04034B51))
save("local-name", patched(base, offs[1] + 30, "<B", ord("c")))
save("local-flags", patched(base, offs[1] + 6, "<H", 2))
save("local-method", patched(base, offs[1] + 8, "<H", 8))
save("local-crc", patched(base, offs[1] + 14, "<I", 1))
save("local-size", patched(base, offs[1] + 22, "<I", 4))
save("data-into-directory", patched(patched(base, offs[1] + 18, "<I", 40), recs[1] + 20, "<I", 40))
bad = Entry("map.json", TEXT, 8, flags=8, descriptor=b"PK\x07\x08")
bad_crc = bad.crc
bad.crc ^= 1
arc = build([bad])[0]
save("descriptor-crc", patched(arc, build([bad])[2][0] + 16, "<I", bad_crc))
save("descriptor-missing", bytes(build([Entry("map.json", b"x", flags=8)])[0]))
save("folder-with-data", bytes(build([Entry("map.json", TEXT, 8), Entry("models/", b"x")])[0]))
save("stored-sizes", bytes(build([Entry("map.json", b"abc", raw=b"abcd", crc=zlib.crc32(b"abc"))])[0]))
save("deflate-damaged", bytes(build([Entry("map.json", TEXT, 8, body=deflated(TEXT)[:-3])])[0]))
save("deflate-longer", bytes(build([Entry("map.json", TEXT, 8, raw=TEXT[:-1], crc=zlib.crc32(TEXT[:-1]))])[0]))
save("empty-deflated-17", bytes(build([Entry("map.json", b"", 8, body=b"\x03\x00" + b"\0" * 15)])[0]))
save("crc-wrong", bytes(build([Entry("map.json", TEXT, 8, crc=zlib.crc32(TEXT) ^ 1)])[0]))

# What Info-ZIP zip 3.0 writes.
if shutil.which("zip"):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "My Map")
        os.makedirs(os.path.join(src, "models"))
        with open(os.path.join(src, "map.json"), "wb") as f:
            f.write(TEXT)
        with open(os.path.join(src, "models", "a.obj"), "wb") as f:
            f.write(b"v 0 0 0\n" * 50)

        def zip_(name, *args, cwd=tmp, inputs=("My Map",), stdin=None):
            target = os.path.join(tmp, name + ".zip")
            subprocess.run(["zip", "-q", *args, target, *inputs], cwd=cwd, check=True, input=stdin)
            with open(target, "rb") as f:
                save("zip-" + name, f.read())

        zip_("folders", "-r")
        zip_("comment", "-r", "-z", stdin=b"A map for the tests\n.\n")
        piped = subprocess.run(["zip", "-q", "-r", "-", "My Map"], cwd=tmp, check=True, stdout=subprocess.PIPE)
        save("zip-pipe", piped.stdout)
        os.symlink("map.json", os.path.join(src, "link.json"))
        zip_("link", "-r", "-y")
        os.remove(os.path.join(src, "link.json"))
        zip_("encrypted", "-r", "-P", "secret")
        if b"bzip2" in subprocess.run(["zip", "-v"], stdout=subprocess.PIPE).stdout.lower():
            zip_("bzip2", "-r", "-Z", "bzip2")
        zip_("zip64", "-r", "-fz")
        with open(os.path.join(src, "noise.bin"), "wb") as f:
            f.write(os.urandom(200_000))
        zip_("split", "-r", "-s", "64k")
        os.remove(os.path.join(src, "noise.bin"))
        stub = b"#!/bin/sh\necho a self-extracting stub\nexit 0\n" + b"\0" * 100
        zip_("sfx-base", "-r")
        with open(os.path.join(tmp, "sfx-base.zip"), "rb") as f:
            joined = stub + f.read()
        save("zip-sfx", joined)
        adjusted = os.path.join(tmp, "sfx-adjusted.zip")
        with open(adjusted, "wb") as f:
            f.write(joined)
        subprocess.run(["zip", "-q", "-A", adjusted], check=True)
        with open(adjusted, "rb") as f:
            save("zip-sfx-adjusted", f.read())

print("\n".join(written))
