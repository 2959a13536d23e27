# An independent reading of the course recipes over SplitMix64, for golden block lists. Each input
# line is "recipe seed seconds" (seconds as a hex float; the recipes, "altFlats" and "altHills"), or
# "course type style intensity seed minutes" for a whole generated course without forks; the
# output for it is one line per block, "kind duration grade pct label" (numbers as hex floats,
# label "-" when absent, spaces in it as "_"), then "name <name>" for hill repeats and courses,
# "subtitle <subtitle>" for courses, then "end". A line "alternative recipe seed seconds rise flats
# ftp mass scale" (numbers as hex floats, flats 0 or 1) is one build of a fork's alternative,
# converted to segments at the ride physics' steady speed and balanced: one line per segment,
# "kind length grade pct duration label", then "end".
import math
import sys

M64 = (1 << 64) - 1


class RNG:
    def __init__(self, seed):
        self.state = (seed + 0x9E3779B97F4A7C15) & M64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & M64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

    def below(self, bound):  # Lemire on the full 128-bit product
        m = self.next() * bound
        if (m & M64) < bound:
            t = ((1 << 64) - bound) % bound
            while (m & M64) < t:
                m = self.next() * bound
        return m >> 64

    def closed(self, lo, hi):
        r = self.below((1 << 53) + 1)
        if r == 1 << 53:
            return hi
        return (hi - lo) * (r * 2.0 ** -53) + lo


def table(points, x):
    if x <= points[0][0]:
        return points[0][1]
    if x >= points[-1][0]:
        return points[-1][1]
    for i in range(1, len(points)):
        x1, y1 = points[i]
        if x1 >= x:
            x0, y0 = points[i - 1]
            return (y1 - y0) * ((x - x0) / (x1 - x0)) + y0


GRADES = [(-6, 0.48), (-3, 0.52), (-1, 0.60), (0, 0.70), (1, 0.74), (2, 0.80), (3, 0.85), (4, 0.89),
          (5, 0.93), (6, 0.97), (7, 1.00), (8, 1.03), (10, 1.06)]


def P(g):
    return table(GRADES, g)


def clamp(x, lo, hi):
    return max(lo, min(hi, x))


STEMS = ["Raven", "Ashcombe", "Hollin", "Carrow", "Blackthorn", "Penmark", "Wether", "Stagsden", "Kettle", "Morrow"]


def climb_name(rng):
    s = STEMS[rng.below(10)]
    forms = ["C\u00f4te de " + s, "Mur de " + s, s + " Hill", s + " Bank", "The " + s + " Wall"]
    return forms[rng.below(5)]


def flat(T, rng):
    out = []
    if T <= 1:
        return out
    total = 0.0
    rem = T
    while rem > 1:
        if rem < 210:
            if rem - 60 > 0:
                out.append(["flat", rem - 60, 0.3, 0.74, None])
            out.append(["effort", min(rem, 60.0), 1.0, 1.05, "Sprint to the line"])
            break
        s = min(rng.closed(200, 380), rem - 150)
        k = s
        while True:
            d = rng.closed(60, 130)
            g = rng.closed(-0.6, 1.0)
            out.append(["flat", min(d, k), g, P(g), None])
            k = k - min(d, k)
            if not k > 1:
                break
        total += s
        rem = T - total
        if rem > 330:
            b = rng.closed(90, 180)
            g = rng.closed(0.3, 1.2)
            p = rng.closed(0.86, 0.95)
            label = ["Echelon", "Chase the break", "Pull at the front", "Headwind", "Tempo train",
                     "Bridge the gap"][rng.below(6)]
            out.append(["effort", b, g, p, label])
            total += b
            rem = T - total
    return out


def rolling(T, rng):
    out = []
    total = 0.0
    rem = T
    while rem > 1:
        g = rng.closed(2.5, 5.5)
        d = rng.closed(45, 150)
        m = min(rem, d)
        if m > 1:
            out.append(["climb", m, g, P(g) + 0.03, None])
            total += m
        g = rng.closed(-4.5, -2.0)
        d = rng.closed(40, 90)
        rem = T - total
        m = min(rem, d)
        if m > 1:
            out.append(["descent", m, g, P(g), None])
            total += m
            rem = T - total
        g = rng.closed(0, 1)
        d = rng.closed(45, 140)
        m = min(rem, d)
        if m > 1:
            out.append(["flat", m, g, P(g), None])
            total += m
            rem = T - total
    return out


