// The recipes of the course generator. Every draw is made in the order written, also where its
// step then lays out nothing, so that the stream of a seed stays the same.
#include "RovanCore/Courses/CourseRecipes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace rovancore {

namespace {

using Block = CourseGenerator::Block;
using Kind = Segment::Kind;

// The pct that belongs to a grade, so that the recipes share one rule for it. Some then shift the
// result on purpose: rolling adds 0.03 on its kickers, mountain takes 94% of it on its climbs.
double P(double grade) {
    return CourseGenerator::pctForGrade(grade);
}

double clampTo(double x, double lo, double hi) {
    return std::max(lo, std::min(hi, x));
}

// A double in [lo, hi], the upper end included.
double R(SeededRNG& rng, double lo, double hi) {
    return rng.uniformClosed(lo, hi);
}

// Costs one draw whatever the table. N comes from the table's type, so the index range follows
// when a word is added.
template <std::size_t N> std::string_view pick(SeededRNG& rng, const std::array<std::string_view, N>& words) {
    return words[rng.index(N)];
}

// A main duration that is not finite would never be filled.
double checked(double seconds) {
    // With an infinite T, rem = T - sum would stay infinite and the loops would add blocks without
    // end; a NaN would fail every comparison and leave the loops at once.
    if (!std::isfinite(seconds)) throw std::invalid_argument("a course recipe needs a finite duration");
    return seconds;
}

// Lays out blocks into a list.
struct Layout {
    std::vector<Block> blocks;
    void add(Kind kind, double duration, double grade, double pct,
             std::optional<std::string> label = std::nullopt) {
        // The values go in by position, so this line depends on the order of Block's fields. The
        // last two stay empty for every block laid out here.
        blocks.push_back({kind, duration, grade, pct, std::move(label), std::nullopt, std::nullopt});
    }
};

// Words are chosen by position: reordering, adding or removing one in these tables changes the
// names that existing seeds give.
constexpr std::array<std::string_view, 10> climbStems{"Raven",      "Ashcombe", "Hollin", "Carrow",
                                                      "Blackthorn", "Penmark",  "Wether", "Stagsden",
                                                      "Kettle",     "Morrow"};
constexpr std::array<std::string_view, 6> flatEfforts{"Echelon",  "Chase the break", "Pull at the front",
                                                      "Headwind", "Tempo train",     "Bridge the gap"};
constexpr std::array<std::string_view, 4> colPrefixes{"Col de", "Passo", "Alto de", "Puerto de"};
constexpr std::array<std::string_view, 8> colStems{"Lune", "Ventoux-Petit", "Grigio", "Sombra",
                                                   "Azur", "Ferro",         "Cielo",  "Brezza"};

} // namespace

std::string CourseRecipes::climbNameFor(SeededRNG& rng) {
    const std::string stem(pick(rng, climbStems));
    // The stem is drawn before the form. All five forms are built for it and one is kept, so a
    // name costs two draws.
    const std::array<std::string, 5> forms{"C\u00F4te de " + stem, "Mur de " + stem, stem + " Hill",
                                           stem + " Bank", "The " + stem + " Wall"};
    return forms[rng.index(forms.size())];
}

