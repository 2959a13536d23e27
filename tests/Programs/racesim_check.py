#!/usr/bin/env python3
"""racesim_check.py RACESIM: runs rovan-racesim twice on the same small race with its trace, once
under the C locale and once under de_DE.UTF-8 (a decimal-comma locale) when it is installed, and
fails unless both runs print the same bytes and the output ends in the summary's groups line and
person lines."""
import os
import subprocess
import sys

ARGS = ["--seed", "977", "--km", "5", "--bots", "8", "--mode", "points", "--category", "B",
        "--person", "Ann:3.8", "--person", "Zoë:2.9:81:350", "--dt", "0.25", "--trace"]


def run(program, locale):
    env = dict(os.environ)
    for name in ("LANG", "LANGUAGE", "ROVAN_SIM_DETAIL"):
        env.pop(name, None)
    env["LC_ALL"] = locale
    return subprocess.run([program] + ARGS, env=env, check=True, stdout=subprocess.PIPE).stdout


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    wanted = name.lower().replace("-", "")
    return any(item.lower().replace("-", "") == wanted for item in listed)


def main():
    program = sys.argv[1]
    first = run(program, "C")
    second = run(program, "de_DE.UTF-8" if has_locale("de_DE.UTF-8") else "C")
    if first != second:
        sys.exit("two runs of the same race printed different bytes")
    lines = first.decode("utf-8").split("\n")
    if lines[-1] != "":
        sys.exit("the output doesn't end in a newline")
    tail = lines[-4:-1]
    if not tail[0].startswith("  groups at the finish: "):
        sys.exit("no groups line where expected: %r" % tail[0])
    if tail[1:] != [l for l in tail[1:] if " rode alone for " in l] or not tail[1].startswith("  Ann "):
        sys.exit("the people's lines are not last, by name: %r" % tail[1:])
    if not any(" min, " in l for l in lines):
        sys.exit("no minute line in the trace")
    print("%d lines, the same bytes twice" % len(lines))


if __name__ == "__main__":
    main()
