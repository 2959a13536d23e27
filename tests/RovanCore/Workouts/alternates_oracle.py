#!/usr/bin/env python3
"""Brute-force alternatives to a workout: reads a JSON list of cases on stdin, each {"self": w,
"library": [w, ...]} where a workout w is {"id", "focus", "minutes", "tss", "intensity"}, and
prints per case the ids picked as easier, harder, shorter and longer (null when none).

Every candidate is scored, the lists sorted by (score, library position) and the first taken; the
rules are read from the description of the feature, not from our code."""
import json
import sys


def picks(me, library):
    pool = [(k, w) for k, w in enumerate(library) if w["id"] != me["id"] and w["focus"] != "test"]

    def d(w):
        return abs(w["minutes"] - me["minutes"])

    def first(scored):
        return min(scored, key=lambda c: (c[0], c[1]))[2]["id"] if scored else None

    near = [(k, w) for k, w in pool if d(w) <= 15]
    easier = first([(0.5 * d(w) + (me["tss"] - w["tss"]), k, w) for k, w in near
                    if w["tss"] < me["tss"] - 3 and w["intensity"] <= me["intensity"] + 0.02])
    harder = first([(0.5 * d(w) + (w["tss"] - me["tss"]), k, w) for k, w in near
                    if w["tss"] > me["tss"] + 3 and w["intensity"] >= me["intensity"] - 0.02])
    taken = {easier, harder} - {None}

    def likeness(w):
        return 40 * abs(w["intensity"] - me["intensity"]) + d(w) + (60 if w["focus"] != me["focus"] else 0)

    shorter = first([(likeness(w), k, w) for k, w in pool if w["minutes"] < me["minutes"] and w["id"] not in taken])
    longer = first([(likeness(w), k, w) for k, w in pool if w["minutes"] > me["minutes"] and w["id"] not in taken])
    return [easier, harder, shorter, longer]


def main():
    cases = json.load(sys.stdin)
    json.dump([picks(c["self"], c["library"]) for c in cases], sys.stdout)


if __name__ == "__main__":
    main()