def hilly(T, rng):
    out = []
    total = 0.0
    rem = T
    while rem > 1:
        g = rng.closed(0, 1.5)
        d = rng.closed(110, 220)
        m = min(rem, d)
        if m > 1:
            out.append(["flat", m, g, P(g), None])
            total += m
        name = climb_name(rng)
        L = rng.closed(180, 480)
        a = rng.closed(4, 7)
        b = L
        while True:
            rem = T - total
            if not (b > 1 and rem > 1):
                break
            d = rng.closed(50, 110)
            g = clamp(a + rng.closed(-1.3, 1.6), 2.5, 10)
            piece = min(d, b)
            m = min(rem, piece)
            if m > 1:
                out.append(["climb", m, g, P(g), name])
                total += m
            b = b - piece
        g = rng.closed(-6, -3)
        d = rng.closed(100, 200)
        m = min(rem, d)
        if m > 1:
            out.append(["descent", m, g, P(g), None])
            total += m
            rem = T - total
    return out


def mountain(T, rng):
    out = []
    n = 1 if T < 2100 else 2 if T < 4200 else 3
    q = T / n
    A = 0.1 * q
    C = 0.68 * q
    D = max(30.0, ((q - A) - C) - 30)
    for _ in range(n):
        out.append(["flat", A * 0.5, 0.8, P(0.8), None])
        out.append(["flat", A * 0.5, 2, P(2), None])
        prefix = ["Col de", "Passo", "Alto de", "Puerto de"][rng.below(4)]
        stem = ["Lune", "Ventoux-Petit", "Grigio", "Sombra", "Azur", "Ferro", "Cielo", "Brezza"][rng.below(8)]
        name = prefix + " " + stem
        a = rng.closed(5.8, 7.4)
        L = C
        i = 0
        if C > 1:
            while L > 1:
                d = rng.closed(90, 160)
                piece = min(d, L)
                if C > 900 and abs(L / C - 0.35) < 0.06 and i > 2:
                    g = 2.5
                else:
                    g = clamp(a + rng.closed(-1.5, 1.8), 3.5, 10.5)
                out.append(["climb", piece, g, P(g) * 0.94, name])
                L = L - piece
                i += 1
        out.append(["flat", 30, 0.5, 0.6, None])
        g = rng.closed(-7, -5)
        out.append(["descent", D, g, P(g), None])
    return out


def time_trial(T, rng):
    out = []
    F = min(0.1 * T, 120.0)
    B = T - F
    if B > 1:
        while True:
            d = rng.closed(120, 240)
            g = rng.closed(-0.5, 1.6)
            out.append(["flat", min(d, B), g, g * 0.012 + 0.9, None])
            B = B - min(d, B)
            if not B > 1:
                break
    out.append(["effort", F, 1.0, 1.0, "Empty the tank"])
    return out


def crit(T, rng):
    out = []
    i = 1
    b = 0.0
    rem = T
    while rem > 150:
        L = rng.closed(120, 170)
        h = min(rem, L) - 25 - 40
        if h <= 20:
            c, m = 12, 20
        else:
            c, m = 0.6 * h, h
        out.append(["flat", c, 0.2, 0.74, None])
        out.append(["effort", 25, 1.0, 1.3, "Lap %d sprint" % i])
        out.append(["flat", 0.4 * m, -0.3, 0.62, None])
        out.append(["climb", 40, 6.5, 1.12, None])
        i += 1
        b = b + ((m + 25) + 40)
        rem = T - b
    if rem > 1:
        out.append(["flat", max(1.0, rem - 30), 0.2, 0.75, None])
        out.append(["effort", min(rem, 30.0), 1.0, 1.5, "Bell lap sprint"])
    return out


def hill_repeats(T, rng):
    out = []
    name0 = climb_name(rng)
    a = rng.closed(5.5, 7.5)
    r = 360 if T >= 2700 else 270
    n = max(1, math.trunc((T + 150) / (150 + r)))
    e = T - (150 * (n - 1) + r * n)
    if max(e, 0) > 5:
        out.append(["flat", e, 0.8, P(0.8), None])
    for i in range(1, n + 1):
        label = "%s \u00b7 %d/%d" % (name0, i, n)
        out.append(["climb", r * 0.5, a - 0.6, P(a - 0.6), label])
        out.append(["climb", r * 0.5, a + 0.8, P(a + 0.8), label])
        if i < n:
            out.append(["descent", 150, -a, 0.5, None])
    return out, "%s \u00d7%d" % (name0, n)


def gran_fondo(T, rng):
    out = []
    total = 0.0
    rem = T
    while rem > 1:
        L = rng.closed(480, 900)
        k = rng.below(3)
        chunk = min(L, rem)
        blocks = [flat, rolling, hilly][k](chunk, rng)
        for blk in blocks:
            if blk[0] == "effort":
                blk[0] = "flat"
                blk[4] = None
            blk[3] = blk[3] * 0.93
            out.append(blk)
        total += chunk
        rem = T - total
    return out


