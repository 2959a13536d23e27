"""Checks that the build keeps floating-point contraction off.

Takes the compile commands of the named library sources from compile_commands.json, compiles a
probe (a * b + c in float and double) with exactly the flags of each distinct command, on a target
that has fused multiply-add instructions, and looks for them in the assembly. As a control, the
same probe built with -ffp-contract=fast must show them, or the check could not see contraction.

A SOURCE ending in "/" names every source in that folder: an absolute folder by its prefix, a
relative one (RovanCore/) wherever it appears in a path. Any other SOURCE names the one file whose
path ends with it. With --build, a check that cannot decide passes with a note, so that a
machine without fused multiply-add never stops the build; contraction found still fails it.

Exit status: 0 contraction off, 1 contraction on, 2 the check cannot decide.
usage: FloatContractionCheck.py [--build] COMPILE_COMMANDS_JSON SOURCE...
"""
import json
import os
import platform
import re
import shlex
import subprocess
import sys
import tempfile

PROBE = """
float contractFloat(float a, float b, float c) { return a * b + c; }
double contractDouble(double a, double b, double c) { return a * b + c; }
"""
FUSED = re.compile(r"^\s*(v?fn?m(add|sub)\w*|fmla|fmls)\b", re.MULTILINE)


def selected(entry, sources):
    path = entry["file"].replace(os.sep, "/")
    for source in sources:
        if source.endswith("/") and os.path.isabs(source) and path.startswith(source):
            return True
        if source.endswith("/") and not os.path.isabs(source) and ("/" + source) in path:
            return True
        if not source.endswith("/") and path.endswith(source):
            return True
    return False


def flags_of(entry):
    """The compiler and its flags, without the input, the output and dependency files."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    while args and os.path.basename(args[0]) in ("ccache", "sccache", "distcc"):
        args = args[1:]
    compiler, flags = args[0], []
    rest = iter(args[1:])
    for arg in rest:
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            next(rest, None)
        elif arg in ("-c", "-MD", "-MMD") or arg == entry["file"]:
            continue
        else:
            flags.append(arg)
    return compiler, tuple(flags)


def fused(compiler, flags, directory, extra, folder):
    target = ["-mfma"] if platform.machine() in ("x86_64", "i686", "i386") else []
    probe = os.path.join(folder, "probe.cpp")
    with open(probe, "w") as out:
        out.write(PROBE)
    assembly = os.path.join(folder, "probe.s")
    command = [compiler, *flags, *target, "-O2", *extra, "-S", "-o", assembly, probe]
    built = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    if built.returncode != 0:
        print("probe did not build:", " ".join(command), built.stderr, sep="\n")
        return None
    return FUSED.findall(open(assembly).read())


def main(arguments):
    build = arguments[:1] == ["--build"]
    if build:
        arguments = arguments[1:]
    database, sources = arguments[0], arguments[1:]
    entries = [e for e in json.load(open(database)) if selected(e, sources)]
    if not entries:
        print("no compile command for", " ".join(sources))
        return 2
    # Sources built with the same flags need one probe between them.
    groups = {}
    for entry in entries:
        groups.setdefault(flags_of(entry), []).append(entry)
    status = 0
    with tempfile.TemporaryDirectory() as folder:
        controls = {}
        for (compiler, flags), members in groups.items():
            directory = members[0]["directory"]
            if compiler not in controls:
                controls[compiler] = bool(fused(compiler, flags, directory, ["-ffp-contract=fast"], folder))
            if not controls[compiler]:
                print(f"{compiler}: the control build shows no fused multiply-add: the check cannot see contraction here")
                status = max(status, 2)
                continue
            found = fused(compiler, flags, directory, [], folder)
            if found is None:
                status = max(status, 2)
            elif found:
                names = ", ".join(os.path.relpath(m["file"], directory) for m in members[:5])
                print(f"compiled with contraction on ({found[0][0]} for a * b + c): {names}")
                print("flags:", " ".join(flags))
                return 1
        if status == 0:
            print(f"contraction off in {len(entries)} sources ({len(groups)} distinct commands, {platform.machine()})")
    return 0 if build and status == 2 else status


sys.exit(main(sys.argv[1:]))
