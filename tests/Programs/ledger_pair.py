#!/usr/bin/python3
"""Two relays keep the ledger and agree on it, on loopback and the test network.

First run: two rovan-serverd in empty XDG folders make their identities (the second's relay has the
first's among its remembered anchors, so that their archives link and trade records); each prints
the key its relay signs tallies with, which must be the public key of the seed in its
"relay-identity" file (derived here with python3-nacl). The scripted rig (rovan-peer --script), seeded with both relays,
rides until a race is over, so both archives hold its results, laps and ratings, and until both
servers' rider witnesses (which weigh the ratings) list its four riders. Once the rig stopped, the
test waits until both archives hold the same live records (the newest of each slot, read with
rovan-peer --archive): a server tallies a day once, at its first tally run, so the day must be whole
in both before the second run. Both servers end.

Second run: each server trusts both tally keys, its own and the other's ("-ledger-trust"); its
ledger clock runs past the next day's tally time ("-ledger-clock-ahead"), so the day of the rig's
records is the due day; the second server settles a little later than the first
("-ledger-settle"), so that its first tally run finds the first server's day tally to attest. The
second relay has the first among its remembered anchors, so the two link and their archives trade
records. Each server tallies the day and attests the other's day tally; the test waits for each
"[ledger] tally:" line to list the other in its "agreed by". Then "tally-counts.json" of each is
checked against the rules of the counts file with python3's json, and the two counts of the day
must be equal.

  ledger_pair.py --server build/Monitor/rovan-serverd --peer build/tools/rovan-peer
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import importlib.machinery
import importlib.util

import nacl.signing

TEST_NETWORK = "rovan-test-2"
START_PATIENCE = 120  # s for a first start: the identities' work, in a sanitizer build
WITNESS_PATIENCE = 150  # s for both servers' witnesses to note the rig's riders
AGREE_PATIENCE = 150  # s for both servers to agree after the second start
CONVERGE_PATIENCE = 120  # s for both archives to hold the same records once the rig stopped
HEX64 = re.compile(r"^[0-9a-f]{64}$")


class Failed(Exception):
    pass


def free_ports():
    """tools/rovan-soak's free_ports(): a UDP port free with the one after it, for a server's relay and
    watcher, so that no run needs 46881 and 46882."""
    sys.dont_write_bytecode = True
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "rovan-soak")
    loader = importlib.machinery.SourceFileLoader("rovan_soak", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("rovan_soak", loader))
    loader.exec_module(module)
    return module.free_ports()


def read(path):
    """The file's text, each line without the UTC time the server begins its lines with."""
    try:
        with open(path, "r", errors="replace") as f:
            return re.sub(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ ", "", f.read(), flags=re.M)
    except FileNotFoundError:
        return ""


def short_id(key):
    """The short identifier of a key: the first two bytes of its SHA-256, upper-case hex."""
    return hashlib.sha256(key).hexdigest()[:4].upper()


RUNNING = []  # every program started, ended at the close whatever happened


class Program:
    def __init__(self, root, name, argv, env=None):
        self.name = name
        self.path = os.path.join(root, name + ".out")
        self.out = open(self.path, "w+")
        self.proc = subprocess.Popen(argv, stdout=self.out, stderr=subprocess.STDOUT, env=env)
        RUNNING.append(self.proc)

    def text(self):
        return read(self.path)

    def wait_for(self, pattern, patience, what):
        """Polls the output until `pattern` (a compiled regex) matches; gives the match."""
        deadline = time.time() + patience
        while time.time() < deadline:
            m = pattern.search(self.text())
            if m:
                return m
            if self.proc.poll() is not None:
                break
            time.sleep(0.2)
        raise Failed("%s: no %s within %d s (status %s):\n%s"
                     % (self.name, what, patience, self.proc.poll(), self.text()[-3000:]))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                code = self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise Failed("%s did not end within 30 s of SIGTERM" % self.name)
        else:
            code = self.proc.returncode
        self.out.close()
        return code


class Server:
    def __init__(self, root, name):
        self.name = name
        self.root = root
        self.home = os.path.join(root, name)
        self.config = os.path.join(self.home, "config")
        self.data = os.path.join(self.home, "data")
        os.makedirs(os.path.join(self.config, "rovan-server"), mode=0o700)
        os.makedirs(self.data, mode=0o700)
        with open(os.path.join(self.config, "rovan-server", "defaults.json"), "w") as f:
            json.dump({"monitor.network": TEST_NETWORK, "server.relayPort": free_ports()}, f)
        self.folder = os.path.join(self.data, "rovan-server")
        self.ledger = os.path.join(self.folder, "Ledger", TEST_NETWORK)
        self.program = None
        self.runs = 0

    def start(self, binary, arguments):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data)
        self.runs += 1
        argv = [binary, "--loopback", "-status", "off"] + arguments
        self.program = Program(self.root, "%s-%d" % (self.name, self.runs), argv, env)
        relay = self.program.wait_for(re.compile(r"^\[relay\] UDP (\d+) on (\S+)$", re.M),
                                      START_PATIENCE, "relay line")
        if relay.group(2) != TEST_NETWORK:
            raise Failed("%s relays on %s, not %s" % (self.name, relay.group(2), TEST_NETWORK))
        keeping = self.program.wait_for(
            re.compile(r"^\[ledger\] keeping the ledger for (\S+) as ([0-9a-f]{64})$", re.M),
            START_PATIENCE, "ledger line")
        if keeping.group(1) != TEST_NETWORK:
            raise Failed("%s keeps the ledger of %s" % (self.name, keeping.group(1)))
        self.port = int(relay.group(1))
        self.key = bytes.fromhex(keeping.group(2))

    def remember_anchor(self, port):
        path = os.path.join(self.config, "rovan-server", "defaults.json")
        with open(path) as f:
            settings = json.load(f)
        settings["server.relayCache"] = {"dhtNodes": [], "anchors": ["127.0.0.1:%d" % port]}
        with open(path, "w") as f:
            json.dump(settings, f)

    def live_records(self, peer):
        """{(slot, time, id)} of the newest record of each slot in the archive's log, read by
        rovan-peer --archive (which sends nothing)."""
        if not os.path.isdir(self.ledger):
            return set()
        out = subprocess.run([peer, "--archive", self.ledger], capture_output=True, text=True, timeout=60).stdout
        return {m.groups() for m in re.finditer(r"^live (\S+) (\d+) (\S+)$", out, re.M)}

    def witness(self):
        """The witness's rider keys with what it noted of each; empty before its first write."""
        try:
            with open(os.path.join(self.folder, "Ratings", "witness.json")) as f:
                return json.load(f).get("keys", {})
        except (FileNotFoundError, ValueError):
            return {}

    def identity_key(self):
        """The public key of the relay identity's seed: the file holds the seed and an 8-byte nonce."""
        with open(os.path.join(self.folder, "relay-identity"), "rb") as f:
            data = f.read()
        if len(data) != 40:
            raise Failed("%s: relay-identity holds %d bytes, not 40" % (self.name, len(data)))
        return nacl.signing.SigningKey(data[:32]).verify_key.encode()

    def stop(self):
        code = self.program.stop()
        if code != 0:
            raise Failed("%s ended with status %s:\n%s" % (self.name, code, self.program.text()[-3000:]))


