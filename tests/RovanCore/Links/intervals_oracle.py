# Independent readings of the interval service's requests, for IntervalsICUTests.cpp. Reads one JSON
# object on stdin and writes one JSON value on stdout:
#   {"quote": [texts]}                     -> [urllib.parse.quote(text, safe="-._~")]
#   {"basic": [keys]}                      -> ["Basic " + base64 of "API_KEY:" + key]
#   {"multipart": {"type": t, "body": hex}} -> {"parts": n, "name": ..., "filename": ..., "data": hex}
import base64
import email
import email.policy
import json
import sys
import urllib.parse

ask = json.load(sys.stdin)
if "quote" in ask:
    out = [urllib.parse.quote(text, safe="-._~") for text in ask["quote"]]
elif "basic" in ask:
    out = ["Basic " + base64.b64encode(("API_KEY:" + key).encode()).decode() for key in ask["basic"]]
else:
    form = ask["multipart"]
    head = ("Content-Type: " + form["type"] + "\r\nMIME-Version: 1.0\r\n\r\n").encode()
    message = email.message_from_bytes(head + bytes.fromhex(form["body"]), policy=email.policy.HTTP)
    parts = list(message.iter_parts())
    part = parts[0]
    out = {
        "parts": len(parts),
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "data": part.get_payload(decode=True).hex(),
    }
json.dump(out, sys.stdout, ensure_ascii=False)
