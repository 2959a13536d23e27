// The built-in banter as the rider application reads it, checked against the data files it is built
// from and against what a line must be: the counts per personality and moment, the length, the
// placeholders a moment may use, and the lines that set each voice.
#include "RovanCore/Rider/BanterLines.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Rider/BanterLineTables.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/SourceDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace rovancore;

namespace {

// Also the number of columns in the table of counts below, which is written for eight
// personalities in the order of `allPersonalities`.
constexpr std::size_t personalities = allPersonalities.size();
// Relies on the order of `allBanterEvents`: positions 0 to 17 are the general moments, and
// `forkAhead` at 18 is the first later one.
constexpr std::size_t generalEvents = 18; // warmup ... lostToYou

std::string where(Personality personality, BanterEvent event) {
    return std::string(toRaw(personality)) + " " + std::string(toRaw(event));
}

} // namespace

TEST(BanterEvent, CasesAndRawValues) {
    // 18 general moments, 3 about the route (18 to 20) and 8 about tactics (21 to 28). The
    // positions checked below are where the groups begin, and the counting test splits its totals
    // there.
    ASSERT_EQ(allBanterEvents.size(), 29u);
    EXPECT_EQ(allBanterEvents.front(), BanterEvent::warmup);
    EXPECT_EQ(allBanterEvents.back(), BanterEvent::jerseyYou);
    EXPECT_EQ(allBanterEvents[18], BanterEvent::forkAhead);
    EXPECT_EQ(allBanterEvents[21], BanterEvent::coverAttack);
    std::set<std::string_view> situations;
    for (const BanterEvent event : allBanterEvents) {
        EXPECT_EQ(banterEventFromRaw(toRaw(event)), event) << toRaw(event);
        // `insert` reports false when the text is already in the set, so two moments with the same
        // description fail here.
        EXPECT_TRUE(situations.insert(situation(event)).second) << toRaw(event);
    }
    EXPECT_EQ(banterEventFromRaw("finalKm"), BanterEvent::finalKm);
    for (const char* refused : {"finalkm", "FinalKm", "FINALKM", "finalKm ", "final_km", ""})
        EXPECT_FALSE(banterEventFromRaw(refused)) << refused;
    EXPECT_EQ(situation(BanterEvent::finalKm), "There's under a kilometre to the finish.");
    EXPECT_EQ(situation(BanterEvent::jerseyYou),
              "The human is wearing the leader's jersey for climbs or sprints.");
}

TEST(BanterLines, EveryCellOfTheDataNamesAKnownPersonalityAndMoment) {
    // A misspelt name in a data file would otherwise drop its lines without a word.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    // Goes over the raw cells rather than asking by personality and moment, since a lookup with
    // known names would never come across a misspelt one.
    for (const banterdata::Cell& cell : banterdata::cells) {
        EXPECT_TRUE(personalityFromRaw(cell.personality)) << cell.personality;
        EXPECT_TRUE(banterEventFromRaw(cell.event)) << cell.personality << " " << cell.event;
        // A pair may have only one cell; a second one for the same voice and moment fails here.
        EXPECT_TRUE(seen.insert({cell.personality, cell.event}).second)
            << cell.personality << " " << cell.event;
    }
}

