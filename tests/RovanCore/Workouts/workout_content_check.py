#!/usr/bin/env python3
"""Checks the built-in workout files (the folder given, Content/Workouts) without the program's
reader: each file is read with python's json (duplicate keys refused), its sets are expanded here,
and the script checks the ids (unique, in the id pattern, the file named after its id), the names
and summaries (no "%": they pass through the data-text translation), the minutes of each workout
against its focus's plan range, that every training focus has a workout near both ends of its
range and one between, the default solo workout "ss-30", the ramp test, and that the files use
every feature of the reader between them. Prints one line per fault and exits 1, or prints how
many workouts it checked."""
import json
import os
import re
import sys

# The plan kinds' ranges in minutes, by the focus word of the workout file.
RANGES = {
    "recovery": (20, 60), "endurance": (45, 300), "tempo": (30, 120), "sweet-spot": (30, 120),
    "threshold": (30, 100), "vo2": (30, 90), "anaerobic": (30, 90), "sprint": (20, 75),
    "cadence": (30, 75), "climbing": (30, 150), "mixed": (30, 120),
}
ID = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
faults = []


def fault(name, text):
    faults.append(f"{name}: {text}")


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key")
    return dict(pairs)


def seconds(value):
    if isinstance(value, bool):
        raise ValueError("a time can't be true or false")
    if isinstance(value, (int, float)):
        return float(value)
    pieces = [int(p.strip()) for p in value.split(":")]
    if len(pieces) not in (2, 3) or any(p < 0 for p in pieces) or any(p >= 60 for p in pieces[1:]):
        raise ValueError(f"bad time {value!r}")
    total = 0
    for p in pieces:
        total = total * 60 + p
    return float(total)


def expand(elements):
    """The steps as ridden: every set repeated, its "between" steps between the repetitions."""
    out = []
    for element in elements:
        if element["type"] != "set":
            out.append(element)
            continue
        repeat = element.get("repeat", 1)
        for r in range(repeat):
            out.extend(element["steps"])
            if r + 1 < repeat:
                out.extend(element.get("between", []))
    return out


def minutes(total):
    return int(total / 60 + 0.5)  # halves away from zero; totals are positive


def near(m, end, other):
    band = max(0.1 * end, 5)
    low, high = sorted((end, other))
    return low <= m <= high and abs(m - end) <= band


def features(workouts):
    """Between them the files use every feature of the reader, so that reading them exercises it."""
    elements = [e for w in workouts.values() for e in w["doc"]["steps"]]
    sets = [e for e in elements if e["type"] == "set"]
    templates = [s for e in sets for s in e["steps"] + e.get("between", [])]
    steps = [s for w in workouts.values() for s in w["steps"]]
    calls = [c for s in steps for key in ("calls", "firstCalls", "lastCalls") for c in s.get(key, [])]
    texts = " ".join(c["text"] + c.get("detail", "") for c in calls)
    used = {
        "a set with repeat and between": any(e.get("repeat", 1) > 1 and e.get("between") for e in sets),
        "firstCalls in a set": any("firstCalls" in s for s in templates),
        "lastCalls in a set": any("lastCalls" in s for s in templates),
        "{rep} and {reps}": "{rep}" in texts and "{reps}" in texts,
        "calls": any("calls" in s for s in steps),
        "a call before a step": any("before" in c for c in calls),
        "a call's own style": any("style" in c for c in calls),
        "a spoken call": any("say" in c for c in calls),
        "a finish call": any("finish" in w["doc"] for w in workouts.values()),
        "a heart-zone step": any("heartZone" in s for s in steps),
        "a free sprint": any(s.get("free") and s.get("cue") == "sprint" for s in steps),
        "a note": any("note" in w["doc"] for w in workouts.values()),
        "an order": any("order" in w["doc"] for w in workouts.values()),
        "a ramp target": any("from" in s for s in steps),
    }
    for cue in ("sprint", "climb", "spin"):
        used[f"the cue {cue}"] = any(s.get("cue") == cue for s in steps)
    for name, ok in used.items():
        if not ok:
            fault("the files", f"none uses {name}")
    for wid, w in workouts.items():
        if w["focus"] == "cadence" and not any("cadence" in s for s in w["steps"] if s["type"] == "work"):
            fault(wid, "a cadence workout without cadence targets")


