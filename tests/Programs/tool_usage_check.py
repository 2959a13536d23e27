#!/usr/bin/env python3
"""The checkout's tools asked for their usage, or given what they cannot take: each prints its usage
(on standard output when asked, with status 0; on standard error otherwise, with status 2) and
starts nothing: no build tree is made, no traceback is printed.

With --scale-run (as root, under the machine's network-namespace lock), tools/rovan-scale-run with
a server that ends before printing its ports: one line naming the size and the status, exit 1."""
import os, subprocess, sys, tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
failures = []


def check(argv, status, stream, text, cwd=root):
    run = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, timeout=60)
    out = run.stdout if stream == "stdout" else run.stderr
    what = " ".join(os.path.relpath(a, root) if a.startswith(root) else a for a in argv)
    if run.returncode != status:
        failures.append("%s: status %d, not %d\n%s%s" % (what, run.returncode, status, run.stdout, run.stderr))
    elif text not in out:
        failures.append("%s: %r not on its %s:\n%s" % (what, text, stream, out))
    elif "Traceback" in run.stdout + run.stderr:
        failures.append("%s: a traceback:\n%s" % (what, run.stderr))


def tool(name):
    return os.path.join(root, "tools", name)


def main():
    if "--scale-run" in sys.argv[1:]:
        if os.geteuid() != 0:
            print("rovan-scale-run makes network namespaces, which needs root: skipped")
            return 77
        with tempfile.TemporaryDirectory() as folder:
            check([sys.executable, tool("rovan-scale-run"), "--server", "/bin/false", "--peer", "/bin/true",
                   "--sizes", "1", "--minutes", "1"], 1, "stdout",
                  "scale-run: the server for 1 riders ended (status 1) before printing its relay and watcher ports",
                  cwd=folder)
    else:
        before = set(os.listdir(root))
        check([tool("check-calendar-builds"), "--help"], 0, "stdout", "tools/check-calendar-builds [AT...]: builds")
        check([tool("check-calendar-builds"), "tomorrow"], 2, "stderr", "'tomorrow' isn't an instant")
        check([tool("check-racesim-builds"), "--help"], 0, "stdout", "tools/check-racesim-builds: builds")
        check([tool("check-racesim-builds"), "--fast"], 2, "stderr", "it takes no arguments: '--fast'")
        check([tool("check-modules"), "--help"], 0, "stdout", "tools/check-modules [--pairs | --cycles")
        check([tool("check-modules"), "--pair"], 2, "stderr", "it takes one of --pairs, --cycles")
        check([sys.executable, tool("check-unity")], 2, "stderr", "tools/check-unity PLAIN UNITY: compares")
        check([sys.executable, tool("check-unity"), "--help"], 0, "stdout", "tools/check-unity PLAIN UNITY")
        made = sorted(set(os.listdir(root)) - before)
        if made:
            failures.append("the usage made %s in the checkout" % ", ".join(made))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
