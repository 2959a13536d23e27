/*
 * Tests how a set of bots is kept on disk and handed out to riding slots. A BotRecord holds one
 * bot's key and looks and goes to JSON and back; BotRoster saves the records as bots.json, moves a
 * bad file aside, renews keys that fall short of the proof of work, and gives each slot a bot that
 * fits. Two pairs of tests work across processes: the parent runs the named child test with
 * renames failing, and an environment variable tells the child its folder.
 */
#include "RovanCore/Bots/BotRoster.hpp"

#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/StableHash.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

// Low, so tests make identities quickly; enough that a nonce of 0 mostly fails it.
constexpr int testBits = 6;

// A missing file gives 0, which matches no mode expected here. The mask keeps the permission bits
// and drops the file type.
unsigned modeOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The seed fixes the key, so one fill gives the same identity on each run, while the nonce can
// vary without changing the key pair.
std::string keyOf(std::uint8_t fill, std::uint64_t nonce = 0) {
    auto key = voveravu::SigningKey::fromSeed(voveravu::Bytes(32, fill)).value();
    return voveravu::base64Encode(voveravu::Identity(std::move(key), nonce).exported());
}

// Leaves profile, gender and cast empty, so a test that needs one of them has to set it.
BotRecord plain(std::uint8_t fill, BotStyle style) {
    return {
        .key = keyOf(fill), .name = "Bot " + std::to_string(fill), .flag = "FR", .style = style, .seed = 0.5};
}

std::set<std::string> keysOf(const std::vector<BotRecord>& records) {
    std::set<std::string> out;
    for (const auto& record : records)
        out.insert(record.key);
    return out;
}

// Style i depends on i alone, so a shorter list is the start of a longer one; the test that
// changes the number of slots rests on this.
std::vector<BotStyle> repeated(std::size_t n) {
    std::vector<BotStyle> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(allBotStyles[i % allBotStyles.size()]);
    return out;
}

// Slots 0, 3, 6 and so on are women, which makes 14 of 40.
std::vector<bool> alternating(std::size_t n) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(i % 3 == 0);
    return out;
}

} // namespace

TEST(BotRecord, JSONFormsReadBack) {
    const BotRecord bare = plain(1, BotStyle::timeTrialist);
    const JSONValue json = bare.toJSON();
    std::vector<std::string_view> keys;
    for (const auto& member : json.members())
        keys.push_back(member.key());
    // Absent optional fields write no key at all instead of null. This is the order of toJSON; the
    // saved file sorts its keys.
    EXPECT_EQ(keys, (std::vector<std::string_view>{"key", "name", "flag", "style", "seed"}));
    EXPECT_EQ(json.find("style")->asString(), "time-trialist");
    EXPECT_EQ(BotRecord::fromJSON(json, "r"), bare);

    BotRecord full = bare;
    full.profile = "seraina";
    full.gender = RiderGender::woman;
    full.cast = "tegan";
    EXPECT_EQ(BotRecord::fromJSON(JSONValue::parse(full.toJSON().prettyData()), "r"), full);
}

TEST(BotRecord, BadRecordsFailToRead) {
    // The key "k" is no usable identity and the record still reads. An unreadable key is left for
    // meetWork and assign to deal with.
    const std::string good = R"("key": "k", "name": "n", "flag": "FR", "style": "climber", "seed": 1)";
    struct Case {
        std::string text;
        bool reads;
        std::optional<RiderGender> gender;
        const char* why;
    };
    const Case cases[] = {
        {"{" + good + "}", true, std::nullopt, "the five keys"},
        {"{" + good + R"(, "gender": "F"})", true, RiderGender::woman, "F"},
        {"{" + good + R"(, "gender": "M"})", true, RiderGender::man, "M"},
        {"{" + good + R"(, "gender": null, "cast": null})", true, std::nullopt, "null is absent"},
        {"{" + good + R"(, "gender": "X"})", false, std::nullopt, "unknown gender"},
        {R"({"key": "k", "name": "n", "flag": "FR", "style": "tourist", "seed": 1})", false, std::nullopt,
         "unknown style"},
        {R"({"key": "k", "name": "n", "style": "climber", "seed": 1})", false, std::nullopt, "no flag"},
        {R"({"key": "k", "name": "n", "flag": "FR", "style": "climber"})", false, std::nullopt, "no seed"},
    };
    for (const Case& c : cases) {
        const JSONValue value = JSONValue::parse(c.text);
        if (!c.reads) {
            EXPECT_THROW(BotRecord::fromJSON(value, "r"), MapDecodeError) << c.why;
            continue;
        }
        EXPECT_EQ(BotRecord::fromJSON(value, "r").gender, c.gender) << c.why;
    }
}

