"""Checks that the build keeps floating-point contraction off.

Takes the compile command of one library source from compile_commands.json, compiles a probe
(a * b + c in float and double) with exactly those flags, on a target that has fused multiply-add
instructions, and looks for them in the assembly. As a control, the same probe built with
-ffp-contract=fast must show them, or the check could not see contraction at all.

Exit status: 0 contraction off, 1 contraction on, 2 the check cannot decide.
usage: FloatContractionCheck.py COMPILE_COMMANDS_JSON SOURCE_SUFFIX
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


def main():
    database, suffix = sys.argv[1], sys.argv[2]
    entries = [e for e in json.load(open(database)) if e["file"].endswith(suffix)]
    if not entries:
        print(f"no compile command for {suffix}")
        return 2
    entry = entries[0]
    args = entry.get("arguments") or shlex.split(entry["command"])
    while args and os.path.basename(args[0]) in ("ccache", "sccache", "distcc"):
        args = args[1:]
    compiler, flags = args[0], []
    rest = iter(args[1:])
    for arg in rest:
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            next(rest, None)
        elif arg in ("-c", "-MD", "-MMD") or arg == entry["file"] or arg.endswith(suffix):
            continue
        else:
            flags.append(arg)
    machine = platform.machine()
    target = ["-mfma"] if machine in ("x86_64", "i686", "i386") else []
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "probe.cpp")
        with open(probe, "w") as out:
            out.write(PROBE)

        def fused(extra):
            assembly = os.path.join(folder, "probe.s")
            command = [compiler, *flags, *target, "-O2", *extra, "-S", "-o", assembly, probe]
            built = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
            if built.returncode != 0:
                print("probe did not build:", " ".join(command), built.stderr, sep="\n")
                return None
            return FUSED.findall(open(assembly).read())

        control = fused(["-ffp-contract=fast"])
        if not control:
            print("the control build shows no fused multiply-add: the check cannot see contraction here")
            return 2
        found = fused([])
        if found is None:
            return 2
        if found:
            print(f"{suffix} is compiled with contraction on: a * b + c became {found[0][0]}")
            print("flags:", " ".join(flags))
            return 1
        print(f"{suffix}: contraction off ({compiler}, {machine})")
        return 0


sys.exit(main())
