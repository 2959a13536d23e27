#!/usr/bin/env python3
"""workout_check.py TOOL SOURCE [--write]: runs rovan-workout on the built-in ss-30.json and on the
Hill Sprints .zwo fixture under the C locale and under de_DE.UTF-8 (a decimal-comma locale), and
fails unless both outputs are the same bytes as their golden files (--write rewrites those); pipes
each --zwo export into `xmllint --noout -`; reads back the export of the largest workout a file can
hold (21,600 one-second steps with their calls, over 4 MiB); and checks that a missing file, an
unknown kind of file, a file without an extension, a file too large, a broken workout file and a bad
--ftp fail with a message on standard error and nothing on standard output."""
import os
import subprocess
import sys
import tempfile

CASES = [
    ("Content/Workouts/ss-30.json", "tests/Programs/workout-ss-30.golden"),
    ("tests/RovanCore/Workouts/imports/hill-sprints.zwo", "tests/Programs/workout-hill-sprints.golden"),
]


def run(tool, args, locale="C"):
    env = dict(os.environ)
    env.pop("LANG", None)
    env.pop("LANGUAGE", None)
    env["LC_ALL"] = locale
    return subprocess.run([tool] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    wanted = name.lower().replace("-", "")
    return any(item.lower().replace("-", "") == wanted for item in listed)


def expect_failure(tool, args, status, words):
    result = run(tool, args)
    message = result.stderr.decode("utf-8", "replace")
    if result.returncode != status or result.stdout or words not in message:
        sys.exit("%r: expected status %d and %r on standard error, got %d, %r and %d bytes of output"
                 % (args, status, words, result.returncode, message, len(result.stdout)))


def main():
    tool, source = sys.argv[1:3]
    write = "--write" in sys.argv[3:]
    if not has_locale("de_DE.UTF-8"):
        sys.exit("the de_DE.UTF-8 locale is missing (tools/setup generates it)")
    for workout, golden in CASES:
        path = os.path.join(source, workout)
        plain = run(tool, [path])
        if plain.returncode != 0 or plain.stderr:
            sys.exit("%s: status %d, %r" % (workout, plain.returncode, plain.stderr))
        golden_path = os.path.join(source, golden)
        if write:
            with open(golden_path, "wb") as f:
                f.write(plain.stdout)
        with open(golden_path, "rb") as f:
            if plain.stdout != f.read():
                sys.exit("the output for %s differs from %s" % (workout, golden))
        if run(tool, [path], "de_DE.UTF-8").stdout != plain.stdout:
            sys.exit("the output for %s under de_DE.UTF-8 differs from the C locale's" % workout)
        exported = run(tool, [path, "--zwo", "--ftp", "300"])
        if exported.returncode != 0 or not exported.stdout.startswith(b"<workout_file>\n"):
            sys.exit("%s --zwo: status %d" % (workout, exported.returncode))
        lint = subprocess.run(["xmllint", "--noout", "-"], input=exported.stdout, stderr=subprocess.PIPE)
        if lint.returncode != 0:
            sys.exit("xmllint refused the export of %s: %s" % (workout, lint.stderr.decode()))

    with tempfile.TemporaryDirectory() as folder:
        longest = os.path.join(folder, "longest.json")
        call = '{"at": 0, "text": "%s", "detail": "%s"}' % ("x" * 40, "y" * 60)
        step = '{"type": "work", "duration": 1, "power": 100, "calls": [%s]}' % call
        sets = ", ".join('{"type": "set", "repeat": 50, "steps": [%s]}' % step for _ in range(432))
        with open(longest, "w") as f:
            f.write('{"format": "rovan-workout", "version": 1, "id": "longest", "name": "Longest", '
                    '"steps": [%s]}' % sets)
        exported = run(tool, [longest, "--zwo"])
        if exported.returncode != 0 or len(exported.stdout) <= 4 * 1024 * 1024:
            sys.exit("longest.json --zwo: status %d, %d bytes" % (exported.returncode, len(exported.stdout)))
        if exported.stdout.count(b"<textevent ") != 21600:
            sys.exit("the export of longest.json left out coach lines")
        back = os.path.join(folder, "longest.zwo")
        with open(back, "wb") as f:
            f.write(exported.stdout)
        read = run(tool, [back])
        if read.returncode != 0 or read.stderr or b"\nminutes  360\n" not in read.stdout:
            sys.exit("the export of longest.json does not read back: status %d, %r"
                     % (read.returncode, read.stderr))

        broken = os.path.join(folder, "broken.json")
        with open(broken, "w") as f:
            f.write('{"format": "rovan-workout", "version": 1, "id": "x"')
        empty = os.path.join(folder, "empty.zwo")
        with open(empty, "w") as f:
            f.write("<workout_file><workout></workout></workout_file>")
        fit = os.path.join(folder, "ride.fit")
        with open(fit, "w") as f:
            f.write("x")
        expect_failure(tool, [os.path.join(folder, "missing.zwo")], 1, "No such file or directory")
        expect_failure(tool, [folder + "/"], 1, "not a regular file")
        expect_failure(tool, [fit], 1, "not .fit.")
        bare = os.path.join(folder, "ride")
        with open(bare, "w") as f:
            f.write("x")
        expect_failure(tool, [bare], 1, "not files without an extension.")
        large = os.path.join(folder, "large.zwo")
        with open(large, "w") as f:
            f.write(" " * (8 * 1024 * 1024 + 1))
        expect_failure(tool, [large], 1, "That file is too large for a workout: the limit is 8 MiB.")
        expect_failure(tool, [broken], 1, "Not valid JSON")
        expect_failure(tool, [empty], 1, "That file has no workout steps in it.")
        expect_failure(tool, [empty, "--ftp", "0"], 2, "--ftp '0'")
        expect_failure(tool, [], 2, "FILE is required")


if __name__ == "__main__":
    main()