TEST(BotRecord, ResolvedGenderAndCastMember) {
    const CastMember& member = BotCast::others()[0];
    BotRecord record = plain(2, member.style);
    // Without a stored cast id, name and style together find the member.
    record.name = member.name();
    ASSERT_NE(record.castMember(), nullptr);
    EXPECT_EQ(*record.castMember(), member);
    EXPECT_EQ(record.resolvedGender(), member.gender);
    // Takes the opposite of the member's gender, so the two sources disagree and the winner shows.
    record.gender = member.gender == RiderGender::woman ? RiderGender::man : RiderGender::woman;
    EXPECT_EQ(record.resolvedGender(), record.gender) << "a stored gender beats the name";

    record.style = member.style == BotStyle::pace ? BotStyle::climber : BotStyle::pace;
    EXPECT_EQ(record.castMember(), nullptr) << "the name fits only with the member's style";
    record.cast = member.id;
    ASSERT_NE(record.castMember(), nullptr) << "a stored cast id wins";
    EXPECT_EQ(*record.castMember(), member);

    // Neither name nor profile says: the key's stable hash does.
    for (const std::uint8_t fill : {3, 4, 5, 6}) {
        BotRecord unnamed = plain(fill, BotStyle::climber);
        unnamed.name = "Sasha Bot";
        // The hash is stable, so a bot keeps its gender from one run to the next without storing
        // it: even is a woman, odd a man.
        const auto want =
            voveravu::hashValueStable(unnamed.key) % 2 == 0 ? RiderGender::woman : RiderGender::man;
        EXPECT_EQ(unnamed.resolvedGender(), want);
    }
}

TEST(BotRosterFile, SavesPrivatelyWithSortedKeysAndLoadsBack) {
    rovantest::TempDir dir;
    const fs::path folder = dir.path / "bots";
    BotRoster roster;
    roster.bots = {plain(1, BotStyle::climber), plain(2, BotStyle::pace)};
    roster.bots[1].profile = "seraina";
    roster.bots[1].gender = RiderGender::woman;
    roster.bots[1].cast = "seraina";
    // Save returns an error or nothing, so false means it worked. The folder does not exist yet
    // and is made by the call.
    ASSERT_FALSE(roster.save(folder));
    EXPECT_EQ(modeOf(folder / "bots.json"), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);

    // Python reads each object as pairs in the order written, since a plain dict comparison would
    // hide the order; d[0][1] is the list under the first key. If Python cannot run, the empty
    // text fails the comparison.
    const std::string order =
        rovantest::runWithInput(rovantest::python + " - " + (folder / "bots.json").string(),
                                "import json, sys\n"
                                "d = json.load(open(sys.argv[1]), object_pairs_hook=list)\n"
                                "for record in d[0][1]: print(','.join(k for k, v in record))\n")
            .value_or("");
    EXPECT_EQ(order, "flag,key,name,seed,style\ncast,flag,gender,key,name,profile,seed,style\n");

    const auto loaded = BotRoster::load(folder);
    EXPECT_TRUE(loaded.writable);
    EXPECT_EQ(loaded.bots, roster.bots);
    EXPECT_TRUE(BotRoster::load(dir.path / "none").bots.empty());
}

