#!/usr/bin/env python3
"""calendar_check.py CALENDAR MAPS GOLDEN AT: runs rovan-calendar on MAPS at AT under the C locale and
under de_DE.UTF-8 (a decimal-comma locale), and fails unless both outputs are the same bytes as the
GOLDEN file, hold the 11 slots around AT in order, and every line's race64 is the first eight bytes of
SHA-256 of its identity text (big-endian) and its fingerprint the one inside that text."""
import hashlib
import os
import subprocess
import sys


def run(calendar, maps, at, locale):
    env = dict(os.environ)
    env.pop("LANG", None)
    env.pop("LANGUAGE", None)
    env["LC_ALL"] = locale
    return subprocess.run([calendar, "--maps", maps, "--at", at], env=env, check=True,
                          stdout=subprocess.PIPE).stdout


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    wanted = name.lower().replace("-", "")
    return any(item.lower().replace("-", "") == wanted for item in listed)


def check_lines(out, at):
    lines = out.decode("utf-8").split("\n")
    if lines[-1] != "":
        sys.exit("the output doesn't end in a newline")
    lines = lines[:-1]
    if len(lines) != 11:
        sys.exit("expected 11 lines, got %d" % len(lines))
    middle = int(float(at)) // 1800
    for n, line in enumerate(lines):
        fields = line.split("\t", 3)
        if len(fields) != 4:
            sys.exit("line %d has %d fields: %r" % (n + 1, len(fields), line))
        slot, race64, fingerprint, identity = fields
        if int(slot) != middle - 5 + n:
            sys.exit("line %d: slot %s, expected %d" % (n + 1, slot, middle - 5 + n))
        digest = hashlib.sha256(identity.encode("utf-8")).digest()
        if int(race64) != int.from_bytes(digest[:8], "big"):
            sys.exit("line %d: race64 %s isn't SHA-256 of %r" % (n + 1, race64, identity))
        parts = identity.split("|")
        if parts[:3] != ["rovan-race", "rovan-main-2", "3"] or parts[4] != fingerprint:
            sys.exit("line %d: fingerprint %s doesn't match the identity %r" % (n + 1, fingerprint, identity))


def main():
    calendar, maps, golden, at = sys.argv[1:5]
    plain = run(calendar, maps, at, "C")
    check_lines(plain, at)
    with open(golden, "rb") as f:
        if plain != f.read():
            sys.exit("the output differs from %s" % golden)
    if not has_locale("de_DE.UTF-8"):
        sys.exit("the de_DE.UTF-8 locale is missing (tools/setup generates it)")
    if run(calendar, maps, at, "de_DE.UTF-8") != plain:
        sys.exit("the output under de_DE.UTF-8 differs from the C locale's")
    print("11 slots, every race64 recomputed, same bytes under C and de_DE.UTF-8")


if __name__ == "__main__":
    main()
