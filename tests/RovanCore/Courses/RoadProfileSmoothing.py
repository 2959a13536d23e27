"""Reference heights of a road profile, from numpy: the runs integrated sample by sample (each
height summed afresh from the start of the borrowed road), then two passes of a centred mean over
13 samples (fewer at the ends), each mean taken directly over its window.

stdin: a JSON list of cases {"runs": [[length, grade], ...], "loop": bool, "before": [...] | null,
"after": [...] | null}; stdout: a JSON list of the heights of each case."""
import json
import math
import sys

import numpy as np

STEP, REACH = 5.0, 80.0


def head(runs, d):
    out, taken = [], 0.0
    for length, grade in runs:
        if taken >= d:
            break
        take = min(length, d - taken)
        out.append((take, grade))
        taken += take
    if taken < d:
        out.append((d - taken, out[-1][1] if out else 0.0))
    return out


def tail(runs, d):
    return [(l, g) for l, g in reversed(head(list(reversed(runs)), d))]


def heights(runs, loop, before, after):
    length = sum(l for l, _ in runs)
    if loop:
        pre, post = tail(runs, REACH), head(runs, REACH)
    else:
        pre = tail(before, REACH) if before is not None else [(REACH, runs[0][1] if runs else 0.0)]
        post = head(after, REACH) if after is not None else [(REACH, runs[-1][1] if runs else 0.0)]
    road = pre + runs + post
    lead = sum(l for l, _ in pre)
    ends = np.cumsum([l for l, _ in road])
    f = max(0, math.ceil(length / STEP))
    n = f + 33
    raw = np.empty(n)
    for i in range(n):
        x = (i - 16) * STEP + lead
        j = int(np.searchsorted(ends[:-1], x, side="right"))
        start = ends[j - 1] if j > 0 else 0.0
        below = sum(l * g / 100 for l, g in road[:j])
        raw[i] = below + (x - start) * road[j][1] / 100
    smooth = raw
    for _ in range(2):
        smooth = np.array([smooth[max(0, i - 6): min(n, i + 7)].mean() for i in range(n)])
    kept = smooth[12: f + 21]
    return list(kept - kept[4])


cases = json.load(sys.stdin)
json.dump([heights([tuple(r) for r in c["runs"]], c["loop"],
                   None if c["before"] is None else [tuple(r) for r in c["before"]],
                   None if c["after"] is None else [tuple(r) for r in c["after"]]) for c in cases],
          sys.stdout)