TEST(BanterLines, CountsPerPersonalityAndMoment) {
    // Rows warmup ... lostToYou; columns roaster, friendly, hype, coach, deadpan, rival, chaotic,
    // philosopher. Every later moment has 2 lines for every personality.
    constexpr int general[generalEvents][personalities] = {
        {3, 3, 3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 2, 2}, {4, 3, 3, 2, 3, 3, 3, 2},
        {4, 3, 3, 2, 3, 3, 3, 2}, {3, 3, 3, 3, 2, 3, 2, 2}, {2, 2, 2, 2, 2, 2, 1, 2},
        {2, 2, 2, 2, 1, 2, 1, 2}, {3, 2, 2, 2, 2, 2, 2, 2}, {4, 2, 2, 2, 2, 2, 2, 2},
        {2, 2, 2, 2, 2, 1, 1, 2}, {3, 2, 2, 1, 1, 2, 1, 2}, {2, 2, 2, 1, 1, 2, 2, 2},
        {3, 3, 2, 3, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 2}, {2, 2, 2, 2, 2, 2, 1, 2},
        {3, 2, 3, 1, 2, 3, 3, 2}, {3, 2, 2, 2, 2, 2, 1, 2}, {3, 2, 2, 2, 2, 2, 1, 2}};
    std::size_t all = 0, generalTotal = 0, route = 0, tactics = 0;
    for (std::size_t p = 0; p < personalities; ++p) {
        for (std::size_t e = 0; e < allBanterEvents.size(); ++e) {
            const std::size_t count = BanterLines::lines(allPersonalities[p], allBanterEvents[e]).size();
            // The table is indexed by moment first, then personality. The condition also keeps
            // later moments from reading past its 18 rows.
            const std::size_t expected = e < generalEvents ? general[e][p] : 2;
            EXPECT_EQ(count, expected) << where(allPersonalities[p], allBanterEvents[e]);
            // The statement after this one picks the total to add to by position: below 18
            // general, 18 to 20 route, from 21 on tactics. With two lines for each of eight
            // voices, that makes 3 * 8 * 2 = 48 and 8 * 8 * 2 = 128, and 307 + 48 + 128 = 483.
            all += count;
            (e < generalEvents ? generalTotal : e < 21 ? route : tactics) += count;
        }
    }
    EXPECT_EQ(generalTotal, 307u);
    EXPECT_EQ(route, 48u);
    EXPECT_EQ(tactics, 128u);
    EXPECT_EQ(all, 483u);
    // The table holds as many lines as the lookups hand out together; a line that no lookup
    // reaches would push this count above the sum.
    EXPECT_EQ(std::size(banterdata::lines), 483u);
}

TEST(BanterLines, EachLineIsShortAndUsesOnlyItsMomentsPlaceholders) {
    // Placeholders tied to certain moments. `{user}` is not listed because it may stand in any
    // line; a new placeholder must be added here or each line using it fails.
    const std::map<std::string, std::set<BanterEvent>> only = {
        {"{grade}", {BanterEvent::climbAhead}},
        {"{len}", {BanterEvent::climbAhead}},
        {"{cad}", {BanterEvent::lowCadence}},
        {"{gap}", {BanterEvent::leading}},
        {"{left}", {BanterEvent::finalKm}},
        {"{route}", {BanterEvent::routeChoice}},
        {"{seg}", {BanterEvent::segmentTaken, BanterEvent::segmentLost}},
        {"{boost}", {BanterEvent::powerUp}},
        {"{pr}", {BanterEvent::yourPR}},
    };
    // The second alternative catches a brace without its partner. "{grade" yields the token "{",
    // which is in no rule and so fails, and a misspelt "{Grade}" fails in the same way.
    const std::regex braces(R"(\{[^}]*\}|[{}])");
    // Lives across all voices and moments, so a line may appear only once in the whole banter. The
    // keys are views and rely on the line texts staying in place after each lookup.
    std::map<std::string_view, std::string> firstSeen;
    for (const Personality personality : allPersonalities) {
        for (const BanterEvent event : allBanterEvents) {
            std::set<std::string> used;
            for (const std::string_view line : BanterLines::lines(personality, event)) {
                // The regex iterator works on a `std::string` and keeps pointing into it, so the
                // copy needs a name and must outlive the loop.
                const std::string text(line);
                // Counted in characters as a reader sees them, not in bytes: an accented letter
                // may take several bytes in UTF-8 but counts once. Placeholders count as written,
                // before a value is put in.
                const std::size_t length = graphemeCount(line);
                EXPECT_TRUE(length >= 4 && length <= 67) << length << " characters: " << text;
                for (auto it = std::sregex_iterator(text.begin(), text.end(), braces);
                     it != std::sregex_iterator(); ++it) {
                    const std::string token = it->str();
                    used.insert(token);
                    const auto rule = only.find(token);
                    EXPECT_TRUE(token == "{user}" || (rule != only.end() && rule->second.count(event)))
                        << where(personality, event) << ": " << token << " in " << text;
                }
                // The value is followed by the word, so "{grade}% ahead" would fail.
                if (text.find("{grade}") != std::string::npos) {
                    EXPECT_NE(text.find("{grade} percent"), std::string::npos) << text;
                }
                // `emplace` leaves an existing entry alone, so on a repeat `at->second` still
                // names the voice and moment that had the line first.
                const auto [at, fresh] = firstSeen.emplace(line, where(personality, event));
                EXPECT_TRUE(fresh) << "said twice, also by " << at->second << ": " << text;
            }
            // A moment that has a value to tell gets it told in at least one line of each voice.
            for (const auto& [token, events] : only)
                if (events.count(event)) {
                    // The tokens were gathered over all lines of this voice and moment, so they
                    // may be spread out: for `climbAhead`, one line can give `{grade}` and another
                    // `{len}`.
                    EXPECT_TRUE(used.count(token)) << where(personality, event) << " never uses " << token;
                }
        }
    }
}

