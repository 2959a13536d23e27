#!/usr/bin/python3
# Independent 64-bit FNV-1a: reads a JSON list of lists of texts on stdin; for each inner list,
# hashes the UTF-8 bytes of its texts one after another and prints the hashes in lower-case
# hexadecimal (no leading zeros) as a JSON list.
import json
import sys

OFFSET = 0xCBF29CE484222325
PRIME = 0x100000001B3

out = []
for texts in json.load(sys.stdin):
    h = OFFSET
    for text in texts:
        for byte in text.encode("utf-8"):
            h ^= byte
            h = (h * PRIME) % (1 << 64)
    out.append(format(h, "x"))
json.dump(out, sys.stdout)
