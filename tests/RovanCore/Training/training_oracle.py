# The training calculations worked out again with python's own time-zone data: a plain loop over
# civil days, each day's start and a ride's day taken from zoneinfo. Reads one JSON object on stdin
# and writes one on stdout.
import json
import sys
from datetime import datetime
from zoneinfo import ZoneInfo


def civil_day(seconds, zone):
    return datetime.fromtimestamp(seconds, zone).date()


def load(request):
    zone = ZoneInfo(request["zone"])
    today = civil_day(request["now"], zone)
    totals = [0.0] * 120
    for date, tss in request["rides"]:
        index = (today - civil_day(date, zone)).days
        if 0 <= index < 120:
            totals[index] += tss
    fitness = fatigue = week = 0.0
    for index in range(119, -1, -1):
        t = totals[index]
        fatigue += (t - fatigue) / 7
        fitness += (t - fitness) / 42
        if index < 7:
            week += t
    return {"fitness": fitness, "fatigue": fatigue, "week": week}


request = json.load(sys.stdin)
json.dump({"load": [load(case) for case in request.get("load", [])]}, sys.stdout)
