# The training calculations worked out again independently: a plain loop over civil days with
# zoneinfo's day starts, and a ride's figures from numpy's window sums. Reads one JSON object on stdin
# and writes one on stdout.
import json
import sys
from datetime import datetime, timedelta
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


def fitness(request):
    zone = ZoneInfo(request["zone"])
    now = request["now"]
    today = civil_day(now, zone)
    start = lambda day: datetime(day.year, day.month, day.day, tzinfo=zone).timestamp()
    totals = {}
    for date, tss, *_ in request["rides"]:
        if date <= now:
            day = civil_day(date, zone)
            totals[day] = totals.get(day, 0.0) + tss
    series = {}
    day, fit, fat = min(totals), 0.0, 0.0
    while day <= today:
        t = totals.get(day, 0.0)
        fit += (t - fit) / 42
        fat += (t - fat) / 7
        series[day] = (t, fit, fat)
        day += timedelta(days=1)
    first = min(series)

    def figures(day):
        if day < first:
            return (0.0, 0.0, 0.0)
        if day <= today:
            return series[day]
        t, fit, fat = series[today]
        for _ in range((day - today).days):
            fit -= fit / 42
            fat -= fat / 7
        return (0.0, fit, fat)

    mornings = [list(figures(civil_day(x, zone) - timedelta(days=1))[1:]) for x in request["mornings"]]
    weeks = []
    monday = today - timedelta(days=today.weekday())
    for i in range(request["weeks"]):
        first_day = monday - timedelta(days=7 * i)
        begin, end = start(first_day), start(first_day + timedelta(days=7))
        counted = [r for r in request["rides"] if begin <= r[0] < end and r[0] <= now]
        current = begin <= now < end
        last = today if current else first_day + timedelta(days=6)
        _, fit_after, fat_after = figures(last)
        weeks.append({"start": begin, "end": end, "rides": len(counted), "races": sum(1 for r in counted if r[3]),
                      "minutes": sum(r[2] for r in counted), "tss": sum(r[1] for r in counted),
                      "distance": sum(r[4] for r in counted),
                      "daysRidden": len({civil_day(r[0], zone) for r in counted}),
                      "fitnessBefore": figures(first_day - timedelta(days=1))[1], "fitnessAfter": fit_after,
                      "fatigueAfter": fat_after, "isCurrent": current})
    return {"series": [[start(day), *series[day]] for day in sorted(series)], "mornings": mornings, "weeks": weeks}


request = json.load(sys.stdin)
json.dump({"load": [load(case) for case in request.get("load", [])],
           "rides": [ride(case) for case in request.get("rides", [])],
           "fitness": [fitness(case) for case in request.get("fitness", [])]}, sys.stdout)
