#!/usr/bin/env python3
"""check_modules_check.py CASE: tools/check-modules on a scratch copy of the checkout's libraries,
its docs/FOLDERS.md, its build scripts and the tool with its pair list. The copy as it is passes;
with one include of CASE written in as a file's second line, the tool fails naming that line and
nothing else.

Cases: the includes that once passed it (a path up from the file, a path up under the checkout, a
kept pair's folder in a file its list doesn't name, a library file using a test's header), the pair
list's own lines (one naming an include allows it; one naming an include nobody makes fails), and
--cycles against the folder graph's cycles worked out here by reachability."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
copied = ["RovanJSON", "VoverAvu", "RovanWire", "RovanCore", "Monitor", "cmake", "tests/Common"]
copied_files = ["CMakeLists.txt", "docs/FOLDERS.md", "tools/check-modules", "tools/check-modules-pairs.txt"]
pairs = "tools/check-modules-pairs.txt"

# CASE: (the file, the include written as its second line, what the failure says after "file:2: ").
includes = {
    "DotDotFromTheFile": ("RovanCore/Support/Format.cpp", '#include "../Bots/BotNames.hpp"',
                          'includes "../Bots/BotNames.hpp" (RovanCore/Bots/BotNames.hpp): '
                          "RovanCore/Support may not use RovanCore/Bots (docs/FOLDERS.md)"),
    "DotDotUnderTheRoot": ("RovanCore/Support/Format.cpp", '#include "RovanCore/Support/../Bots/BotNames.hpp"',
                           'includes "RovanCore/Support/../Bots/BotNames.hpp" (RovanCore/Bots/BotNames.hpp): '
                           "RovanCore/Support may not use RovanCore/Bots (docs/FOLDERS.md)"),
    # Maps and Rider are a kept pair while MapFile's cast uses the rider's types; either way this
    # include is none that a pair allows.
    "PairFolderOutsideItsFiles": ("RovanCore/Maps/MapFile.hpp", '#include "RovanCore/Rider/WorkoutRoute.hpp"',
                                  'includes "RovanCore/Rider/WorkoutRoute.hpp": RovanCore/Maps may '),
    "PairFileOutsideItsList": ("RovanCore/Courses/Course.cpp", '#include "RovanCore/Maps/MapGallery.hpp"',
                               'includes "RovanCore/Maps/MapGallery.hpp": RovanCore/Courses may use '
                               f"RovanCore/Maps only in the includes {pairs} names"),
    "LibraryUsesATestHeader": ("RovanCore/Support/Format.cpp", '#include "tests/Common/Subprocess.hpp"',
                               'includes "tests/Common/Subprocess.hpp": RovanCore may not use tests/, '
                               "which is no library's"),
    "IncludeOfNoFile": ("RovanCore/Courses/Course.cpp", '#include "Maps/MapGallery.hpp"',
                        'includes "Maps/MapGallery.hpp": no such file in the checkout or the generated headers'),
}
failures = []


def copy_tree(scratch):
    for folder in copied:
        shutil.copytree(os.path.join(root, folder), os.path.join(scratch, folder))
    for name in copied_files:
        os.makedirs(os.path.dirname(os.path.join(scratch, name)) or scratch, exist_ok=True)
        shutil.copy2(os.path.join(root, name), os.path.join(scratch, name))


def run(scratch, *args):
    return subprocess.run([sys.executable, os.path.join(scratch, "tools", "check-modules"), *args],
                          capture_output=True, text=True, timeout=120)


def write_second_line(scratch, name, line):
    path = os.path.join(scratch, name)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    lines.insert(1, line + "\n")
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(lines)


def expect_one_failure(what, result, start):
    lines = result.stderr.splitlines()
    if result.returncode != 1:
        failures.append(f"{what}: status {result.returncode}, not 1\n{result.stdout}{result.stderr}")
    elif len(lines) != 2 or not lines[0].startswith(start) or lines[1] != "check-modules: 1 wrong include(s)":
        failures.append(f"{what}: not the one failure {start!r}...:\n{result.stderr}")


def expect_pass(what, result):
    if result.returncode != 0 or result.stderr:
        failures.append(f"{what}: status {result.returncode}, not 0\n{result.stdout}{result.stderr}")


def folder_cycles(scratch):
    """RovanCore's folder cycles, from the copy's includes by their written names (its libraries
    name every include from the checkout's top) and reachability: the folders that reach each other."""
    include = re.compile(r'^\s*#\s*include\s*"(RovanCore/([A-Za-z]+)/[^"]+)"')
    arrows = {}
    for folder, _, names in os.walk(os.path.join(scratch, "RovanCore")):
        here = os.path.relpath(folder, scratch).split(os.sep)
        if len(here) < 2:
            continue
        for name in (n for n in names if n.endswith((".hpp", ".cpp"))):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for line in f:
                    m = include.match(line)
                    if m and m.group(2) != here[1]:
                        arrows.setdefault(here[1], set()).add(m.group(2))
                        arrows.setdefault(m.group(2), set())
    reach = {}
    for start in arrows:
        seen, todo = set(), [start]
        while todo:
            for nxt in arrows[todo.pop()]:
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        reach[start] = seen
    cycles = {tuple(sorted(["RovanCore/" + b for b in arrows if b == a or (b in reach[a] and a in reach[b])]))
              for a in arrows if a in reach[a]}
    return sorted((c for c in cycles if len(c) > 1), key=lambda c: (-len(c), c))


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in list(includes) + ["PairListAllowsItsLines", "Cycles"]:
        print(f"check_modules_check.py CASE: one of {', '.join(includes)}, PairListAllowsItsLines, Cycles",
              file=sys.stderr)
        return 2
    case = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        copy_tree(scratch)
        expect_pass("the copy as it is", run(scratch))
        if case in includes:
            name, line, says = includes[case]
            write_second_line(scratch, name, line)
            expect_one_failure(f"{name} with {line}", run(scratch), f"{name}:2: {says}")
        elif case == "PairListAllowsItsLines":
            # A line naming Course.cpp's include of the gallery allows it; with the include gone,
            # the line fails for the include nobody makes.
            listed = "RovanCore/Courses/Course.cpp -> RovanCore/Maps/MapGallery.hpp"
            with open(os.path.join(scratch, pairs), encoding="utf-8") as f:
                text = f.read()
            number = text[:text.index("\n# Courses -> Maps\n") + 1].count("\n") + 2
            text = text.replace("\n# Courses -> Maps\n", f"\n# Courses -> Maps\n{listed}\n")
            with open(os.path.join(scratch, pairs), "w", encoding="utf-8") as f:
                f.write(text)
            expect_one_failure("the list naming an include nobody makes", run(scratch),
                               f"{pairs}:{number}: nothing includes RovanCore/Maps/MapGallery.hpp from "
                               "RovanCore/Courses/Course.cpp now")
            write_second_line(scratch, "RovanCore/Courses/Course.cpp", '#include "RovanCore/Maps/MapGallery.hpp"')
            expect_pass("the include its list names", run(scratch))
        else:
            # As the tree is, and with Support using Bots, which closes a cycle through most floors.
            for step in ("as it is", "with Support using Bots"):
                if step != "as it is":
                    write_second_line(scratch, "RovanCore/Support/Format.cpp", '#include "RovanCore/Bots/BotNames.hpp"')
                out = run(scratch, "--cycles").stdout.splitlines()
                cycles = folder_cycles(scratch)
                want = [f"{len(c)} folders: {', '.join(c)}" for c in cycles]
                want.append(f"check-modules: {len(cycles)} folder cycle(s), the largest of "
                            f"{len(cycles[0]) if cycles else 0} folders")
                if out != want:
                    failures.append(f"--cycles {step}:\n" + "\n".join(out) + "\nnot\n" + "\n".join(want))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
