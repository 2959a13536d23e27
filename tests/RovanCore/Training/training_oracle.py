# The training calculations worked out again independently: a plain loop over civil days with
# zoneinfo's day starts, and a ride's figures from numpy's window sums. Reads one JSON object on stdin
# and writes one on stdout.
import json
import sys
from datetime import datetime
from zoneinfo import ZoneInfo

import numpy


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


def ride(request):
    watts = numpy.array(request["watts"], dtype=float)
    ftp = request["ftp"]
    n = len(watts)
    if n == 0:
        np_ = 0.0
    elif n < 30:
        np_ = float(watts.mean())
    else:
        sums = numpy.convolve(watts, numpy.ones(30), "valid")
        means = sums / 30
        # From the second window on, a window whose sum is at or below 0 counts as 0.
        means[1:][sums[1:] <= 0] = 0
        np_ = float(numpy.mean(means ** 4) ** 0.25)
    intensity = np_ / ftp if ftp > 0 else 0.0
    tss = n * np_ * intensity / (ftp * 3600) * 100 if ftp > 0 else 0.0
    bests = {}
    for d in request["durations"]:
        if 0 < d <= n:
            best = numpy.convolve(watts, numpy.ones(d), "valid").max() / d
            bests[str(d)] = max(float(best), 0.0)
    return {"np": np_, "intensity": intensity, "tss": tss, "bests": bests}


request = json.load(sys.stdin)
json.dump({"load": [load(case) for case in request.get("load", [])],
           "rides": [ride(case) for case in request.get("rides", [])]}, sys.stdout)