def main(folder):
    files = sorted(f for f in os.listdir(folder) if f.lower().endswith(".json"))
    workouts = {}
    for name in files:
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                doc = json.load(f, object_pairs_hook=no_duplicates)
        except ValueError as error:
            fault(name, f"not JSON: {error}")
            continue
        if doc.get("format") != "rovan-workout" or doc.get("version") != 1:
            fault(name, "not a version 1 workout file")
        wid = doc.get("id", "")
        if not ID.match(wid) or len(wid) > 60:
            fault(name, f"id {wid!r} breaks the pattern")
        if name != wid + ".json":
            fault(name, f"not named after its id {wid!r}")
        if wid in workouts:
            fault(name, f"id {wid!r} used twice")
        for key in ("name", "summary"):
            text = doc.get(key, "")
            if not text.strip() or "%" in text:
                fault(name, f"{key} {text!r} is empty or holds %")
        if len(doc["name"]) > 60:
            fault(name, "name over 60 characters")
        steps = expand(doc["steps"])
        total = sum(seconds(step["duration"]) for step in steps)
        workouts[wid] = {"focus": "test" if doc.get("test") == "ramp" else doc.get("focus"),
                         "minutes": minutes(total), "steps": steps, "doc": doc}

    for wid, w in workouts.items():
        if w["focus"] == "test":
            continue
        if w["focus"] not in RANGES:
            fault(wid, f"focus {w['focus']!r} is no training focus")
            continue
        low, high = RANGES[w["focus"]]
        if not low <= w["minutes"] <= high:
            fault(wid, f"{w['minutes']} minutes is outside {low}-{high}")

    for focus, (low, high) in RANGES.items():
        lengths = [w["minutes"] for w in workouts.values() if w["focus"] == focus]
        if not any(near(m, low, high) for m in lengths):
            fault(focus, f"no workout near {low} minutes: {lengths}")
        if not any(near(m, high, low) for m in lengths):
            fault(focus, f"no workout near {high} minutes: {lengths}")
        if not any(low < m < high and not near(m, low, high) and not near(m, high, low) for m in lengths):
            fault(focus, f"no workout between the ends: {lengths}")

    ss = workouts.get("ss-30")
    if not ss or ss["focus"] != "sweet-spot" or ss["minutes"] != 30:
        fault("ss-30", "the default solo workout must be sweet spot of 30 minutes")

    ramp = workouts.get("ramp-test")
    if not ramp or ramp["doc"].get("test") != "ramp":
        fault("ramp-test", "missing, or not the ramp test")
    else:
        steps = ramp["steps"]
        targets = [s["power"] for s in steps if s["type"] == "ramp"]
        if steps[0]["type"] != "warmup" or steps[-1]["type"] != "cooldown":
            fault("ramp-test", "needs a warm-up first and a cool-down last")
        if any(seconds(s["duration"]) != 60 for s in steps if s["type"] == "ramp"):
            fault("ramp-test", "ramp steps last a minute")
        if targets != [50 + 6 * k for k in range(len(targets))] or len(targets) < 20:
            fault("ramp-test", f"ramp steps must rise 6 a minute from 50 for 20 minutes: {targets}")
    if sum(1 for w in workouts.values() if w["focus"] == "test") != 1:
        fault("ramp-test", "exactly one ramp test ships")

    features(workouts)
    for line in faults:
        print(line)
    if faults:
        return 1
    print(f"checked {len(workouts)} workouts")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
