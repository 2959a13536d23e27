"""Rebuilds lap fingerprints from a lap's exact numbers, independently of the program.

Reads one lap a line: ID HASH S (LENGTH GRADE)... [F START MAINLENGTH (LENGTH GRADE)...]...
[R KIND START END]... [W U0 U1 SPEED FROMDEG]..., every number a hexadecimal float. Writes the
fingerprint text with Python's printf-style formatting (the exact binary value, correctly rounded),
hashes it with hashlib, and prints "ID ok" when the first 8 bytes match HASH, else
"ID mismatch OURS TEXT".
"""
import hashlib
import math
import sys


def num(token):
    return float.fromhex(token)


def fingerprint(tokens):
    ident = tokens[0]
    text = "v3|%s|" % ident
    i = 2
    assert tokens[i] == "S"
    i += 1
    mode = "S"
    while i < len(tokens):
        t = tokens[i]
        if t in ("F", "R", "W"):
            mode = t
            i += 1
            if mode == "F":
                text += "f%.2f,%.2f:" % (num(tokens[i]), num(tokens[i + 1]))
                i += 2
            elif mode == "R":
                kind, start, end = tokens[i], num(tokens[i + 1]), num(tokens[i + 2])
                text += "%s%d-%d;" % (kind, math.trunc(start), math.trunc(end))
                i += 3
            else:
                u0, u1, speed, deg = (num(x) for x in tokens[i:i + 4])
                text += "w%.3f-%.3f@%.1f/%.0f;" % (u0, u1, speed, deg)
                i += 4
            continue
        # A segment (length, grade) of the main road or of the current fork's alternative.
        text += "%.2f,%.3f;" % (num(tokens[i]), num(tokens[i + 1]))
        i += 2
    return text


for line in sys.stdin:
    tokens = line.split()
    if not tokens:
        continue
    text = fingerprint(tokens)
    ours = hashlib.sha256(text.encode("utf-8")).hexdigest()[:16]
    if ours == tokens[1]:
        print(tokens[0], "ok")
    else:
        print(tokens[0], "mismatch", ours, text)