// Alternates stretches of rollers with labelled efforts and closes with a sprint. sum counts whole
// sections, though the rollers may leave up to 1 s of one unfilled, so the blocks can add up to
// slightly less than T.
std::vector<Block> CourseRecipes::flat(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    if (T <= 1) return {};
    double sum = 0;
    double rem = T;
    while (rem > 1) {
        // The closing stretch: with 180 s left, 120 s flat and then a 60 s sprint. A T of 60 s or
        // less is all sprint.
        if (rem < 210) {
            if (rem - 60 > 0) out.add(Kind::flat, rem - 60, 0.3, 0.74);
            out.add(Kind::effort, std::min(rem, 60.0), 1.0, 1.05, "Sprint to the line");
            break;
        }
        // Holding back 150 s keeps room for the full 60 s sprint with some flat before it. As rem
        // is at least 210 here, the section is at least 60 s long.
        const double section = std::min(R(rng, 200, 380), rem - 150);
        double left = section;
        do { // rollers
            const double d = R(rng, 60, 130);
            const double g = R(rng, -0.6, 1.0);
            out.add(Kind::flat, std::min(d, left), g, P(g));
            left = left - std::min(d, left);
        } while (left > 1);
        sum += section;
        rem = T - sum;
        // An effort lasts at most 180 s, so starting one only above 330 s again leaves more than
        // 150 s for the finish.
        if (rem > 330) {
            const double b = R(rng, 90, 180);
            const double g = R(rng, 0.3, 1.2);
            const double p = R(rng, 0.86, 0.95);
            out.add(Kind::effort, b, g, p, std::string(pick(rng, flatEfforts)));
            sum += b;
            rem = T - sum;
        }
    }
    return std::move(out.blocks);
}

// Repeats kicker, descent and flat until T is used up, cutting the last pieces to what is left.
// With T = 200 and draws of 100, 60 and 90 s, the flat is cut to 40 s and the loop ends. A
// remainder of 1 s or less is dropped.
std::vector<Block> CourseRecipes::rolling(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    double sum = 0;
    double rem = T;
    while (rem > 1) {
        double g = R(rng, 2.5, 5.5); // kicker
        double d = R(rng, 45, 150);
        double m = std::min(rem, d);
        if (m > 1) {
            out.add(Kind::climb, m, g, P(g) + 0.03);
            sum += m;
        }
        g = R(rng, -4.5, -2.0); // descent
        d = R(rng, 40, 90);
        rem = T - sum;
        m = std::min(rem, d);
        if (m > 1) {
            out.add(Kind::descent, m, g, P(g));
            sum += m;
            rem = T - sum;
        }
        g = R(rng, 0, 1); // flat
        d = R(rng, 45, 140);
        m = std::min(rem, d);
        if (m > 1) {
            out.add(Kind::flat, m, g, P(g));
            sum += m;
            rem = T - sum;
        }
    }
    return std::move(out.blocks);
}

// Each round is an approach, one named climb in several pieces and a descent. Once T runs out
// within a round, the later steps still draw but add nothing.
std::vector<Block> CourseRecipes::hilly(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    double sum = 0;
    double rem = T;
    while (rem > 1) {
        double g = R(rng, 0, 1.5); // approach
        double d = R(rng, 110, 220);
        double m = std::min(rem, d);
        if (m > 1) {
            out.add(Kind::flat, m, g, P(g));
            sum += m;
        }
        const std::string name = climbNameFor(rng);
        const double length = R(rng, 180, 480);
        const double mean = R(rng, 4, 7);
        for (double left = length;;) {
            // Worked out afresh before each piece, and once more on the way out of the loop, so
            // that the descent below sees the time really left.
            rem = T - sum;
            if (!(left > 1 && rem > 1)) break;
            d = R(rng, 50, 110);
            g = clampTo(mean + R(rng, -1.3, 1.6), 2.5, 10);
            const double piece = std::min(d, left);
            m = std::min(rem, piece);
            if (m > 1) {
                // All pieces of a climb carry the same name, while each has a grade of its own
                // around the climb's mean.
                out.add(Kind::climb, m, g, P(g), name);
                sum += m;
            }
            left = left - piece;
        }
        g = R(rng, -6, -3); // descent
        d = R(rng, 100, 200);
        m = std::min(rem, d);
        if (m > 1) {
            out.add(Kind::descent, m, g, P(g));
            sum += m;
            rem = T - sum;
        }
    }
    return std::move(out.blocks);
}

