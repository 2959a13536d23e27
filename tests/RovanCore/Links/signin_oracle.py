# Independent readings of the plan service's sign-in records, for TrainingPeaksSignInTests.cpp.
# Reads one JSON object on stdin and writes one JSON value on stdout:
#   {"dumps": [objects]}  -> [json.dumps(o, sort_keys=True, separators=(",", ":"))]
#   {"loads": [texts]}    -> [{key: [python type name, str(value)]} of json.loads(text)]
import json
import sys

ask = json.load(sys.stdin)
out = {}
if "dumps" in ask:
    out["dumps"] = [json.dumps(o, sort_keys=True, separators=(",", ":")) for o in ask["dumps"]]
if "loads" in ask:
    out["loads"] = [{k: [type(v).__name__, str(v)] for k, v in json.loads(t).items()} for t in ask["loads"]]
json.dump(out, sys.stdout)
