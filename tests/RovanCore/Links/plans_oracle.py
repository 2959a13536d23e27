# Independent readings of the plan service's requests, for TrainingPeaksTests.cpp. Reads one JSON
# object on stdin and writes one JSON value on stdout:
#   {"dumps": [objects]}                 -> [json.dumps(o, sort_keys=True, separators=(",", ":"),
#                                             ensure_ascii=False)]
#   {"base64": [texts]}                  -> [hex of base64.b64decode(text, validate=True)]
#   {"status": {"base": b, "locations": [texts]}}
#                                        -> [the absolute address, or null when it is refused]
import base64
import json
import sys
import urllib.parse

ask = json.load(sys.stdin)


def status(base, location):
    location = location.strip()
    if not location:
        return None
    joined = urllib.parse.urljoin(base, location)
    parts = urllib.parse.urlsplit(joined)
    try:
        port = parts.port
    except ValueError:
        return None
    host = urllib.parse.urlsplit(base).hostname
    path = parts.path
    decoded = urllib.parse.unquote(path)
    if parts.scheme != "https" or parts.hostname is None or parts.hostname != host.lower():
        return None
    # The port the address reaches must be the API's own (443 when none is named).
    if parts.username is not None or "@" in parts.netloc:
        return None
    if (port or 443) != (urllib.parse.urlsplit(base).port or 443):
        return None
    if not path.startswith("/v3/status/") or ".." in path or ".." in decoded:
        return None
    if "%2e" in path.lower() or "%5c" in path.lower() or "\\" in decoded:
        return None
    return joined


if "dumps" in ask:
    out = [json.dumps(o, sort_keys=True, separators=(",", ":"), ensure_ascii=False) for o in ask["dumps"]]
elif "base64" in ask:
    out = [base64.b64decode(text, validate=True).hex() for text in ask["base64"]]
else:
    out = [status(ask["status"]["base"], location) for location in ask["status"]["locations"]]
json.dump(out, sys.stdout, ensure_ascii=False)