std::vector<Block> CourseRecipes::mountain(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    // T is split evenly over one, two or three cols. For T = 3600 there are two of 1800 s each:
    // 180 s approach, 1224 s climb, 30 s summit and 366 s descent.
    const int climbs = T < 2100 ? 1 : T < 4200 ? 2 : 3;
    const double q = T / climbs;
    const double approach = 0.1 * q;
    const double climb = 0.68 * q;
    // What the approach, the climb and the 30 s summit leave of the share, but at least 30 s. For
    // a very short T that minimum makes the course longer than T.
    const double descent = std::max(30.0, ((q - approach) - climb) - 30);
    for (int n = 0; n < climbs; ++n) {
        out.add(Kind::flat, approach * 0.5, 0.8, P(0.8));
        out.add(Kind::flat, approach * 0.5, 2, P(2));
        const std::string_view prefix = pick(rng, colPrefixes);
        const std::string name = std::string(prefix) + " " + std::string(pick(rng, colStems));
        const double mean = R(rng, 5.8, 7.4);
        if (climb > 1) {
            double left = climb;
            for (int i = 0; left > 1; ++i) {
                const double d = R(rng, 90, 160);
                const double piece = std::min(d, left);
                // Eases a long climb where between 29% and 41% of it is left, never within its
                // first three pieces. For a climb of 1224 s that is from about 502 down to 355 s
                // left. A breather takes its fixed grade without a draw, so the number of draws
                // depends on where the pieces fall.
                const bool breather = climb > 900 && std::fabs(left / climb - 0.35) < 0.06 && i > 2;
                const double g = breather ? 2.5 : clampTo(mean + R(rng, -1.5, 1.8), 3.5, 10.5);
                out.add(Kind::climb, piece, g, P(g) * 0.94, name);
                left = left - piece;
            }
        }
        out.add(Kind::flat, 30, 0.5, 0.6); // summit
        const double g = R(rng, -7, -5);
        out.add(Kind::descent, descent, g, P(g));
    }
    return std::move(out.blocks);
}

std::vector<Block> CourseRecipes::timeTrial(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    // A tenth of T, capped at 120 s, which is reached at T = 1200. For T = 1800 the steady body
    // before it is 1680 s.
    const double finale = std::min(0.1 * T, 120.0);
    double body = T - finale;
    if (body > 1) {
        do {
            const double d = R(rng, 120, 240);
            const double g = R(rng, -0.5, 1.6);
            // Pct follows the grade only weakly here, to keep the effort steady: 0.894 at -0.5 and
            // about 0.919 at 1.6.
            out.add(Kind::flat, std::min(d, body), g, g * 0.012 + 0.9);
            body = body - std::min(d, body);
        } while (body > 1);
    }
    out.add(Kind::effort, finale, 1.0, 1.0, "Empty the tank");
    return std::move(out.blocks);
}

std::vector<Block> CourseRecipes::crit(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    std::int64_t lap = 1;
    double laidOut = 0;
    double rem = T;
    while (rem > 150) {
        const double length = R(rng, 120, 170);
        // What a lap has left for its two flat parts after the 25 s sprint and the 40 s kicker. A
        // lap of 150 s leaves 85 s: 51 s before the sprint and 34 s after it.
        const double h = std::min(rem, length) - 25 - 40;
        const double cruise = h <= 20 ? 12 : 0.6 * h;
        const double rest = h <= 20 ? 20 : h;
        out.add(Kind::flat, cruise, 0.2, 0.74);
        out.add(Kind::effort, 25, 1.0, 1.3, "Lap " + std::to_string(lap) + " sprint");
        out.add(Kind::flat, 0.4 * rest, -0.3, 0.62);
        out.add(Kind::climb, 40, 6.5, 1.12);
        lap += 1;
        laidOut = laidOut + ((rest + 25) + 40);
        rem = T - laidOut;
    }
    // The bell lap takes the last 150 s or less: with 100 s left, 70 s flat and a 30 s sprint.
    if (rem > 1) {
        out.add(Kind::flat, std::max(1.0, rem - 30), 0.2, 0.75);
        out.add(Kind::effort, std::min(rem, 30.0), 1.0, 1.5, "Bell lap sprint");
    }
    return std::move(out.blocks);
}