TEST(BotRosterFile, ABadFileIsMovedAsideAndALooseOneTightened) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "bots.json";
    BotRoster roster;
    roster.bots = {plain(1, BotStyle::climber)};
    ASSERT_FALSE(roster.save(dir.path));
    ::chmod(file.c_str(), 0644);
    std::vector<std::string> lines;
    const voveravu::FileLog log = [&](std::string_view line) { lines.emplace_back(line); };
    // A file that others can read still loads, but its mode is cut back to 0600 and one line is
    // logged.
    EXPECT_EQ(BotRoster::load(dir.path, log).bots, roster.bots);
    EXPECT_EQ(modeOf(file), 0600u);
    ASSERT_EQ(lines.size(), 1u);

    // One record with a style that is none: the whole roster is bad, and kept aside.
    std::string text = rovantest::fileText(file);
    // Both words take nine characters with their quotes, so only the style changes and the JSON
    // stays well formed.
    text.replace(text.find("\"climber\""), 9, "\"tourist\"");
    rovantest::writeText(file, text);
    lines.clear();
    const auto loaded = BotRoster::load(dir.path, log);
    EXPECT_TRUE(loaded.bots.empty());
    // Saving stays allowed because the bad file is out of the way; a file that cannot be moved is
    // tested further down.
    EXPECT_TRUE(loaded.writable);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find(roster.bots[0].key), std::string::npos) << "keys are never logged";
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path))
        aside.push_back(entry.path());
    // One file is left under another name with its text unchanged, so the keys in it are not lost.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(rovantest::fileText(aside[0]), text);
}

