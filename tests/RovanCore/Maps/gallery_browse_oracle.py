#!/usr/bin/python3
# The gallery's search fold and the report mail's link, read independently of the C++ code.
# stdin: {"fold": [texts], "mail": [{"address", "subject", "body"}]}.
# stdout: {"fold": [folded texts], "mail": [{"url", "query"}]}, where "url" is the link built with
# urllib's own quoting and "query" the members that urllib reads back out of the C++ link given as
# "link" (absent when no link was given).
import json
import re
import sys
import unicodedata
import urllib.parse


def fold(text):
    decomposed = unicodedata.normalize("NFD", text)
    kept = "".join(c for c in decomposed if unicodedata.category(c) != "Mn")
    return " ".join(re.findall(r"[^\W_]+", kept.casefold().lower()))


def mail(case):
    url = ("mailto:" + case["address"] + "?subject=" + urllib.parse.quote(case["subject"], safe="")
           + "&body=" + urllib.parse.quote(case["body"], safe=""))
    out = {"url": url}
    if "link" in case:
        query = urllib.parse.urlsplit(case["link"]).query
        out["query"] = [[k, v] for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True)]
    return out


given = json.load(sys.stdin)
json.dump({"fold": [fold(t) for t in given.get("fold", [])],
           "mail": [mail(c) for c in given.get("mail", [])]}, sys.stdout, ensure_ascii=False)
