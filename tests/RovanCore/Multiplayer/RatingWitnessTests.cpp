/*
 * Checks the record of the days on which keys were seen, and the weight a key's rating earns from
 * it. A key has a first day, a last day, a count of distinct days and an optional bot mark; saw
 * updates these, merge joins two records and weight reads them. A record that outgrows maxKeys
 * drops its oldest sightings. The last tests cover the JSON file: encoded and decode must
 * round-trip, and load must keep aside a file it cannot read.
 */
#include "RovanCore/Multiplayer/RatingWitness.hpp"

#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using Seen = RatingWitness::Seen;

namespace {

constexpr double day = 86'400;
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

Bytes key(std::uint8_t fill) {
    return Bytes(32, fill);
}

std::string hexOf(std::uint8_t fill) {
    return voveravu::hex(key(fill));
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(RatingWitness, Sightings) {
    RatingWitness w;
    // Times in seconds are cut to whole days, so both sightings fall on day 10 and count once.
    w.saw(key(1), false, 10 * day + 5);
    w.saw(key(1), false, 10 * day + 500);
    EXPECT_EQ(w.seen(key(1)), (Seen{10, 10, 1, std::nullopt}));
    w.saw(key(1), false, 11 * day);
    EXPECT_EQ(w.seen(key(1)), (Seen{10, 11, 2, std::nullopt}));
    w.saw(key(1), true, 3 * day);
    EXPECT_EQ(w.seen(key(1)), (Seen{10, 11, 2, true})) << "an earlier sighting only marks the bot";
    w.saw(key(1), false, 12 * day);
    EXPECT_EQ(w.seen(key(1)), (Seen{10, 12, 3, true})) << "the bot flag stays";

    // Keys that are not 32 bytes long are ignored and leave no record at all.
    const RatingWitness before = w;
    w.saw(Bytes(31, 2), false, day);
    w.saw(Bytes(33, 2), false, day);
    EXPECT_EQ(w, before);

    // Stored days are not range-checked: the count saturates instead of overflowing.
    w.keys[hexOf(3)] = Seen{least, 0, most, std::nullopt};
    w.saw(key(3), false, day);
    EXPECT_EQ(w.keys[hexOf(3)], (Seen{least, 1, most, std::nullopt}));
}

TEST(RatingWitness, OverflowDropsTheLeastRecentlySeen) {
    RatingWitness w(10);
    // Keys 1..10 last seen on days 5, 5, 1, 1, 9, ... so the two first by (last, hex) are 3 and 4.
    const std::int64_t lastDay[] = {5, 5, 1, 1, 9, 9, 9, 9, 9, 9};
    for (std::uint8_t i = 1; i <= 10; ++i)
        w.saw(key(i), false, static_cast<double>(lastDay[i - 1]) * day);
    EXPECT_EQ(w.keys.size(), 10u);
    // The eleventh key passes the limit, and the record is then cut to nine tenths of it rather
    // than just to the limit, so the next new key fits without another cut.
    w.saw(key(11), false, 20 * day);
    EXPECT_EQ(w.keys.size(), 9u) << "11 - 10 x 9 / 10 = 2 keys go";
    EXPECT_FALSE(w.seen(key(3)));
    EXPECT_FALSE(w.seen(key(4)));
    EXPECT_TRUE(w.seen(key(1)));

    // Ties on the day go by key text.
    RatingWitness tie(2);
    tie.saw(key(0xbb), false, day);
    tie.saw(key(0xaa), false, day);
    tie.saw(key(0xcc), false, day); // 3 - 2 x 9 / 10 = 2 go
    ASSERT_EQ(tie.keys.size(), 1u);
    EXPECT_TRUE(tie.seen(key(0xcc)));
}

TEST(RatingWitness, Weights) {
    const double now = 100 * day;
    // A bot weighs 0. Otherwise the results fit 0.05 + 0.95 x (age / 30) x (days / 8), with both
    // fractions held between 0 and 1: an age of 15 days and 4 days seen give 0.05 + 0.95 x 0.25 =
    // 0.2875. The lowest possible first day would overflow a plain 100 - first.
    const struct {
        const char* what;
        std::optional<Seen> seen;
        double weight;
    } cases[] = {
        {"never seen", std::nullopt, 0.05},
        {"bot, long known", Seen{0, 100, 50, true}, 0},
        {"bot flag false counts as absent", Seen{0, 100, 50, false}, 1},
        {"first seen today", Seen{100, 100, 1, std::nullopt}, 0.05},
        {"half the age, half the days", Seen{85, 100, 4, std::nullopt}, 0.2875},
        {"full", Seen{70, 100, 8, std::nullopt}, 1},
        {"first in the future", Seen{120, 120, 9, std::nullopt}, 0.05},
        {"no days", Seen{0, 100, 0, std::nullopt}, 0.05},
        {"absurd first", Seen{least, 100, most, std::nullopt}, 1},
        {"absurd future first", Seen{most, 100, most, std::nullopt}, 0.05},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RatingWeight::of(c.seen, now), c.weight) << c.what;
    RatingWitness w;
    w.saw(key(1), false, now);
    EXPECT_DOUBLE_EQ(w.weight(key(1), now), 0.05);
    EXPECT_DOUBLE_EQ(w.weight(key(2), now), 0.05);
}

TEST(RatingWitness, Merge) {
    RatingWitness mine(10), theirs(99);
    mine.keys[hexOf(1)] = Seen{11, 20, 2, true};
    theirs.keys[hexOf(1)] = Seen{10, 12, 3, std::nullopt};
    theirs.keys[hexOf(2)] = Seen{1, 2, 2, false};
    // The earlier first day, the later last day and the larger day count win. Counts are not
    // added, since both records may have seen the key on the same day. The bot mark survives a
    // side without one, and the limit stays the receiver's.
    mine.merge(theirs);
    EXPECT_EQ(mine.keys[hexOf(1)], (Seen{10, 20, 3, true}));
    EXPECT_EQ(mine.keys[hexOf(2)], (Seen{1, 2, 2, false}));
    EXPECT_EQ(mine.maxKeys, 10);
}

TEST(RatingWitness, FileForm) {
    RatingWitness w(7);
    w.saw(key(1), false, day);
    w.saw(key(2), true, 2 * day);
    const Bytes file = w.encoded();
    // `bot` is written only when it is known, so key 1's record has just three fields.
    EXPECT_EQ(std::string(file.begin(), file.end()),
              R"({"keys":{")" + hexOf(1) + R"(":{"first":1,"last":1,"days":1},")" + hexOf(2) +
                  R"(":{"first":2,"last":2,"days":1,"bot":true}},"maxKeys":7})");
    EXPECT_EQ(RatingWitness::decode(file), w);

    const std::string k = hexOf(1);
    const struct {
        std::string text;
        bool reads;
    } cases[] = {
        {R"({"keys": {}})", false},
        {R"({"maxKeys": 5})", false},
        {R"({"keys": {}, "maxKeys": 5.5})", false},
        {R"({"keys": {")" + k + R"(": {"first": 1, "last": 2}}, "maxKeys": 5})", false},
        {R"({"keys": {")" + k + R"(": {"first": 1, "last": 2, "days": 1, "bot": 1}}, "maxKeys": 5})", false},
        {R"({"keys": {")" + k + R"(": {"first": 1, "last": 2, "days": 1}}, "maxKeys": 5})", true},
    };
    for (const auto& c : cases) {
        // Only a JSONError counts as a refusal; another exception would fail the test.
        bool read = true;
        try {
            const RatingWitness decoded = RatingWitness::decode(voveravu::view(c.text));
            if (c.reads) {
                EXPECT_EQ(decoded.keys.at(k).bot, std::nullopt);
            }
        } catch (const JSONError&) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.text;
    }
}

