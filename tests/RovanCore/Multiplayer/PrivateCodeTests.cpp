/*
 * Checks the text codes that carry a private race: PrivateCode writes them from single fields, and
 * read(), decode() and invite() turn them back into a reading, an event or an invitation. Eleven
 * letters name a built-in map by index; 31 letters add a version and the start of a custom map's
 * id. Worked codes come first, then tables of good and bad text, the limits of the fields, and a
 * comparison with a Python codec over random fields. What a code reads as depends on the installed
 * maps, so the fixture resets the shared library around its tests.
 */
#include "RovanCore/Multiplayer/PrivateCode.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Minute 0 of a code's start field, 2026-01-01 00:00 UTC. Starts are written as whole minutes
// after it.
constexpr double epoch = 1767225600;
// Four times 16 digits give the 64 lower-case hex digits that makeCustom demands of a map id.
const std::string customID = [] {
    std::string id;
    for (int i = 0; i < 4; ++i)
        id += "0123456789abcdef";
    return id;
}();
// The first 11 letters hold mode 3, route 1, 5 laps, minute 0 and nonce 0. The other 20 letters
// are 100 bits: 4 of version and 96 of map prefix. So the twelfth letter, 2 or 00010, is version 1
// followed by the prefix's first bit, 0.
const std::string customCode = "312G-0000-000-20938-NKRKA-YDXW0-J6HB7";

// The bytes 0 to 31 in order: a fixed 32-byte key, so that its organiser tag is a constant the
// tests can name.
voveravu::Bytes keyBytes() {
    voveravu::Bytes key;
    for (std::uint8_t b = 0; b < 32; ++b)
        key.push_back(b);
    return key;
}

// The map library outlives a single test, and a custom map left in it would turn a later needsMap
// reading into a race. Downloaded maps are therefore removed both before and after each test.
class PrivateCodeTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // The custom map of the worked example, with two routes.
    static void installCustom() {
        // Both routes are copies of one fixture route under new ids. b keeps index 0 as well, yet
        // route 1 of a code is expected to give pc-route-b, so the order in the list handed to
        // addCustom is what counts.
        RouteDesign a = *MapLibrary::find("harbour-crit");
        a.id = "pc-route-a";
        a.index = 0;
        RouteDesign b = a;
        b.id = "pc-route-b";
        MapLibrary::addCustom({a, b}, customID);
    }
};

// What 322G-0000-000 must decode to. The tests copy it and change single fields, so a mismatch
// points at one field.
EventSpec firstExample() {
    return EventSpec(RideMode::scratch, "harbour-coast", 5, epoch, 0, std::nullopt, true, 0);
}

