#!/usr/bin/python3
"""Calendar dates worked out with python's own calendar and datetime modules, independently of the
C++ code.

  calendar_dates.py saturdays   prints "YYYY-MM <seconds>" for every month of 2000 to 2100: 18:00
                                UTC on the month's last Saturday, in seconds since 1970.
  calendar_dates.py dates       reads one date text a line on stdin and prints a line for each:
                                the seconds since 1970 of datetime.fromisoformat's reading, "naive"
                                for a reading without a time zone, or "refused".
"""
import calendar
import sys
from datetime import datetime, timezone


def saturdays():
    for year in range(2000, 2101):
        for month in range(1, 13):
            last = max(week[calendar.SATURDAY] for week in calendar.monthcalendar(year, month))
            moment = datetime(year, month, last, 18, 0, 0, tzinfo=timezone.utc)
            print("%04d-%02d %d" % (year, month, int(moment.timestamp())))


def dates():
    for line in sys.stdin.read().split("\n")[:-1]:
        try:
            moment = datetime.fromisoformat(line)
        except ValueError:
            print("refused")
            continue
        print("naive" if moment.tzinfo is None else "%d" % int(moment.timestamp()))


{"saturdays": saturdays, "dates": dates}[sys.argv[1]]()
