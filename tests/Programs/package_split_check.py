#!/usr/bin/env python3
"""What ./run installs against what only ./test needs: tools/packages.txt (./run) shares no package
with tools/test-packages.txt and tools/window-test-packages.txt (./test's additions), and nothing
that ./run's packages depend on, followed through apt's dependencies without recommends (as
tools/setup installs them), is one of the tests' packages or a daemon: Avahi's, D-Bus's or a UPnP
router's. The build's own libraries are all in ./run's list: every package CMakeLists.txt looks for
outside the tests, the benchmarks and the fuzzers."""
import os, re, shutil, subprocess, sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DAEMONS = {"avahi-daemon", "dbus", "dbus-daemon", "dbus-system-bus-common", "miniupnpd", "miniupnpd-nftables",
           "miniupnpd-iptables", "systemd", "udev"}


def names(path):
    out = []
    for line in open(os.path.join(root, "tools", path)):
        word = line.split("#", 1)[0].split()
        if word:
            out.append(word[0])
    return out


def main():
    run = names("packages.txt")
    tests = names("test-packages.txt") + names("window-test-packages.txt")
    failures = ["%s is in tools/packages.txt and in a test list" % p for p in sorted(set(run) & set(tests))]

    # The libraries the build looks for outside the tests, benchmarks and fuzzers, by the package
    # that holds each on Debian 12.
    needed = {"OpenSSL": "libssl-dev", "libsodium": "libsodium-dev", "avahi-client": "libavahi-client-dev",
              "ICU": "libicu-dev", "libcurl": "libcurl4-openssl-dev", "ZLIB": "zlib1g-dev",
              "EXPAT": "libexpat1-dev", "fmt": "libfmt-dev", "natpmp": "libnatpmp-dev",
              "miniupnpc": "libminiupnpc-dev", "Qt6": "qt6-base-dev"}
    top = open(os.path.join(root, "CMakeLists.txt")).read()
    found = set(re.findall(r"find_package\((\w+)", top)) | set(re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET ([\w-]+)", top)) \
        | set(re.findall(r"find_library\(\w+ (\w+)", top))
    for name in sorted(found - {"PkgConfig", "Threads", "Python3", "GTest", "benchmark"}):
        if name not in needed:
            failures.append("CMakeLists.txt looks for %s, which this check does not place in a package" % name)
        elif needed[name] not in run:
            failures.append("CMakeLists.txt looks for %s, but %s is not in tools/packages.txt" % (name, needed[name]))

    if shutil.which("apt-cache"):
        listed = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                                 "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + run,
                                capture_output=True, text=True)
        closure = {line.strip() for line in listed.stdout.splitlines() if line and not line.startswith(" ")}
        if listed.returncode != 0 or not set(run) <= closure:
            print("apt-cache does not know every package of tools/packages.txt (no apt-get update?): "
                  "the dependencies are not followed\n" + listed.stderr)
        else:
            for p in sorted(closure & (set(tests) | DAEMONS)):
                failures.append("./run would install %s (through the dependencies of tools/packages.txt)" % p)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
