"""Brute-force week placement, for the schedule's placement search.

Reads [{"sessions": [{"kind": K, "long": b}], "specs": [{"day": "first"|"last"|null, "kind": K}],
"days": [d...], "longDay": d}, ...] on stdin and prints, for each week, the weekdays of the
cheapest assignment of the sessions to the days in session order: every ordered choice of distinct
days (itertools.permutations of the days in their order, scored together with numpy), scored by
the plan layout's rules, the first of equal scores kept (numpy's argmin takes the first minimum).
"""
import itertools
import json
import sys

import numpy as np

HARD = {"sweet-spot", "threshold", "vo2", "anaerobic", "sprint", "climbing", "mixed", "test"}


def place(week):
    sessions, specs, days, long_day = week["sessions"], week["specs"], week["days"], week["longDay"]
    count, n = len(sessions), len(days)
    perms = np.array(list(itertools.permutations(days, count)), dtype=np.int64).reshape(-1, count)
    total = np.zeros(len(perms), dtype=np.int64)
    position = {b: j for j, b in enumerate(days)}
    pos = np.vectorize(position.get)(perms) if count else perms
    heavy = [s["kind"] in HARD or s["long"] for s in sessions]
    for i, s in enumerate(sessions):
        b = perms[:, i]
        if s["long"] and long_day in days:
            total += 60 * (b != long_day)
        day = specs[i]["day"]
        if day == "last":
            total += 15 * (n - 1 - pos[:, i])
        elif day == "first" or specs[i]["kind"] == "test":
            total += 15 * pos[:, i]
        wi = 6 if heavy[i] else 3 if s["kind"] == "tempo" else 0
        for m, t in enumerate(sessions):
            if m == i:
                continue
            follows = perms[:, m] == (b % 7 + 1)
            wm = 2 if heavy[m] else 1 if t["kind"] == "tempo" else 0
            extra = wi * wm
            if t["kind"] == "recovery" and heavy[i]:
                extra -= 2
            elif t["kind"] == "test" and s["kind"] in HARD:
                extra += 10
            total += extra * follows
    return [int(x) for x in perms[int(np.argmin(total))]]


json.dump([place(w) for w in json.load(sys.stdin)], sys.stdout)