TEST_F(PrivateCodeTest, WorkedCodesBothWays) {
    // The expected codes and events below rest on index 2 being this map, so a changed fixture
    // stops the test here instead of failing every line after it.
    ASSERT_EQ(MapLibrary::findIndex(2)->id, "harbour-coast");
    // Each letter holds five bits: first the mode, then the map index, then 45 bits with 6 of
    // laps, 23 of start minute and 16 of nonce. Laps 5 is 000101, so the third and fourth letters
    // are 00010 and 10000, written 2 and G.
    EXPECT_EQ(PrivateCode::make(RideMode::scratch, 2, 5, epoch, 0, std::nullopt), "322G-0000-000");
    // The 59 seconds are cut, which leaves minute 1440 = 2 times 512 + 26 times 16, seen as the
    // letters 2 and T. Nonce 4660 is 0001001000110100 in bits: the first one fills up the letter
    // before, and 00100, 10001 and 10100 are 4, H and M.
    EXPECT_EQ(PrivateCode::make(RideMode::scratch, 2, 5, epoch + 86'400 + 59, 4660, std::nullopt),
              "322G-02T0-4HM");
    // A waitFor adds 16 to the mode letter, 3 + 16 = 19 or K, and takes over the low six bits of
    // the nonce: 4660 = 72 times 64 + 52 becomes 72 times 64 + 1 = 4609.
    EXPECT_EQ(PrivateCode::make(RideMode::scratch, 2, 5, epoch + 86'400, 4660, 1), "K22G-02T0-4G1");
    EXPECT_EQ(PrivateCode::makeCustom(RideMode::scratch, customID, 1, 5, epoch, 0, std::nullopt), customCode);

    EXPECT_EQ(PrivateCode::decode("322G-0000-000"), firstExample());
    EventSpec later = firstExample();
    later.start += 86'400;
    later.nonce = 4660;
    EXPECT_EQ(PrivateCode::decode("322G-02T0-4HM"), later);
    // The reader keeps all 16 bits of the nonce field, waitFor's 6 included.
    later.nonce = 4609;
    later.waitFor = 1;
    EXPECT_EQ(PrivateCode::decode("K22G-02T0-4G1"), later);

    // Version 1; without the map, an invitation naming its first 12 bytes.
    RaceInvite invite;
    invite.map = RaceInvite::Map::custom(*voveravu::fromHex(customID.substr(0, 24)), 1);
    invite.mode = RideMode::scratch;
    invite.laps = 5;
    invite.start = epoch;
    EXPECT_EQ(PrivateCode::invite(customCode), invite);
    EXPECT_EQ(PrivateCode::read(customCode), PrivateCode::Reading::needsMap(invite));
    // The same code is read before and after this call. Only the library changes, which shows that
    // needsMap becomes a race as soon as a map with the prefix is there.
    installCustom();
    EventSpec custom(RideMode::scratch, "pc-route-b", 5, epoch, 0, std::nullopt, true, 0);
    custom.mapWad = customID;
    EXPECT_EQ(PrivateCode::read(customCode), PrivateCode::Reading::race(custom));
}

// No custom map is installed here, so the races in the table are on built-in maps. A refused text
// must also give nothing from decode(), whatever the reason read() names.
TEST_F(PrivateCodeTest, ReadingTable) {
    const auto race = PrivateCode::Reading::race(firstExample());
    const auto invalid = PrivateCode::Reading::invalid();
    const auto newer = PrivateCode::Reading::needsNewerApp();
    EventSpec onMap1 = firstExample();
    onMap1.mapID = MapLibrary::findIndex(1)->id;
    // K in front says that a waitFor is present, and its six bits are 0 here. That must come back
    // as 0 and not as an empty optional, which would be the event of 322G-0000-000.
    EventSpec waiting = firstExample();
    waiting.waitFor = 0;
    struct Case {
        const char* text;
        PrivateCode::Reading expected;
        const char* why;
    };
    // From 13 letters on, the upper four bits of the twelfth letter are the version: 0 gives 0, 2
    // gives 1, 4 gives 2 and Z (31) gives 15. A version above 1 asks for a newer app at the
    // lengths tried here, since its layout is unknown; version 1 must have exactly 31 letters.
    // With 12 letters the last may only be A to D, and it leaves the race unchanged.
    const std::vector<Case> cases{
        {"322G-0000-000", race, "the first worked example"},
        {"322g 0000 000", race, "lower case and spaces"},
        {"322G0000000", race, "no dashes"},
        {"322G-OOOO-OOO", race, "O reads as 0"},
        {"322G-U0000-000U", race, "U is dropped"},
        {" 322G\t0000\n000 ", race, "blanks anywhere"},
        {"312G-0000-000", PrivateCode::Reading::race(onMap1), "map 1"},
        {"3I2G-0000-000", PrivateCode::Reading::race(onMap1), "I reads as 1"},
        {"3l2G-0000-000", PrivateCode::Reading::race(onMap1), "l reads as 1"},
        {"322G-0000-000-A", race, "twelfth letter A"},
        {"322G-0000-000-b", race, "twelfth letter b"},
        {"322G-0000-000-C", race, "twelfth letter C"},
        {"322G-0000-000-D", race, "twelfth letter D"},
        {"322G-0000-000-E", invalid, "twelfth letter not a category"},
        {"322G-0000-000-1", invalid, "twelfth letter a digit"},
        {"322G-0000-00", invalid, "ten letters"},
        {"K22G-0000-000", PrivateCode::Reading::race(waiting), "mode 3 with waitFor"},
        {"B22G-0000-000", invalid, "mode 11"},
        {"C22G-0000-000", invalid, "mode 12"},
        {"F22G-0000-000", invalid, "mode 15"},
        {"V22G-0000-000", invalid, "mode 11 with waitFor"},
        {"Z22G-0000-000", invalid, "mode 15 with waitFor"},
        {"392G-0000-000", invalid, "map index 9 names no map"},
        {"3Z2G-0000-000", invalid, "map index 31 names no map"},
        {"322G-0000-000-00", invalid, "13 letters, version 0"},
        {"322G-0000-000-20", invalid, "13 letters, version 1"},
        {"322G-0000-000-40", newer, "13 letters, version 2"},
        {"322G-0000-000-Z0", newer, "13 letters, version 15"},
        {"312G-0000-000-20938-NKRKA-YDXW0-J6HB", invalid, "30 letters, version 1"},
        {"312G-0000-000-40938-NKRKA-YDXW0-J6HB", newer, "30 letters, version 2"},
        {"312G-0000-000-40938-NKRKA-YDXW0-J6HB7", newer, "31 letters, version 2"},
        {"312G-0000-000-00938-NKRKA-YDXW0-J6HB7", invalid, "31 letters, version 0"},
        {"312G-0000-000-20938-NKRKA-YDXW0-J6HB7-0", invalid, "32 letters, version 1"},
        {"B12G-0000-000-20938-NKRKA-YDXW0-J6HB7", invalid, "custom code with mode 11"},
        {"", invalid, "empty"},
        {"ÄÖÜ ☃", invalid, "no alphabet letters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        EXPECT_EQ(PrivateCode::read(c.text), c.expected);
        if (c.expected.kind != PrivateCode::Reading::Kind::race)
            EXPECT_EQ(PrivateCode::decode(c.text), std::nullopt);
    }
}

// The dashes, blank and u added to every text must not count: eleven sevens plus "-- u" are still
// eleven letters. Complete means 11, 12, or 31 and more; whether such a code is valid is left to
// read().
TEST_F(PrivateCodeTest, CompleteLetterCounts) {
    for (const auto& [n, complete] : std::vector<std::pair<std::size_t, bool>>{
             {10, false}, {11, true}, {12, true}, {13, false}, {30, false}, {31, true}, {40, true}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(PrivateCode::isComplete(std::string(n, '7') + "-- u"), complete);
    }
    // Letters are raised to upper case, o becomes 0, i and l become 1, and the dash, blanks, U and
    // é are dropped.
    EXPECT_EQ(PrivateCode::letters("a-b oil U é"), "AB011");
}

// Laps, waitFor and early starts are pulled to the nearest value their bits can hold, while a bad
// map id or route gives no code at all, because a changed one would name something else.
TEST_F(PrivateCodeTest, WritingHoldsFieldsToTheirRanges) {
    // No laps: a ride of 45 minutes.
    const auto noLaps =
        PrivateCode::decode(*PrivateCode::make(RideMode::groupRide, 2, 0, epoch, 7, std::nullopt));
    ASSERT_TRUE(noLaps);
    EXPECT_EQ(noLaps->laps, 0);
    EXPECT_EQ(noLaps->minutes, 45);
    EXPECT_TRUE(noLaps->isPrivate);
    // Laps and waitFor above 63 are written as 63; a start before the epoch as minute 0.
    const auto held =
        PrivateCode::decode(*PrivateCode::make(RideMode::crit, 2, 64, epoch - 3600, 0xFFFF, 70));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->laps, 63);
    EXPECT_EQ(held->minutes, 0);
    EXPECT_EQ(held->start, epoch);
    EXPECT_EQ(held->waitFor, 63);
    // The nonce survives whole only because waitFor is held to 63: its six bits are all ones, just
    // like the low bits of 0xFFFF that they replace.
    EXPECT_EQ(held->nonce, 0xFFFFu);
    // Seconds within the minute are dropped.
    EXPECT_EQ(PrivateCode::decode(*PrivateCode::make(RideMode::scratch, 2, 5, epoch + 119.9, 0, {}))->start,
              epoch + 60);

    // Each row breaks one rule: upper-case digits, 63 digits, 65 digits, and a route on either
    // side of 0 to 31.
    const std::string upper = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";
    for (const auto& [id, route] : std::vector<std::pair<std::string, std::int64_t>>{
             {upper, 0}, {customID.substr(0, 63), 0}, {customID + "0", 0}, {customID, 32}, {customID, -1}}) {
        SCOPED_TRACE(id + " route " + std::to_string(route));
        EXPECT_EQ(PrivateCode::makeCustom(RideMode::scratch, id, route, 5, epoch, 0, {}), std::nullopt);
    }
    // Route 31 is the largest that one five-bit letter holds, so it must still give a code.
    EXPECT_TRUE(PrivateCode::makeCustom(RideMode::scratch, customID, 31, 5, epoch, 0, {}));
}

// A map index above 31 would have named another map, and a start minute past 23 bits a race in
// 2026: neither gives a code.
TEST_F(PrivateCodeTest, WritersRefuseFieldsThatDoNotFit) {
    // 23 bits count minutes 0 to 8,388,607, hence the minus 1.
    const double lastMinute = epoch + (8'388'608.0 - 1) * 60; // 2041-12-13 10:07 UTC
    const double tooLate = lastMinute + 60;                   // 10:08
    const auto key = keyBytes();
    EXPECT_EQ(PrivateCode::make(RideMode::scratch, 32, 5, epoch, 0, {}), std::nullopt);
    EXPECT_EQ(PrivateCode::make(RideMode::scratch, -1, 5, epoch, 0, {}), std::nullopt);
    // Cut to five bits, 34 would be 2 and silently name another map.
    EXPECT_EQ(PrivateCode::makeOrganiserStarts(RideMode::scratch, 34, 5, epoch, key), std::nullopt);
    // Both fields at their upper end, with the 59 seconds still inside the last minute. The writer
    // checks only that the index fits its letter; whether a map has index 31 matters on reading,
    // where the table above expects invalid.
    EXPECT_TRUE(PrivateCode::make(RideMode::scratch, 31, 5, lastMinute + 59, 0, {}));
    EXPECT_EQ(PrivateCode::decode(*PrivateCode::make(RideMode::scratch, 2, 5, lastMinute, 0, {}))->start,
              lastMinute);
    // NaN compares false with every bound, so a plain "too large" test would let it through. All
    // four writers must refuse it along with infinity.
    for (const double start : {tooLate, double(INFINITY), double(NAN)}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(PrivateCode::make(RideMode::scratch, 2, 5, start, 0, {}), std::nullopt);
        EXPECT_EQ(PrivateCode::makeOrganiserStarts(RideMode::scratch, 2, 5, start, key), std::nullopt);
        EXPECT_EQ(PrivateCode::makeCustom(RideMode::scratch, customID, 1, 5, start, 0, {}), std::nullopt);
        EXPECT_EQ(PrivateCode::makeCustomOrganiserStarts(RideMode::scratch, customID, 1, 5, start, key),
                  std::nullopt);
    }
    // Minus infinity is treated like any start before the epoch and held to minute 0, unlike plus
    // infinity, which is refused.
    EXPECT_EQ(PrivateCode::decode(*PrivateCode::make(RideMode::scratch, 2, 5, -INFINITY, 0, {}))->start,
              epoch);
}

// In these codes the 16 nonce bits hold the organiser's 10-bit tag above the six bits of waitFor,
// which is set to 1. For tag 396 the nonce is 396 times 64 + 1 = 25,345.
TEST_F(PrivateCodeTest, OrganiserStartCodes) {
    const auto key = keyBytes();
    EXPECT_EQ(PrivateCode::organiserTag(key), 396);
    const auto code = PrivateCode::makeOrganiserStarts(RideMode::elimination, 2, 4, epoch + 600, key);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->starts_with("N")); // mode 5 + 16
    const auto event = PrivateCode::decode(*code);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->waitFor, 1);
    EXPECT_TRUE(event->organiserStarts());
    EXPECT_EQ(event->organiserTag(), 396);
    EXPECT_EQ(event->nonce, (396u << 6) | 1u);

    // Without the installed map, read() would answer needsMap and there would be no event to look
    // at.
    installCustom();
    const auto custom = PrivateCode::makeCustomOrganiserStarts(RideMode::scratch, customID, 0, 3, epoch, key);
    ASSERT_TRUE(custom);
    const auto reading = PrivateCode::read(*custom);
    // Fatal on purpose: the next lines dereference the event, which only a race reading is sure to
    // carry.
    ASSERT_EQ(reading.kind, PrivateCode::Reading::Kind::race);
    EXPECT_EQ(reading.event->organiserTag(), 396);
    EXPECT_EQ(reading.event->mapID, "pc-route-a");
}

// Random fields encoded by an independent python rendering of the layout and by us, and each
// side's codes read back by the other; the organiser's tag from hashlib.
TEST_F(PrivateCodeTest, LayoutMatchesIndependentCodec) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is not available";
    // The fixed seed gives the same cases on each run, so a failure can be repeated.
    SeededRNG rng(20'260'101);
    struct Case {
        RideMode mode;
        std::int64_t map, laps;
        double start;
        std::uint16_t nonce;
        std::optional<std::int64_t> waitFor;
        std::optional<std::string> mapID;
        std::optional<std::string> ours;
    };
    std::vector<Case> cases;
    std::string input;
    for (int i = 0; i < 10'000; ++i) {
        Case c;
        c.mode = allRideModes[rng.index(allRideModes.size())];
        // Runs from -1 to 32, one past each end of the five bits, so that both codecs also have to
        // refuse. The same number serves as map index or, with a map id, as route.
        c.map = static_cast<std::int64_t>(rng.next(34)) - 1;
        // Up to 69, so some cases go through the hold at 63; waitFor below is drawn the same way.
        c.laps = static_cast<std::int64_t>(rng.next(70));
        // Minutes before the epoch to a little past the 23-bit limit, with seconds.
        c.start = epoch + (static_cast<double>(rng.next(8'500'000)) - 10'000) * 60 +
                  static_cast<double>(rng.next(60));
        c.nonce = static_cast<std::uint16_t>(rng.next(65'536));
        if (rng.next(2)) c.waitFor = static_cast<std::int64_t>(rng.next(70));
        // Half of the cases are custom. Hashing the case number gives a distinct id of 64
        // lower-case hex digits without drawing from the generator.
        if (rng.next(2))
            c.mapID = voveravu::hex(
                voveravu::sha256(voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(&i), sizeof i)));
        c.ours = c.mapID
                     ? PrivateCode::makeCustom(c.mode, *c.mapID, c.map, c.laps, c.start, c.nonce, c.waitFor)
                     : PrivateCode::make(c.mode, c.map, c.laps, c.start, c.nonce, c.waitFor);
        // One JSON object a line. A refused case sends null as our code, and a missing waitFor or
        // map id leaves its key out.
        std::vector<std::pair<std::string, JSONValue>> m{{"kind", "code"},
                                                         {"mode", toRaw(c.mode)},
                                                         {"map", c.map},
                                                         {"laps", c.laps},
                                                         {"start", c.start},
                                                         {"nonce", c.nonce},
                                                         {"ours", c.ours ? JSONValue(*c.ours) : JSONValue()}};
        if (c.waitFor) m.emplace_back("waitFor", *c.waitFor);
        if (c.mapID) m.emplace_back("mapID", *c.mapID);
        input += JSONEmit::orderedCompact(JSONValue::makeObject(std::move(m))) + "\n";
        cases.push_back(std::move(c));
    }
    // The fixed key and 20 more, each the SHA-256 of the one before, give 21 tag lines after the
    // 10,000 code lines.
    std::vector<voveravu::Bytes> keys{keyBytes()};
    for (int i = 0; i < 20; ++i) {
        const auto d = voveravu::sha256(keys.back());
        keys.emplace_back(d.begin(), d.end());
    }
    for (const auto& key : keys)
        input +=
            JSONEmit::orderedCompact(JSONValue::makeObject({{"kind", "tag"}, {"key", voveravu::hex(key)}})) +
            "\n";

    // The script runs once for the whole input. Its answers carry no case number, so they are
    // matched purely by order: first the codes, then the tags.
    const auto output = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                    "/tests/RovanCore/Multiplayer/private_codes.py",
                                                input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    std::string line;
    std::size_t encoded = 0, decoded = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(std::getline(lines, line));
        const auto got = JSONValue::parse(line);
        const auto& theirs = *got.find("code");
        // Both sides must refuse exactly the same cases. This has to hold before the code is read
        // as a string.
        ASSERT_EQ(theirs.isNull(), !c.ours) << line;
        if (!c.ours) continue;
        ++encoded;
        EXPECT_EQ(theirs.asString(), *c.ours);
        // Their reading of our code against ours of theirs.
        const auto& fields = *got.find("decoded");
        const auto invite = PrivateCode::invite(theirs.asString());
        if (!invite) {
            // A code for a built-in index that the library has must give an invitation. Indexes up
            // to 31 can be written but mostly name no map, so those cases are passed over.
            EXPECT_FALSE(MapLibrary::findIndex(c.map) && !c.mapID) << *c.ours;
            continue;
        }
        ++decoded;
        EXPECT_EQ(toRaw(invite->mode), *fields.find("mode")->exactInt64());
        EXPECT_EQ(invite->isCustom() ? invite->map.route : invite->map.index,
                  *fields.find("map")->exactInt64());
        EXPECT_EQ(invite->laps, *fields.find("laps")->exactInt64());
        EXPECT_EQ(invite->start, fields.find("start")->asDouble());
        EXPECT_EQ(invite->nonce, *fields.find("nonce")->exactInt64());
        const JSONValue* wait = fields.find("waitFor");
        // An absent key stands for no waitFor, which differs from a waitFor of 0.
        EXPECT_EQ(invite->waitFor, wait ? wait->exactInt64() : std::nullopt);
        if (c.mapID) {
            EXPECT_EQ(*fields.find("version")->exactInt64(), 1);
            EXPECT_EQ(voveravu::hex(invite->map.prefix), fields.find("prefix")->asString());
        }
    }
    for (const auto& key : keys) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(PrivateCode::organiserTag(key), *JSONValue::parse(line).find("tag")->exactInt64());
    }
    // Guards against a loop that skips nearly everything. About 32 of 34 map numbers and 98.8% of
    // the starts fit, so some 9,300 codes are expected; about half of them are custom, and those
    // alone give some 4,650 invitations.
    EXPECT_GT(encoded, 8'000u);
    EXPECT_GT(decoded, 4'000u);
}

} // namespace
