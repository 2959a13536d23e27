#!/usr/bin/env python3
"""Reads a JSON list of texts (workout files) on stdin; parses each with python's json, refusing
duplicate keys, and prints the list of the documents (null for a text python refuses)."""
import json
import sys


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key")
    return dict(pairs)


out = []
for text in json.load(sys.stdin):
    try:
        out.append(json.loads(text, object_pairs_hook=no_duplicates))
    except ValueError:
        out.append(None)
json.dump(out, sys.stdout)
