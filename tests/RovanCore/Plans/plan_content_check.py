#!/usr/bin/env python3
"""Checks the built-in plan files (the first folder given, Content/Plans) without the program's
reader, against the built-in workouts (the second folder, Content/Workouts): each file is read with
python's json (duplicate keys refused) and checked for its keys, kinds and limits, the id (in the id
pattern, the file named after it, unique), a unique "order" on every plan, pinned workouts that
exist among the built-in workouts, and the two whole-plan rules (an easier week in every four;
tests in week 1 or 2, then every 4 to 6 weeks). Prints one line per fault and exits 1, or prints
how many plans it checked."""
import json
import os
import re
import sys

ID = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
GOALS = {"ftp", "base", "climbing", "sportive", "comeback", "race", "maintain"}
KINDS = {"recovery", "endurance", "tempo", "sweet-spot", "threshold", "vo2", "anaerobic", "sprint",
         "cadence", "climbing", "mixed", "test"}
KEYS = {
    "plan": {"format", "version", "id", "name", "summary", "note", "goal", "order", "hours", "days",
             "repeat", "weeks"},
    "week": {"phase", "load", "note", "sessions"},
    "session": {"kind", "share", "long", "minutes", "workout", "race", "day", "note"},
}
faults = []


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key")
    return dict(pairs)


def number(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool)


def pair(x, low, high, whole):
    return (isinstance(x, list) and len(x) == 2 and all(number(v) for v in x) and x[0] <= x[1]
            and all(low <= v <= high and (not whole or v == int(v)) for v in x))


def check_plan(name, plan, workouts):
    def fault(text):
        faults.append(f"{name}: {text}")

    for where, obj in [("plan", plan)] + [(f"week {i + 1}", w) for i, w in enumerate(plan.get("weeks", []))]:
        kind = "plan" if where == "plan" else "week"
        unknown = set(obj) - KEYS[kind]
        if unknown:
            fault(f"{where}: unknown keys {sorted(unknown)}")
    if plan.get("format") != "rovan-plan" or plan.get("version") != 1:
        fault("format or version")
    if not ID.match(plan.get("id", "")) or len(plan["id"]) > 60 or name != plan["id"] + ".json":
        fault("id")
    if not (0 < len(plan.get("name", "").strip()) <= 40) or plan["name"] != plan["name"].strip():
        fault("name")
    if len(plan.get("summary", "")) > 120 or len(plan.get("note", "")) > 600:
        fault("summary or note too long")
    if plan.get("goal") not in GOALS:
        fault("goal")
    if not isinstance(plan.get("order"), int) or isinstance(plan.get("order"), bool):
        fault("no whole-number order")
    if "hours" in plan and not pair(plan["hours"], 1, 30, False):
        fault("hours")
    if "days" in plan and not pair(plan["days"], 1, 7, True):
        fault("days")
    repeats = plan.get("repeat", False)
    if not isinstance(repeats, bool):
        fault("repeat")
    weeks = plan.get("weeks", [])
    if not 1 <= len(weeks) <= 24:
        fault("weeks")
    for n, week in enumerate(weeks, 1):
        if not (0 < len(week.get("phase", "").strip()) <= 24):
            fault(f"week {n}: phase")
        if not (number(week.get("load")) and 0.3 <= week["load"] <= 1.5):
            fault(f"week {n}: load")
        if len(week.get("note", "")) > 300:
            fault(f"week {n}: note")
        sessions = week.get("sessions", [])
        if not 1 <= len(sessions) <= 7:
            fault(f"week {n}: sessions")
        if sum(1 for s in sessions if s.get("long")) > 1 or sum(1 for s in sessions if s.get("kind") == "test") > 1:
            fault(f"week {n}: two long rides or two tests")
        for m, s in enumerate(sessions, 1):
            at = f"week {n}, session {m}"
            if set(s) - KEYS["session"]:
                fault(f"{at}: unknown keys {sorted(set(s) - KEYS['session'])}")
            if s.get("kind") not in KINDS:
                fault(f"{at}: kind")
            if not (number(s.get("share", 1)) and 0.1 <= s.get("share", 1) <= 5):
                fault(f"{at}: share")
            if s.get("long", False) not in (True, False) or (s.get("long") and s["kind"] != "endurance"):
                fault(f"{at}: long")
            if "minutes" in s and not pair(s["minutes"], 15, 360, True):
                fault(f"{at}: minutes")
            if "workout" in s and s["workout"] not in workouts:
                fault(f"{at}: workout {s['workout']!r} isn't built in")
            if s.get("race", False) not in (True, False) or (s.get("race") and s["kind"] == "test"):
                fault(f"{at}: race")
            if s.get("day", "first") not in ("first", "last"):
                fault(f"{at}: day")
            if len(s.get("note", "")) > 200:
                fault(f"{at}: note")

    count = len(weeks)
    loads = [w.get("load", 0) for w in weeks]
    if count >= 4:
        for s in range(count if repeats else count - 3):
            four = [loads[(s + i) % count] for i in range(4)]
            if not any(x <= max(four) * 0.85 + 1e-9 for x in four):
                fault(f"weeks {s + 1} to {s + 4} are all hard")
    tests = [i for i, w in enumerate(weeks) if any(s.get("kind") == "test" for s in w.get("sessions", []))]
    if not tests:
        if count > 6 or repeats:
            fault("needs tests")
    else:
        if tests[0] > 1:
            fault("first test after week 2")
        if any(not 4 <= b - a <= 6 for a, b in zip(tests, tests[1:])):
            fault("tests not 4 to 6 weeks apart")
        if repeats and not 4 <= count - tests[-1] + tests[0] <= 6:
            fault("tests not 4 to 6 weeks apart going round")
        if not repeats and count - tests[-1] > 6:
            fault("last test too early")


def main():
    plans_folder, workouts_folder = sys.argv[1], sys.argv[2]
    workouts = set()
    for name in os.listdir(workouts_folder):
        if name.endswith(".json"):
            with open(os.path.join(workouts_folder, name), encoding="utf-8") as f:
                workouts.add(json.load(f)["id"])
    orders = {}
    checked = 0
    for name in sorted(os.listdir(plans_folder)):
        if not name.lower().endswith(".json"):
            continue
        with open(os.path.join(plans_folder, name), encoding="utf-8") as f:
            plan = json.load(f, object_pairs_hook=no_duplicates)
        check_plan(name, plan, workouts)
        order = plan.get("order")
        if order in orders:
            faults.append(f"{name}: order {order} is also {orders[order]}'s")
        orders[order] = name
        checked += 1
    if checked < 4:
        faults.append(f"only {checked} plans")
    for line in faults:
        print(line)
    if faults:
        sys.exit(1)
    print(f"{checked} plans checked")


main()