// The child half of the test below: a save whose rename the kernel fails.
TEST(BotRosterUnderFault, ChildSavesWhileRenameFails) {
    const char* folder = std::getenv("ROVAN_FAULT_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only as the child of AFailedSaveLeavesTheOldFile";
    BotRoster roster;
    roster.bots = {plain(9, BotStyle::sprinter)};
    // True means an error came back: a failed rename has to reach the caller.
    EXPECT_TRUE(roster.save(folder));
}

TEST(BotRosterUnderFault, AFailedSaveLeavesTheOldFile) {
    rovantest::TempDir dir;
    BotRoster roster;
    roster.bots = {plain(1, BotStyle::climber)};
    ASSERT_FALSE(roster.save(dir.path));
    const std::string before = rovantest::fileText(dir.path / "bots.json");
    // The three names cover the system calls a rename may go through, so the fault hits whichever
    // one the library uses.
    const auto child = rovantest::runTestUnderFault("BotRosterUnderFault.ChildSavesWhileRenameFails",
                                                    "rename,renameat,renameat2", "EIO",
                                                    {"ROVAN_FAULT_FOLDER=" + dir.path.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // A skipped child also ends with status 0, so only the count of passed tests proves that it
    // ran.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
    EXPECT_EQ(rovantest::fileText(dir.path / "bots.json"), before);
    EXPECT_EQ(modeOf(dir.path / "bots.json"), 0600u);
    // Only bots.json may be in the folder: a failed save leaves nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// The child half of the test below: a bad roster that cannot be moved aside.
TEST(BotRosterUnderFault, ChildLoadsWhileRenameFails) {
    const char* folder = std::getenv("ROVAN_FAULT_BAD_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only as the child of ABadFileThatCannotMoveIsNeverWritten";
    std::vector<std::string> lines;
    const auto loaded = BotRoster::load(folder, [&](std::string_view line) { lines.emplace_back(line); });
    // Not writable tells the caller that the bad file is still in place, where a save would
    // replace it.
    EXPECT_FALSE(loaded.writable);
    EXPECT_TRUE(loaded.bots.empty());
    EXPECT_FALSE(lines.empty());
}

TEST(BotRosterUnderFault, ABadFileThatCannotMoveIsNeverWritten) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "bots.json";
    // Valid JSON but a bad record, as the key is a number and the other fields are absent. The
    // mode is set to 0600 so that loading has no loose mode to tighten.
    rovantest::writeText(file, "{\"bots\": [{\"key\": 1}]}");
    ::chmod(file.c_str(), 0600);
    const auto child = rovantest::runTestUnderFault("BotRosterUnderFault.ChildLoadsWhileRenameFails",
                                                    "rename,renameat,renameat2", "EIO",
                                                    {"ROVAN_FAULT_BAD_FOLDER=" + dir.path.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
    EXPECT_EQ(rovantest::fileText(file), "{\"bots\": [{\"key\": 1}]}");
}

TEST(BotRoster, MeetWorkRenewsOnlyTheNonce) {
    BotRoster roster;
    std::uint8_t fill = 1;
    // A key whose nonce 0 happens to meet the work would prove nothing.
    while (voveravu::Identity::fromExported(*voveravu::base64Decode(keyOf(fill)))->meetsWork(testBits))
        ++fill;
    // Two records of one fill; the second then gets a key that cannot be read, to show that it is
    // passed over.
    roster.bots = {plain(fill, BotStyle::climber), plain(fill, BotStyle::rouleur)};
    roster.bots[1].key = "not base64!";
    const auto before = roster.bots;
    ASSERT_TRUE(roster.meetWork(testBits));
    const auto renewed = roster.bots[0].identity();
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->meetsWork(testBits));
    // The bot has to stay the same identity, so the public key is compared with the one from
    // before the renewal.
    EXPECT_EQ(renewed->publicKey(), before[0].identity()->publicKey());
    EXPECT_EQ(roster.bots[0].name, before[0].name);
    EXPECT_EQ(roster.bots[1], before[1]);
    // Nothing is left to renew, and the unreadable key does not count as a change.
    EXPECT_FALSE(roster.meetWork(testBits));
}

// The stop is requested before either call. At 32 bits a search takes far longer than at testBits,
// so a call that ignored the token would show as a very slow test.
TEST(BotRoster, AStopCutsTheSearchesShortAndChangesNothing) {
    std::stop_source stop;
    stop.request_stop();
    BotRoster roster;
    roster.bots = {plain(1, BotStyle::climber)};
    const auto before = roster.bots;
    EXPECT_FALSE(roster.meetWork(32, stop.get_token())) << "nothing renewed";
    EXPECT_EQ(roster.bots, before);
    const std::vector<BotStyle> styles = {BotStyle::climber, BotStyle::sprinter};
    // The stored climber would fit the first slot, but the sprinter has to be made. When that is
    // cut short the whole answer is empty, not just the second slot.
    EXPECT_TRUE(roster.assign(styles, std::nullopt, 32, {}, {}, stop.get_token()).empty());
    EXPECT_EQ(roster.bots, before) << "no half-made roster";
}

TEST(BotRoster, AssignKeepsItsBotsAcrossCallsAndSizes) {
    BotRoster roster;
    const auto styles40 = repeated(40);
    const auto women40 = alternating(40);
    std::atomic<std::size_t> calls{0}, lastTotal{0};
    const auto first =
        roster.assign(styles40, women40, testBits, {}, [&](std::size_t done, std::size_t total) {
            ++calls;
            lastTotal = total;
            EXPECT_LE(done, total);
        });
    ASSERT_EQ(first.size(), 40u);
    // One progress call for each bot made: 40 from an empty roster, and none further down, where
    // the stored bots fill the slots.
    EXPECT_EQ(calls, 40u);
    EXPECT_EQ(lastTotal, 40u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].style, styles40[i]);
        EXPECT_EQ(first[i].resolvedGender() == RiderGender::woman, women40[i]) << first[i].name;
        EXPECT_TRUE(first[i].identity()->meetsWork(testBits));
        EXPECT_GE(first[i].seed, 0.0);
        EXPECT_LE(first[i].seed, 1.0);
        EXPECT_TRUE(names.insert(first[i].name).second) << first[i].name;
    }
    EXPECT_EQ(keysOf(first).size(), 40u);

    calls = 0;
    EXPECT_EQ(roster.assign(styles40, women40, testBits, {}, [&](auto, auto) { ++calls; }), first);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(roster.bots, first);

    const std::vector<BotStyle> styles10(styles40.begin(), styles40.begin() + 10);
    const std::vector<bool> women10(women40.begin(), women40.begin() + 10);
    const auto small = roster.assign(styles10, women10, testBits, {});
    // Fewer slots take the first ten and leave the rest stored, so growing back to 40 later needs
    // no new search.
    EXPECT_EQ(small, std::vector<BotRecord>(first.begin(), first.begin() + 10));
    EXPECT_EQ(roster.bots, first) << "the 30 others stay, idle, in their order";

    const auto again = roster.assign(styles40, women40, testBits, {}, [&](auto, auto) { ++calls; });
    EXPECT_EQ(again, first);
    EXPECT_EQ(calls, 0u);
}

TEST(BotRoster, AssignMovesFittingIdleBotsBeforeMakingNew) {
    BotRoster roster;
    roster.bots = {plain(1, BotStyle::climber), plain(2, BotStyle::climber),  plain(3, BotStyle::climber),
                   plain(4, BotStyle::climber), plain(5, BotStyle::sprinter), plain(6, BotStyle::rouleur)};
    roster.bots[3].key = "unreadable";
    // Slot 3 becomes a sprinter: the idle sprinter moves in; the unreadable climber never rides.
    const std::vector<BotStyle> styles{BotStyle::climber, BotStyle::climber, BotStyle::climber,
                                       BotStyle::sprinter, BotStyle::climber};
    // Copied first, because assign reorders and extends the list they are read from.
    const BotRecord stored4 = roster.bots[3], sprinter = roster.bots[4], rouleur = roster.bots[5];
    // A spare already used by a bot is skipped; the fresh one is taken for the new climber.
    const auto usedSpare = roster.bots[0].identity().value();
    const auto freshSpare = voveravu::Identity::generate(testBits).value();
    const std::vector<voveravu::Identity> spare{usedSpare, freshSpare};
    const std::vector<bool> women{true}; // shorter than the slots: the others take either
    // Slot 0 asks for a woman, so the gender is stored; otherwise it would have to be worked out
    // and might not fit.
    BotRecord first = roster.bots[0];
    first.gender = RiderGender::woman;
    roster.bots[0] = first;
    // Slots 0 to 2 keep their climbers, slot 3 takes the sprinter from place 4, and slot 4 finds
    // no readable climber left, so a new bot is made from the fresh spare.
    const auto result = roster.assign(styles, women, testBits, spare);
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0], first);
    EXPECT_EQ(result[3], sprinter);
    EXPECT_EQ(result[4].identity()->publicKey(), freshSpare.publicKey());
    EXPECT_EQ(result[4].gender, std::nullopt) << "past the list of women no gender is stored";
    // Six stored and one made. The five riding bots come first, then the two idle ones in their
    // old order, the unreadable one included.
    EXPECT_EQ(roster.bots.size(), 7u);
    EXPECT_EQ(roster.bots[5], stored4);
    EXPECT_EQ(roster.bots[6], rouleur);
}

TEST(BotRoster, AssignKeepsAtMostKeepSpareIdleBots) {
    BotRoster roster;
    for (std::size_t i = 0; i < BotRoster::keepSpare + 5; ++i) {
        roster.bots.push_back(plain(1, BotStyle::pace));
        roster.bots.back().key = "idle " + std::to_string(i);
    }
    // With no slots all of them are idle. The list is cut from the end, so the last five go and
    // the one numbered keepSpare - 1 is the last to stay.
    EXPECT_TRUE(roster.assign({}, std::nullopt, testBits, {}).empty());
    ASSERT_EQ(roster.bots.size(), BotRoster::keepSpare);
    EXPECT_EQ(roster.bots.back().key, "idle " + std::to_string(BotRoster::keepSpare - 1));
}