def check_counts(server, day):
    """tally-counts.json: a compact JSON array, keys sorted, of counts by ascending day, each with
    exactly day, issued, records (integers), root and totals (64 lower-case hex digits). Gives the
    count of `day`."""
    path = os.path.join(server.ledger, "tally-counts.json")
    with open(path, "rb") as f:
        raw = f.read()
    try:
        counts = json.loads(raw)
    except ValueError as error:
        raise Failed("%s: tally-counts.json isn't JSON (%s): %r" % (server.name, error, raw[:200]))
    problems = []
    if not isinstance(counts, list) or not counts:
        raise Failed("%s: tally-counts.json isn't a non-empty array: %r" % (server.name, raw[:200]))
    compact = json.dumps(counts, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()
    if compact != raw:
        problems.append("not written compactly with sorted keys")
    days = []
    for count in counts:
        if not isinstance(count, dict) or set(count) != {"day", "issued", "records", "root", "totals"}:
            problems.append("a count with other keys: %r" % (count,))
            continue
        for key in ("day", "issued", "records"):
            if type(count[key]) is not int or count[key] < 0:
                problems.append("%s isn't a whole number >= 0: %r" % (key, count[key]))
        for key in ("root", "totals"):
            if not isinstance(count[key], str) or not HEX64.match(count[key]):
                problems.append("%s isn't 64 lower-case hex digits: %r" % (key, count[key]))
        days.append(count["day"])
    if days != sorted(set(days)):
        problems.append("days not unique and ascending: %r" % days)
    if problems:
        raise Failed("%s: tally-counts.json: %s" % (server.name, "; ".join(problems)))
    mine = [c for c in counts if c["day"] == day]
    if not mine:
        raise Failed("%s: tally-counts.json has no count of day %d: %r" % (server.name, day, counts))
    count = mine[0]
    # Issued by the ledger clock, which runs in the day after the counted one.
    if not (day + 1) * 86400 <= count["issued"] < (day + 2) * 86400:
        raise Failed("%s: the count of day %d was issued at %d" % (server.name, day, count["issued"]))
    if count["records"] <= 0:
        raise Failed("%s: the count of day %d counted no records" % (server.name, day))
    return count


def run(args, root):
    a, b = Server(root, "a"), Server(root, "b")
    began = time.time()

    # First run: identities, and the rig's records in both archives
    a.start(args.server, [])
    # B's relay has A's among its remembered anchors from the first start on, so the two archives
    # link and trade the rig's records while it rides (each rider delivers a record to the archives
    # it links with in its own time, so at the rig's stop some are in one archive only).
    b.remember_anchor(a.port)
    b.start(args.server, ["-seed", "127.0.0.1:%d" % a.port])
    for server in (a, b):
        if server.identity_key() != server.key:
            raise Failed("%s signs tallies with %s, not the key of its relay-identity %s"
                         % (server.name, server.key.hex(), server.identity_key().hex()))
    if a.key == b.key:
        raise Failed("both servers have the same key")
    today = int(time.time() // 86400)  # the day of the rig's records
    # The riders' laps are slow enough that each writes fewer items than a relay lets one writer
    # pass on: faster, a relay mutes and bans the riders within about a minute (with their cards),
    # and whether its first witness pass came before that decided the test.
    rig = Program(root, "rig", [args.peer, "--script", "--riders", "4", "--lap-seconds", "8",
                                "--seed", "127.0.0.1:%d" % a.port, "--seed", "127.0.0.1:%d" % b.port])
    try:
        rig.wait_for(re.compile(r"^script riders 4$", re.M), START_PATIENCE, "riders line")
        # A second race begins once every rider of the first finished; each sets off at a whole
        # minute, the first up to a minute after the riders link.
        rig.wait_for(re.compile(r"^script race .*\n(?:.*\n)*script race ", re.M), 150, "second race")
        # The rating tallies weigh raters by the witness of the riders each server has seen: both
        # must have noted the rig's riders (a pass a minute) for their figures to agree.
        deadline = time.time() + WITNESS_PATIENCE
        while not all(len(server.witness()) == 4 for server in (a, b)):
            if time.time() > deadline:
                raise Failed("the witnesses hold %s keys, not the rig's 4, after %d s"
                             % ([len(server.witness()) for server in (a, b)], WITNESS_PATIENCE))
            time.sleep(0.5)
        if a.witness() != b.witness():
            raise Failed("the servers' witnesses differ: %r, %r" % (a.witness(), b.witness()))
    finally:
        rig.stop()
    # The riders' last records went to one archive or the other moments ago: the two archives trade
    # them, and the day must be the same in both before the first server tallies it, as it does at
    # its next start (a server tallies a day once).
    stopped = time.time()
    deadline = stopped + CONVERGE_PATIENCE
    while True:
        held = [a.live_records(args.peer), b.live_records(args.peer)]
        if held[0] == held[1]:
            break
        if time.time() > deadline:
            raise Failed("the archives still differ %d s after the rig stopped: %d records in a's alone, "
                         "%d in b's alone, %d in both (slot time id: %s)"
                         % (CONVERGE_PATIENCE, len(held[0] - held[1]), len(held[1] - held[0]),
                            len(held[0] & held[1]), sorted(held[0] ^ held[1])[:6]))
        time.sleep(1)
    print("ledger_pair: both archives hold the same %d live records %.1f s after the rig stopped"
          % (len(held[0]), time.time() - stopped))
    sent = re.search(r"script sent races=\d+.*", rig.text())
    print("ledger_pair: rig " + (sent.group(0) if sent else "(no closing line)"))
    for field in ("results", "laps", "ratings"):
        m = re.search(r"\b%s=(\d+)" % field, rig.text())
        if not m or int(m.group(1)) == 0:
            raise Failed("the rig sent no %s:\n%s" % (field, rig.text()[-2000:]))
    a.stop()
    b.stop()

    # Second run: trust, the clock past tomorrow's tally time, agreement
    now = time.time()
    # 00:16 UTC the day after the rig rode, a minute after the tally time, whatever the time of day now.
    ahead_hours = ((today + 1) * 86400 + 16 * 60 - now) / 3600
    common = ["-ledger-clock-ahead", "%.6f" % ahead_hours]
    # A server tallies only when its own key is trusted too.
    trust = [a.key.hex(), b.key.hex()]
    a.start(args.server, common + ["-ledger-trust", ",".join(trust), "-ledger-settle", "0"])
    # B's relay remembers A's relay among its anchors, as a relay keeps the network it knew, and
    # greets it at start: the two archives link and trade their tallies.
    b.remember_anchor(a.port)
    b.start(args.server, common + ["-ledger-trust", " %s , %s" % (trust[1].upper(), trust[0]),
                                   "-ledger-settle", "10"])
    for server, other in ((a, b), (b, a)):
        pattern = re.compile(r"^\[ledger\] tally: trusted; day (\d+), \d+ tallies of \d+ records; "
                             r"agreed by ([^;]*); disagreed by ([^;]*);", re.M)
        deadline = time.time() + AGREE_PATIENCE
        while True:
            agreed = [m for m in pattern.finditer(server.program.text())
                      if short_id(other.key) in m.group(2).split(",")]
            if agreed:
                break
            if time.time() > deadline or server.program.proc.poll() is not None:
                raise Failed("%s: the other (%s) never agreed within %d s:\n%s"
                             % (server.name, short_id(other.key), AGREE_PATIENCE,
                                server.program.text()[-3000:]))
            time.sleep(0.5)
        if int(agreed[0].group(1)) != today:
            raise Failed("%s tallied day %s, not %d" % (server.name, agreed[0].group(1), today))
        if agreed[0].group(3) != "none":
            raise Failed("%s: some writer disagreed: %s" % (server.name, agreed[0].group(0)))
    a.stop()
    b.stop()
    counts = [check_counts(server, today) for server in (a, b)]
    if counts[0]["root"] != counts[1]["root"] or counts[0]["records"] != counts[1]["records"] or \
            counts[0]["totals"] != counts[1]["totals"]:
        raise Failed("the two counts of day %d differ: %r, %r" % (today, counts[0], counts[1]))
    print("ledger_pair: day %d agreed, %d records, %.1f s" % (today, counts[0]["records"], time.time() - began))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="rovan-ledger-pair-")
    ok = False
    try:
        run(args, root)
        ok = True
    except Failed as failure:
        print("ledger_pair: FAILED: %s" % failure)
    finally:
        for proc in RUNNING:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if ok and not args.keep:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("ledger_pair: files kept in " + root)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
