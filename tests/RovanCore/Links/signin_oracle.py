# Independent readings of the plan service's sign-in records, for TrainingPeaksSignInTests.cpp.
# Reads one JSON object on stdin and writes one JSON value on stdout:
#   {"bodies": [[grant, hex]]} -> [[json.dumps(b, sort_keys=True, separators=(",", ":")),
#                                   the same with ensure_ascii=False]] of the helper's body for the
#                                 grant ("code" or "refresh") whose value is the UTF-8 of hex
#   {"loads": [texts]}         -> [{key: [python type name, str(value)]} of json.loads(text)]
import json
import sys

ask = json.load(sys.stdin)
out = {}
if "bodies" in ask:
    out["bodies"] = []
    for grant, hexed in ask["bodies"]:
        value = bytes.fromhex(hexed).decode("utf-8")
        body = {"action": grant, "code" if grant == "code" else "refresh_token": value}
        out["bodies"].append([json.dumps(body, sort_keys=True, separators=(",", ":")),
                              json.dumps(body, sort_keys=True, separators=(",", ":"), ensure_ascii=False)])
if "loads" in ask:
    out["loads"] = [{k: [type(v).__name__, str(v)] for k, v in json.loads(t).items()} for t in ask["loads"]]
json.dump(out, sys.stdout)