TEST(BanterLines, LinesThatSetTheVoices) {
    using P = Personality;
    using E = BanterEvent;
    // Compares the whole line, punctuation included, but not its place in the list, so lines may
    // be added around it.
    const auto has = [](P p, E e, std::string_view line) {
        const auto lines = BanterLines::lines(p, e);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const auto halfway = BanterLines::lines(P::deadpan, E::halfway);
    // Asserted, not expected, because the next check reads the first element.
    ASSERT_EQ(halfway.size(), 1u);
    EXPECT_EQ(halfway[0], "Fifty percent complete. Remaining suffering: fifty percent.");
    EXPECT_TRUE(
        has(P::coach, E::climbAhead, "{grade} percent coming. Keep the cadence up, around eighty-five."));
    EXPECT_TRUE(has(P::roaster, E::segmentTaken, "{seg}? Mine now. Try not to cry."));
    const auto cracked = BanterLines::lines(P::deadpan, E::cracked);
    ASSERT_EQ(cracked.size(), 2u);
    EXPECT_EQ(cracked[0], "Reserve depleted. Power output reduced. This is unfortunate.");
    EXPECT_EQ(cracked[1], "I have cracked. The data is unambiguous.");
}

TEST(BanterLines, TheBuiltInTablesAreTheDataFiles) {
    // Read with the program's own JSON reader, independently of the build step that transcribes
    // them: a quote or backslash mangled on the way, or a stale table, shows here.
    namespace fs = std::filesystem;
    // Reads the data from the source tree, so the test needs that tree to be there when it runs.
    const fs::path folder = fs::path(rovantest::sourceDir()) / "Content" / "Banter";
    for (const Personality personality : allPersonalities) {
        const fs::path file = folder / (std::string(toRaw(personality)) + ".json");
        const auto read = voveravu::AtomicFile::read(file, 1 << 20);
        // Stops before the bytes are parsed, so a missing file is reported by its name and not as
        // a JSON error.
        ASSERT_EQ(read.status, voveravu::FileRead::Status::ok) << file;
        const JSONValue json = JSONValue::parse(read.bytes);
        const JSONValue* lines = json.find("lines");
        ASSERT_TRUE(lines && lines->isObject()) << file;
        for (const BanterEvent event : allBanterEvents) {
            // Holds views, so `json` has to live until the comparison is done. A moment that the
            // file leaves out keeps this empty, and the built-in list must then be empty too.
            std::vector<std::string_view> expected;
            if (const JSONValue* list = lines->find(toRaw(event)))
                for (const JSONValue& line : list->elements())
                    expected.push_back(line.asString());
            const auto built = BanterLines::lines(personality, event);
            // Copied into a vector so that both sides have the same type; the comparison covers
            // the order of the lines as well as their text.
            EXPECT_EQ(std::vector<std::string_view>(built.begin(), built.end()), expected)
                << where(personality, event);
        }
    }
}