def recovery(T, rng):
    out = []
    if T <= 1:
        return out
    rem = T
    while True:
        d = rng.closed(120, 300)
        g = rng.closed(-1, 0.8)
        p = rng.closed(0.5, 0.6)
        out.append(["flat", min(d, rem), g, p, None])
        rem = rem - min(d, rem)
        if not rem > 1:
            break
    return out


def alt_flats(T, rng):
    out = []
    rem = T
    while rem > 1:
        d = rng.closed(70, 150)
        g = rng.closed(-0.6, 0.9)
        out.append(["flat", min(d, rem), g, P(g), None])
        rem = rem - min(d, rem)
    return out


def alt_hills(T, rng):
    out = []
    lead = min(T, rng.closed(40, 80))
    laid = 0
    if lead > 1:
        out.append(["flat", lead, 0.8, P(0.8), None])
        laid = lead
    rem = T - laid
    while rem > 90:
        name = climb_name(rng)
        length = rng.closed(150, 300)
        up = min(length, rem - 60)
        m = rng.closed(4.5, 7.5)
        if up > 1:
            while True:
                d = rng.closed(50, 100)
                g = clamp(m + rng.closed(-1.2, 1.4), 3, 10)
                piece = min(d, up)
                q = min(T - laid, piece)
                if q > 1:
                    out.append(["climb", q, g, P(g), name])
                    laid += q
                up -= piece
                if not up > 1:
                    break
        g = rng.closed(-6.5, -3.5)
        d = rng.closed(50, 90)
        q = min(T - laid, d)
        if q > 1:
            out.append(["descent", q, g, P(g), None])
            laid += q
        rem = T - laid
    if rem > 1:
        out.append(["flat", rem, 0.3, P(0.3), None])
    return out


def steady_speed(power, grade, mass):  # the ride physics' steady speed, by bisection
    theta = math.atan(grade / 100)
    pedal = power * 0.97
    force = (math.cos(theta) * 0.004 + math.sin(theta)) * (mass * 9.81)
    if (0.00049 + force) * -0.05 + pedal <= 0:
        return 0.5
    if pedal > (153.664 + force) * 28:
        return 28.0
    lo, hi = 0.05, 28.0
    for _ in range(60):
        mid = (hi + lo) * 0.5
        if pedal > ((mid * 0.196) * mid + force) * mid:
            lo = mid
        else:
            hi = mid
    return (lo + hi) * 0.5


def to_segment(block, ftp, mass):  # a block as a segment: [kind, length, grade, pct, duration, label]
    kind, d, g, p, label = block
    v = steady_speed(max(40.0, p * ftp), g, mass)
    return [kind, max(15.0, v * d), g, p, d, label]


def estimate(length, pct, grade, ftp, mass):
    return length / max(0.5, steady_speed(max(40.0, pct * ftp), grade, mass))


def balance(segments, rise, flats, ftp, mass, scale):
    length = sum_of(s[1] for s in segments)
    diff = rise - sum_of(s[2] / 100 * s[1] for s in segments)
    # An empty list has no length to spread over: it gets the balancing segment.
    if flats and length > 0 and abs(diff) / length < 0.02:
        for s in segments:
            s[2] += diff / length * 100
            s[3] = min(1.25, P(s[2]) * scale)
            s[4] = estimate(s[1], s[3], s[2], ftp, mass)
        return segments
    if abs(diff) > 0.05:
        added = abs(diff) / (4.0 if diff > 0 else 4.5) * 100
        if added > 2500:
            added = abs(diff) / 7 * 100
        added = max(40.0, added)
        g = diff / added * 100
        kind = "climb" if g > 1.5 else "descent" if g < -1.5 else "flat"
        p = min(1.25, scale * P(g))
        segments.append([kind, added, g, p, estimate(added, p, g, ftp, mass), None])
    return segments


def sum_of(values):  # left to right, as the C++ loops add
    total = 0.0
    for v in values:
        total += v
    return total


def alternative(recipe, seed, seconds, rise, flats, ftp, mass, scale):
    """One build of a fork's alternative: the recipe's blocks, capped and scaled, converted, balanced."""
    rng = RNG(seed)
    blocks = RECIPES[recipe](seconds, rng)
    for block in blocks:
        block[3] = min(1.25, block[3] * scale)
    return balance([to_segment(b, ftp, mass) for b in blocks], rise, flats, ftp, mass, scale)


TYPES = ["flat", "rolling", "hilly", "mountain", "intervals", "timeTrial", "crit", "hillRepeats", "granFondo",
         "recovery"]
