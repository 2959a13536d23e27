#!/usr/bin/env python3
"""Independent figures of stored workouts: reads a JSON list of workouts in their stored form on
stdin and prints, per workout, the step starts, the duration, the training stress, the intensity,
the numbering of the steps as the model defines it, and whether every object's keys came in field
order (python's json keeps the order of the text)."""
import json
import math
import sys

WORKOUT_KEYS = ["id", "name", "focus", "summary", "steps", "origin", "note", "finish"]
STEP_KEYS = ["role", "seconds", "from", "to", "cue", "cadence", "label", "free", "heartZone", "rep",
             "repCount", "set", "setCount", "work", "calls"]
CALL_KEYS = ["text", "detail", "style", "spoken"]


def in_order(obj, keys):
    listed = list(obj.keys())
    return all(k in keys for k in listed) and listed == sorted(listed, key=keys.index)


def tss(steps, duration):
    if not duration > 0:
        return 0.0
    total = 0.0
    for s in steps:
        if s["from"] == s["to"]:
            total += s["seconds"] * s["from"] ** 4
        else:
            for k in range(6):
                level = s["from"] + (k + 0.5) * (s["to"] - s["from"]) / 6
                total += s["seconds"] / 6 * level ** 4
    factor = (total / duration) ** 0.25
    return duration / 3600 * factor * factor * 100


def numbered(steps):
    steps = [dict(s) for s in steps]
    carried = [s["set"] for s in steps if "set" in s]
    m = max(carried) if carried else 0
    for s in steps:
        if s["role"] == "work" and "set" not in s:
            m += 1
            s["set"] = m
    order = []
    for s in steps:
        if s["role"] == "work" and s["set"] not in order:
            order.append(s["set"])
    counts = {}
    w = 0
    for s in steps:
        if s["role"] != "work":
            continue
        w += 1
        counts[s["set"]] = counts.get(s["set"], 0) + 1
        s["rep"] = counts[s["set"]]
        s["work"] = w
        s["setKey"] = s["set"]
        s["set"] = order.index(s["set"]) + 1
        s["setCount"] = len(order)
    out = []
    for s in steps:
        if s["role"] == "work":
            out.append([s["set"], len(order), s["rep"], counts[s["setKey"]], s["work"]])
        else:
            out.append(None)
    return out


def main():
    results = []
    for workout in json.load(sys.stdin):
        ordered = in_order(workout, WORKOUT_KEYS)
        for step in workout["steps"]:
            ordered = ordered and in_order(step, STEP_KEYS)
            for line in step.get("calls", []):
                ordered = ordered and list(line.keys()) == ["anchor", "call"]
                ordered = ordered and in_order(line["call"], CALL_KEYS)
        if "finish" in workout:
            ordered = ordered and in_order(workout["finish"], CALL_KEYS)
        starts, at = [], 0.0
        for s in workout["steps"]:
            starts.append(at)
            at += s["seconds"]
        t = tss(workout["steps"], at)
        intensity = math.sqrt(t / (at / 3600) / 100) if at > 0 else 0.0
        results.append({"starts": starts, "duration": at, "tss": t, "intensity": intensity,
                        "numbered": numbered(workout["steps"]), "ordered": ordered})
    json.dump(results, sys.stdout)


main()
