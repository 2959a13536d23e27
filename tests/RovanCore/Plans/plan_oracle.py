"""Independent answers for the plan tests, read as one JSON value on stdin.

{"task": "days", "zone": Z, "dates": ["2026-03-29", ...]}: each civil day's [start, end) in
seconds since 1970 from zoneinfo.
{"task": "keys", "text": T}: T read by python's json, with the top-level keys in order, every
change's keys and the record itself back.
"""
import datetime
import json
import sys
import zoneinfo


def day_bounds(zone, text):
    tz = zoneinfo.ZoneInfo(zone)
    d = datetime.date.fromisoformat(text)
    start = datetime.datetime(d.year, d.month, d.day, tzinfo=tz)
    following = d + datetime.timedelta(days=1)
    end = datetime.datetime(following.year, following.month, following.day, tzinfo=tz)
    return [start.timestamp(), end.timestamp()]


def main():
    request = json.load(sys.stdin)
    if request["task"] == "days":
        out = [day_bounds(request["zone"], text) for text in request["dates"]]
    else:
        record = json.loads(request["text"])
        out = {"keys": list(record.keys()),
               "changeKeys": [list(c.keys()) for c in record["changes"]],
               "record": record}
    json.dump(out, sys.stdout)


main()