STYLES = ["sweetSpot", "threshold", "vo2", "overUnders", "sprints", "pyramid", "tempo", "microBursts"]
TERRAIN = {"easy": 0.9, "moderate": 1.0, "hard": 1.08}
NAMES = {
    "flat": ([["Saltmarsh", "Fenland", "Brightwater", "Longmere", "Polder", "Causeway", "Sandbank", "Reedbed"],
              " ", ["Flats", "Straight", "Levels", "Run"]], "Flat · tempo surges"),
    "rolling": ([["Chalk", "Hollow", "Briar", "Kestrel", "Thistle", "Wold", "Bramble", "Linnet"], " ",
                 ["Rollers", "Downs", "Ripples", "Switchback"]], "Rolling · short kickers"),
    "hilly": (["Tour of ", ["Ironridge", "Ashcombe", "Ravenmoor", "Carrick", "Stonebarrow", "Hawkspur",
                            "Glenfarrow"]], "Hilly · repeated climbs"),
    "mountain": ([["Col de", "Passo", "Alto de", "Puerto de", "Montée de"], " ",
                  ["Brume", "Ventiera", "Sombra", "Cielo", "Fenestrelle", "Calma", "Ferro", "Nuvola"]],
                 "Mountain · long climbs"),
    "timeTrial": ([["Race of Truth", "Against the Clock", "The Long Drag", "Chrono"], ": ",
                   ["Saltmarsh", "Causeway", "Polder", "Brightwater"]], "Time trial · steady sweet spot"),
    "crit": ([["Neon", "Docklands", "Midnight", "Harbour", "Arcade"], " ", ["Crit", "Circuit", "Criterium"]],
             "Crit · sprints every lap"),
    "hillRepeats": (None, "Hill repeats · same climb, again"),
    "granFondo": (["Gran Fondo ", ["Azzurra", "delle Nuvole", "Ferro", "del Sole", "Brezza"]],
                  "Gran fondo · endurance, a bit of everything"),
    "recovery": ([["Café", "Bakery", "Canal", "Riverside"], " ", ["Spin", "Loop", "Social"]],
                 "Coffee ride · easy, chatty"),
}


def course(kind, style, intensity, seed, minutes):
    seed = (31 * seed + 1000003 * TYPES.index(kind) + STYLES.index(style)) & M64
    rng = RNG(seed)
    total = min(max(minutes, 15), 1440) * 60.0
    W, C = (480.0, 300.0) if total >= 2400 else (300.0, 180.0)
    out = [["warmup", W * 0.25, g, p, "Neutral roll-out"]
           for g, p in [(0, 0.5), (0.3, 0.57), (0.5, 0.63), (0.6, 0.69)]]
    T = (total - W) - C
    if kind == "hillRepeats":
        main, name = hill_repeats(T, rng)
    else:
        main = RECIPES[kind](T, rng)
        name = ""
        for part in NAMES[kind][0]:
            name += part if isinstance(part, str) else part[rng.below(len(part))]
    scale = 1.0 if kind == "recovery" else TERRAIN[intensity]
    for block in main:
        block[3] = min(1.25, block[3] * scale)
    out += main
    out += [["cooldown", C * 0.5, g, p, "Cool-down"] for g, p in [(-0.8, 0.55), (-0.3, 0.45)]]
    return out, name, NAMES[kind][1]


RECIPES = {"flat": flat, "rolling": rolling, "hilly": hilly, "mountain": mountain, "timeTrial": time_trial,
           "crit": crit, "granFondo": gran_fondo, "recovery": recovery, "altFlats": alt_flats,
           "altHills": alt_hills}

out = sys.stdout
for line in sys.stdin:
    words = line.split()
    name = None
    subtitle = None
    if words[0] == "alternative":
        recipe, seed = words[1], int(words[2])
        seconds, rise = float.fromhex(words[3]), float.fromhex(words[4])
        ftp, mass, scale = (float.fromhex(w) for w in words[6:9])
        segments = alternative(recipe, seed, seconds, rise, words[5] == "1", ftp, mass, scale)
        for kind, length, g, p, d, label in segments:
            out.write("%s %s %s %s %s %s\n" % (kind, length.hex(), g.hex(), p.hex(), float(d).hex(),
                                               "-" if label is None else label.replace(" ", "_")))
        out.write("end\n")
        continue
    if words[0] == "course":
        blocks, name, subtitle = course(words[1], words[2], words[3], int(words[4]), int(words[5]))
        recipe = None
    else:
        recipe, seed, seconds = words
        rng = RNG(int(seed))
        T = float.fromhex(seconds)
    if recipe is None:
        pass
    elif recipe == "hillRepeats":
        blocks, name = hill_repeats(T, rng)
    else:
        blocks = RECIPES[recipe](T, rng)
    for kind, d, g, p, label in blocks:
        out.write("%s %s %s %s %s\n" % (kind, float(d).hex(), float(g).hex(), float(p).hex(),
                                        "-" if label is None else label.replace(" ", "_")))
    if name is not None:
        out.write("name %s\n" % name.replace(" ", "_"))
    if subtitle is not None:
        out.write("subtitle %s\n" % subtitle.replace(" ", "_"))
    out.write("end\n")
