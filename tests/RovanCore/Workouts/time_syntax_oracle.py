#!/usr/bin/env python3
"""The workout file's time syntax, worked out with python's own integers: reads a JSON list of texts
on stdin and prints, per text, the seconds, "range" or "syntax". A text is split at every colon
(empty pieces kept) into 2 or 3 pieces; each piece, trimmed of blanks (tab and the space
separators, not line breaks), is a decimal whole number with at most one sign that fits 64 bits
signed, at least 0, and below 60 after the first; the seconds fold as value * 60 + piece and may
not pass 1,000,000,000."""
import json
import re
import sys
import unicodedata

WHOLE = re.compile(r"[+-]?[0-9]+")


def blank(c):
    return c == "\t" or unicodedata.category(c) == "Zs"


def trimmed(piece):
    start, end = 0, len(piece)
    while start < end and blank(piece[start]):
        start += 1
    while end > start and blank(piece[end - 1]):
        end -= 1
    return piece[start:end]


def seconds(text):
    pieces = text.split(":")
    if len(pieces) not in (2, 3):
        return "syntax"
    values = []
    for i, piece in enumerate(pieces):
        piece = trimmed(piece)
        if not WHOLE.fullmatch(piece):
            return "syntax"
        value = int(piece)
        if not -2**63 <= value < 2**63 or value < 0 or (i > 0 and value >= 60):
            return "syntax"
        values.append(value)
    total = 0
    for value in values:
        total = total * 60 + value
    return "range" if total > 1_000_000_000 else total


json.dump([seconds(t) for t in json.load(sys.stdin)], sys.stdout)
