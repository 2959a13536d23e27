// The race simulator's report: its rows and figures from the final standings, and its plain-text
// summary.
#include "RovanCore/Bots/RaceSim.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <unordered_map>

namespace rovancore {

namespace {

// Finishers past the fourteenth stay in the report's rows but get no line in summary().
constexpr std::size_t summaryRows = 14;
constexpr std::size_t nameUnits = 12; // UTF-16 code units of the name column
constexpr double sameGroup = 2;       // s: finish times at most this far apart are one group
constexpr double aloneAhead = 3;      // s: the winner's lead that counts as winning alone

// "%2d": at least two characters, spaces in front.
std::string twoWide(std::int64_t n) {
    // 7 becomes " 7" and 14 stays as it is. The size check also keeps the unsigned 2 - size() from
    // wrapping when the number has three digits or more.
    std::string text = voveravu::integerText(n);
    if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
    return text;
}

} // namespace

std::int64_t RaceSim::Report::attacks() const {
    // A tactic without an entry counts as 0. find() leaves the map unchanged, which operator[]
    // would not, so the method can be const.
    const auto found = tactics.find(RaceTactic::attack);
    return found == tactics.end() ? 0 : found->second;
}

RaceSim::Report RaceSim::report(const std::vector<Standing>& standings, const std::vector<BotEntry>& bots,
                                const std::vector<PersonEntry>& people,
                                std::map<RaceTactic, std::int64_t> tactics, double seconds) {
    struct Info {
        double wkg = 0;
        std::optional<BotArchetype> archetype;
    };
    // emplace keeps the first entry for an id and bots go in first, so a bot's figures win if a
    // person has the same id.
    std::unordered_map<std::string, Info> info;
    for (const BotEntry& bot : bots)
        info.emplace(bot.id, Info{bot.wkg, bot.archetype});
    for (const PersonEntry& person : people)
        info.emplace(person.id, Info{person.wkg, std::nullopt});

    Report report;
    std::vector<double> times;
    for (const Standing& standing : standings) {
        const auto found = info.find(standing.id);
        // An id found in neither list still gets a row, with 0 W/kg and no archetype.
        const Info rider = found == info.end() ? Info{} : found->second;
        report.finishers.push_back(
            {standing.name, !standing.isBot, rider.wkg, standing.time, standing.position, rider.archetype});
        // A rider without a time has a row but takes no part in the groups or the winning margin.
        if (standing.time) times.push_back(*standing.time);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        report.finishGroups = 1;
        // Each gap is measured to the rider just in front, not to the head of the group: times of
        // 100, 101.5, 103 and 106 s have gaps of 1.5, 1.5 and 3, so they make two groups. The sort
        // above is what makes neighbours comparable.
        for (std::size_t i = 1; i < times.size(); ++i)
            if (times[i] - times[i - 1] > sameGroup) ++report.finishGroups;
    }
    // A lead of exactly 3 s counts, and a single timed finisher never won alone.
    report.wonAlone = times.size() >= 2 && times[1] - times[0] >= aloneAhead;

    // The first of equal strength in bot order; none without bots.
    const BotEntry* strongest = nullptr;
    for (const BotEntry& bot : bots)
        if (!strongest || bot.wkg > strongest->wkg) strongest = &bot;
    // The winner is whoever stands first in the caller's order; the times are not consulted here.
    const std::optional<std::string> winner =
        standings.empty() ? std::nullopt : std::optional<std::string>(standings.front().id);
    const std::optional<std::string> best =
        strongest ? std::optional<std::string>(strongest->id) : std::nullopt;
    // Two empty optionals are equal, so no standings and no bots together give true, while
    // standings without bots give false.
    report.strongestWon = winner == best;

    for (const PersonEntry& person : people)
        report.aloneSeconds.emplace(person.name, person.alone);
    report.tactics = std::move(tactics);
    report.seconds = seconds;
    return report;
}

std::string RaceSim::Report::summary() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < finishers.size() && i < summaryRows; ++i) {
        const Finisher& f = finishers[i];
        std::string line = "  " + twoWide(f.place) + ". " + utf16Padded(f.name, nameUnits) + " " +
                           voveravu::fixedText(f.wkg, 2) + " W/kg  " +
                           (f.time ? Format::clock(*f.time) : "DNF");
        if (f.isPerson) line += "  ← person";
        if (f.archetype) line += "  " + title(*f.archetype);
        lines.push_back(std::move(line));
    }

    // Largest count first; equal counts in the tactics' own order, so the line is always the same.
    std::vector<std::pair<RaceTactic, std::int64_t>> counts(tactics.begin(), tactics.end());
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The line is written even when no tactic was counted. With sitIn 9, pull 5 and attack 5 it
    // reads "  tactics: sitIn 9, pull 5, attack 5".
    std::string taken = "  tactics: ";
    for (std::size_t i = 0; i < counts.size(); ++i)
        taken += (i > 0 ? ", " : "") + std::string(toRaw(counts[i].first)) + " " +
                 voveravu::integerText(counts[i].second);
    lines.push_back(std::move(taken));

    lines.push_back("  groups at the finish: " + voveravu::integerText(finishGroups) +
                    " · won alone: " + (wonAlone ? "true" : "false") +
                    " · strongest bot won: " + (strongestWon ? "true" : "false"));
    // The fraction of a second is dropped, not rounded: 59.9 shows as 59 s.
    for (const auto& [name, alone] : aloneSeconds)
        lines.push_back("  " + name + " rode alone for " +
                        voveravu::integerText(voveravu::truncated<std::int64_t>(alone)) + " s");

    // Line breaks go between lines only, so the text doesn't end in one.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

} // namespace rovancore