CourseRecipes::Repeats CourseRecipes::hillRepeats(double T, SeededRNG& rng) {
    checked(T);
    // Keeps the cast to a 64-bit integer below in range, since converting a larger double is
    // undefined. 420 is the shorter cycle, 270 s up and 150 s down, so the test also covers the
    // longer one.
    if ((T + 150) / 420 >= 0x1p62) throw std::invalid_argument("too many hill repeats");
    Layout out;
    const std::string name = climbNameFor(rng);
    const double a = R(rng, 5.5, 7.5);
    const double repeat = T >= 2700 ? 360 : 270;
    // The last climb has no descent after it, hence the 150 s added to T before dividing by a full
    // cycle. T = 1800 gives 1950 / 420, so 4 repeats. There is always at least one, even if T is
    // shorter than a climb.
    const auto count =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::trunc((T + 150) / (150 + repeat))));
    // The time the repeats leave over goes in front of them: for T = 1800 that is 1800 - (450 +
    // 1080) = 270 s. A lead-in of 5 s or less is dropped.
    const double leadIn = T - (150 * static_cast<double>(count - 1) + repeat * static_cast<double>(count));
    if (std::max(leadIn, 0.0) > 5) out.add(Kind::flat, leadIn, 0.8, P(0.8));
    const std::string total = std::to_string(count);
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::string label = name + " \u00B7 " + std::to_string(i) + "/" + total;
        // The second half of each climb is 1.4 steeper than the first, and the grades are the same
        // in every repeat.
        out.add(Kind::climb, repeat * 0.5, a - 0.6, P(a - 0.6), label);
        out.add(Kind::climb, repeat * 0.5, a + 0.8, P(a + 0.8), label);
        if (i < count) out.add(Kind::descent, 150, -a, 0.5);
    }
    return {std::move(out.blocks), name + " \u00D7" + total};
}

// Strings together chunks of 480 to 900 s, each laid out by flat, rolling or hilly from the same
// generator. A change to the draws of one of those three therefore changes the fondos of existing
// seeds too.
std::vector<Block> CourseRecipes::granFondo(double T, SeededRNG& rng) {
    checked(T);
    std::vector<Block> out;
    double sum = 0;
    double rem = T;
    while (rem > 1) {
        const double length = R(rng, 480, 900);
        const std::size_t kind = rng.index(3);
        const double chunk = std::min(length, rem);
        std::vector<Block> blocks = kind == 0   ? flat(chunk, rng)
                                    : kind == 1 ? rolling(chunk, rng)
                                                : hilly(chunk, rng);
        for (Block& block : blocks) {
            // Efforts become plain flat road without a label, while the named climbs of hilly keep
            // theirs. The lower pct below applies to every block: a sprint at 1.05 ends up as flat
            // road at about 0.977.
            if (block.kind == Kind::effort) {
                block.kind = Kind::flat;
                block.label.reset();
            }
            block.pct *= 0.93;
            out.push_back(std::move(block));
        }
        sum += chunk;
        rem = T - sum;
    }
    return out;
}

std::vector<Block> CourseRecipes::recovery(double T, SeededRNG& rng) {
    checked(T);
    Layout out;
    if (T <= 1) return {};
    double rem = T;
    do {
        const double d = R(rng, 120, 300);
        const double g = R(rng, -1, 0.8);
        // Pct is drawn on its own and not taken from the grade, so a rise does not ask for more.
        const double p = R(rng, 0.5, 0.6);
        out.add(Kind::flat, std::min(d, rem), g, p);
        rem = rem - std::min(d, rem);
    } while (rem > 1);
    return std::move(out.blocks);
}

} // namespace rovancore