TEST(RatingWitness, AnUnusableFileIsMovedAsideNotOverwritten) {
    rovantest::TempDir dir;
    const auto path = dir.path / "witness.json";
    std::vector<std::string> lines;
    const voveravu::FileLog log = [&](std::string_view line) { lines.emplace_back(line); };

    // A file that does not exist is an ordinary start: an empty witness and no log line.
    const auto absent = RatingWitness::load(path, 5000, log);
    EXPECT_TRUE(absent.mayWrite);
    EXPECT_EQ(absent.witness, RatingWitness(5000));

    // One malformed record among good ones: nothing is read, and the file is kept aside.
    const std::string broken = R"({"keys": {")" + hexOf(1) + R"(": {"first": 1, "last": 2, "days": 1}, ")" +
                               hexOf(2) + R"(": {"first": 1}}, "maxKeys": 200000})";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // load reads it.
    std::ofstream(path, std::ios::binary) << broken;
    const auto loaded = RatingWitness::load(path, 5000, log);
    EXPECT_TRUE(loaded.mayWrite);
    EXPECT_EQ(loaded.witness, RatingWitness(5000));
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<std::string> kept;
    // Whatever name the file was moved to, it must be the sole file left and hold the same bytes.
    for (const auto& file : std::filesystem::directory_iterator(dir.path))
        kept.push_back(fileText(file.path()));
    EXPECT_EQ(kept, std::vector<std::string>{broken});
    EXPECT_EQ(lines.size(), 1u);

    RatingWitness good(200'000);
    good.saw(key(9), false, day);
    // write returns an error when it fails, so a false result is success. The limit stored in the
    // file, 200000, then wins over the 5000 passed to load.
    ASSERT_FALSE(voveravu::AtomicFile::write(path, good.encoded()));
    EXPECT_EQ(RatingWitness::load(path, 5000, log).witness, good);
}
