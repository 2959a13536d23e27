"""The civil date of instants in named time zones, by python's zoneinfo: one "ZONE SECONDS" a line
on stdin (seconds since 1970 UTC), one "YEAR-MONTH-DAY" a line out, without leading zeros."""
import datetime
import sys
import zoneinfo

for line in sys.stdin:
    zone, seconds = line.split()
    moment = datetime.datetime.fromtimestamp(int(seconds), zoneinfo.ZoneInfo(zone))
    print(f"{moment.year}-{moment.month}-{moment.day}")
