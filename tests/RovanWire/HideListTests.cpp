/*
 * Checks how a hide list is signed, verified, versioned, bounded and carried as JSON. A list
 * yields two signed texts, one over version, whole-second time and entries, the other over
 * version, time and maps, and sign() fills in the maintainer and the signatures. isValid() wants a
 * trusted maintainer and fields that can be read in one way, while mapsAreSigned() judges the maps
 * by the list's own key. next() derives a new signed list from an older one, so it meets the same
 * size limit as sign(). The last two tests compare results with outside Ed25519 signers and skip
 * when those are unavailable.
 */
#include "RovanWire/HideList.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/Plausible.hpp"
#include "tests/RovanWire/SignedLists.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rovanwire;
using Entry = HideList::Entry;
using Action = HideList::Entry::Action;
using signed_lists::at;
using signed_lists::identity;
using signed_lists::text;
using voveravu::Bytes;
using voveravu::Identity;

// Checked while compiling, so a HideList that stops meeting the concept breaks the build before a
// test can run.
static_assert(Plausible<HideList>);

namespace {

// The example list: version 3, issued 1000.7, entries ab (bar) and cd (hash 1234, hideName).
HideList example() {
    HideList list;
    list.version = 3;
    list.issued = 1000.7;
    list.entries = {Entry{.key = "ab", .action = Action::bar},
                    Entry{.key = "cd", .nameHash = "1234", .action = Action::hideName}};
    return list;
}

// The result has entries but no maps, so it carries a list signature and no maps signature.
HideList signedExample(const Identity& by) {
    HideList list = example();
    list.sign(by);
    return list;
}

// Trusts the list's own maintainer, so a refusal by isValid() must come from the content or the
// signature. For an altered maintainer, pass the genuine list here instead.
std::vector<std::string> trusting(const HideList& list) {
    return {list.maintainer};
}

} // namespace

TEST(HideList, signedTexts) {
    HideList list = example();
    // An entry is written as key:nameHash:action and a missing hash leaves its place empty, which
    // gives the double colon in "ab::bar". The issue time 1000.7 appears as 1000.
    EXPECT_EQ(text(list.signedBytes()), "rovan-hidelist|3|1000|ab::bar|cd:1234:hideName");
    // Without maps the text simply ends after the time. Its different first word keeps it from
    // ever equalling the entries text.
    EXPECT_EQ(text(list.mapsSignedBytes()), "rovan-hidelist-maps|3|1000");
    list.maps = std::vector<std::string>{"m1", "m2"};
    EXPECT_EQ(text(list.mapsSignedBytes()), "rovan-hidelist-maps|3|1000|m1|m2");

    // The time is cut toward zero; a negative version keeps its sign.
    list.issued = -0.5;
    list.version = -7;
    list.entries.clear();
    // -0.5 becomes plain 0 without a minus sign, and an empty entry list leaves no trailing
    // separator.
    EXPECT_EQ(text(list.signedBytes()), "rovan-hidelist|-7|0");
    list.issued = -1999.9;
    // Rounding down would give -2000 here; cutting toward zero gives -1999.
    EXPECT_EQ(text(list.signedBytes()), "rovan-hidelist|-7|-1999");
}

TEST(HideList, validityFollowsWhatIsSigned) {
    const Identity maintainer = identity(1);
    const HideList genuine = signedExample(maintainer);
    EXPECT_EQ(genuine.maintainer, voveravu::hex(maintainer.publicKey()));
    // An Ed25519 signature has 64 bytes, which makes 128 hex digits.
    EXPECT_EQ(genuine.signature.size(), 128u);
    // This has to hold before the table runs: if the untouched list were already refused, the rows
    // that expect false would prove nothing.
    ASSERT_TRUE(genuine.isValid(trusting(genuine)));

    // A row applies one change to a signed list without signing it again, then states whether the
    // old signature should still hold.
    struct Case {
        const char* what;
        std::function<void(HideList&)> change;
        bool valid;
    };
    // The first two rows stay valid because the signed text does not move: notes are not part of
    // it, and both 1000.7 and 1000.2 are written as 1000. Time 1001 changes the text. Order counts
    // as well, so swapping two entries is refused although the set of entries is the same.
    const Case cases[] = {
        {"a note changed", [](HideList& l) { l.entries[0].note = "spam"; }, true},
        {"issued within the same second", [](HideList& l) { l.issued = 1000.2; }, true},
        {"another second", [](HideList& l) { l.issued = 1001; }, false},
        {"version", [](HideList& l) { l.version = 4; }, false},
        {"an entry's key", [](HideList& l) { l.entries[1].key = "ce"; }, false},
        {"an entry's action", [](HideList& l) { l.entries[0].action = Action::hideName; }, false},
        {"an entry's hash", [](HideList& l) { l.entries[0].nameHash = "1"; }, false},
        {"entries swapped", [](HideList& l) { std::swap(l.entries[0], l.entries[1]); }, false},
        {"an entry dropped", [](HideList& l) { l.entries.pop_back(); }, false},
        {"maintainer replaced", [&](HideList& l) { l.maintainer = voveravu::hex(identity(2).publicKey()); },
         false},
        {"signature not hex", [](HideList& l) { l.signature[0] = 'x'; }, false},
        {"signature short", [](HideList& l) { l.signature.resize(126); }, false},
        {"issued 1e15", [](HideList& l) { l.issued = 1e15; }, false},
        {"issued infinite", [](HideList& l) { l.issued = std::numeric_limits<double>::infinity(); }, false},
        {"issued NaN", [](HideList& l) { l.issued = std::numeric_limits<double>::quiet_NaN(); }, false},
    };
    for (const auto& test : cases) {
        // A fresh copy per row keeps one change from leaking into the next.
        HideList list = genuine;
        test.change(list);
        // The trusted key comes from the genuine list, not the changed one. Otherwise the row that
        // replaces the maintainer would trust the replacement too.
        EXPECT_EQ(list.isValid(trusting(genuine)), test.valid) << test.what;
    }

    // The trusted keys compare exactly.
    std::string upper = genuine.maintainer;
    // Raises the letters a to f and leaves digits alone. The next check relies on the key's hex
    // having at least one such letter, or both spellings would be equal.
    for (auto& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_FALSE(genuine.isValid(std::vector<std::string>{upper}));
    EXPECT_FALSE(genuine.isValid(std::vector<std::string>{}));
    // One exact match anywhere in the trusted keys is enough; the upper-case one before it does no
    // harm.
    EXPECT_TRUE(genuine.isValid(std::vector<std::string>{upper, genuine.maintainer}));
    // A maintainer written in upper case and trusted so still verifies.
    HideList upperList = genuine;
    // The maintainer is not part of the signed text, so spelling it differently leaves the
    // signature intact. The key bytes read from the hex are the same in either case.
    upperList.maintainer = upper;
    EXPECT_TRUE(upperList.isValid(std::vector<std::string>{upper}));
}

TEST(HideList, resplitForgeryIsRefused) {
    const Identity maintainer = identity(1);
    const HideList genuine = signedExample(maintainer);

    // One entry that spells the two genuine ones: same signed text, same signature.
    HideList forged = genuine;
    // Written out, this key followed by ":1234:hideName" gives "ab::bar|cd:1234:hideName", exactly
    // what the entries ab and cd give together.
    forged.entries = {Entry{.key = "ab::bar|cd", .nameHash = "1234", .action = Action::hideName}};
    // Equal texts mean the copied signature matches the forged list. The refusal below must
    // therefore come from the separators inside the key, not from the signature.
    ASSERT_EQ(forged.signedBytes(), genuine.signedBytes());
    EXPECT_FALSE(forged.isValid(trusting(genuine)));

    // The other way round: a genuine entry whose hash holds a separator is never taken either.
    HideList colon = example();
    // Here the maintainer really signs the list. sign() does not throw on the separator; isValid()
    // is where such a list is turned down.
    colon.entries[1].nameHash = "12:34";
    colon.sign(maintainer);
    EXPECT_FALSE(colon.isValid(trusting(colon)));
    HideList bar = example();
    // The bar between entries is refused inside a field just as the colon within an entry is.
    bar.entries[0].key = "a|b";
    bar.sign(maintainer);
    EXPECT_FALSE(bar.isValid(trusting(bar)));

    // Maps: two genuine maps re-joined into one.
    HideList withMaps = example();
    withMaps.maps = std::vector<std::string>{"m1", "m2"};
    withMaps.sign(maintainer);
    ASSERT_TRUE(withMaps.mapsAreSigned());
    HideList joined = withMaps;
    // One map "m1|m2" and the two maps m1 and m2 both end the text with "|m1|m2", so the copied
    // maps signature fits both.
    joined.maps = std::vector<std::string>{"m1|m2"};
    ASSERT_EQ(joined.mapsSignedBytes(), withMaps.mapsSignedBytes());
    EXPECT_FALSE(joined.mapsAreSigned());
    // The entries and their signature are untouched here, yet the list is refused: isValid() looks
    // at the maps as well.
    EXPECT_FALSE(joined.isValid(trusting(joined)));

    // A ":" in a map entry cannot re-split the maps text and stays allowed.
    HideList colonMap = example();
    // In the maps text the bar is the one separator, so "m:1" has a single reading.
    colonMap.maps = std::vector<std::string>{"m:1"};
    colonMap.sign(maintainer);
    EXPECT_TRUE(colonMap.mapsAreSigned());
    EXPECT_TRUE(colonMap.isValid(trusting(colonMap)));
}

TEST(HideList, mapsSignature) {
    const Identity maintainer = identity(1);
    HideList list = example();
    // An empty maps list is not a state that survives signing: sign() turns it into absent maps
    // and drops the stale signature set below.
    list.maps = std::vector<std::string>{};
    list.mapsSignature = "00";
    list.sign(maintainer);
    EXPECT_EQ(list.maps, std::nullopt);
    EXPECT_EQ(list.mapsSignature, std::nullopt);
    // Absent maps count as not signed, so a caller cannot take false to mean that a signature was
    // wrong.
    EXPECT_FALSE(list.mapsAreSigned());

    list.maps = std::vector<std::string>{"m1"};
    list.sign(maintainer);
    ASSERT_TRUE(list.mapsAreSigned());
    // Maps are judged by the list's own key, trusted or not, and only over the maps text.
    HideList other = list;
    // Clearing the entries spoils the list's signature but not this one, since the maps text holds
    // the version, the time and the maps and no entries.
    other.entries.clear();
    EXPECT_TRUE(other.mapsAreSigned());
    other.maps->push_back("m2");
    EXPECT_FALSE(other.mapsAreSigned());
    // Going back to the signed list before each change means a refusal has a single cause.
    other = list;
    other.version = 4;
    // Because the version is in the maps text, signed maps cannot be carried over to another
    // version of the list.
    EXPECT_FALSE(other.mapsAreSigned());
    other = list;
    other.issued = 1e15;
    EXPECT_FALSE(other.mapsAreSigned());
    other = list;
    other.maintainer = voveravu::hex(identity(2).publicKey());
    // The signature is now checked against a different public key from the one that made it.
    EXPECT_FALSE(other.mapsAreSigned());
}

TEST(HideList, unsignableTimesLeaveZerosWithoutUndefinedCasts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Converting a double outside the range of a 64-bit integer, or NaN, is undefined in C++, so
    // these times must be caught before the cast. 1e19 is already past the top of the range, about
    // 9.22e18.
    const struct {
        double issued;
        const char* time; // as the signed text carries it
    } cases[] = {{inf, "9223372036854775807"},
                 {-inf, "-9223372036854775808"},
                 {std::numeric_limits<double>::quiet_NaN(), "0"},
                 {1e19, "9223372036854775807"},
                 {-1e19, "-9223372036854775808"},
                 {1e300, "9223372036854775807"},
                 {-1e300, "-9223372036854775808"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issued);
        HideList list = example();
        list.issued = c.issued;
        list.maps = std::vector<std::string>{"m"};
        // The texts a log line would show: the time held to the 64-bit range, NaN as 0.
        EXPECT_EQ(text(list.signedBytes()),
                  std::string("rovan-hidelist|3|") + c.time + "|ab::bar|cd:1234:hideName");
        EXPECT_EQ(text(list.mapsSignedBytes()), std::string("rovan-hidelist-maps|3|") + c.time + "|m");
        list.sign(identity(1));
        // sign() does not throw for such a time. It writes 128 zeros in place of each signature,
        // so a caller has to ask isValid() to learn that the signing did not work.
        EXPECT_EQ(list.signature, std::string(128, '0'));
        EXPECT_EQ(list.mapsSignature, std::string(128, '0'));
        EXPECT_FALSE(list.isValid(trusting(list)));
        EXPECT_FALSE(list.mapsAreSigned());
        EXPECT_FALSE(list.isPlausible());
    }
}

namespace {

// A list of `count` entries with distinct 64-hex keys: barred, or hidden with a 16-hex name hash.
HideList entries(std::size_t count, Action action) {
    HideList list;
    list.version = 123'456;
    list.issued = 1'700'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        // The index goes in as two bytes, low byte first: 1 becomes {1, 0} and 256 becomes {0, 1}.
        // Keys stay distinct up to 65,536 entries; beyond that the index bytes repeat. All keys
        // have 64 digits, so the list grows by the same amount per entry.
        Entry entry{.key = voveravu::hex(voveravu::sha256(Bytes{std::uint8_t(i), std::uint8_t(i >> 8)})),
                    .action = action};
        // Must come before the entry is moved into the list, as it reads the entry's key.
        if (action == Action::hideName) entry.nameHash = entry.key.substr(0, 16);
        list.entries.push_back(std::move(entry));
    }
    return list;
}

// The most entries whose signed list still fits the topic.
std::size_t mostEntries(Action action, const Identity& by) {
    // Counts up and signs a new list each round until sign() throws. The exception is the loop's
    // one way out, so a sign() without a size limit would keep this running. If a single entry
    // were too large, the result would be 0.
    std::size_t count = 1;
    for (;; ++count) {
        HideList list = entries(count, action);
        try {
            list.sign(by);
        } catch (const HideList::TooLarge&) {
            return count - 1;
        }
    }
}

} // namespace

TEST(HideList, aListThatWouldOutgrowItsTopicIsNotSigned) {
    const Identity maintainer = identity(1);
    for (const Action action : {Action::bar, Action::hideName}) {
        SCOPED_TRACE(toRaw(action));
        const std::size_t most = mostEntries(action, maintainer);
        // Guards the rest of the test against a limit that trips after a handful of entries.
        ASSERT_GT(most, 50u);

        HideList fits = entries(most, action);
        fits.sign(maintainer);
        EXPECT_TRUE(fits.isValid(trusting(fits)));
        // The limit applies to the encoded JSON with the signature in it, not to the shorter
        // signed text.
        const std::size_t size = JSONWire::encode(fits).size();
        EXPECT_LE(size, 8192u);

        // One entry more: refused with the size and the limit, the list left as it was.
        HideList over = entries(most + 1, action);
        // Kept to show below that a refused sign() changes nothing, neither maintainer nor
        // signature.
        const HideList before = over;
        try {
            over.sign(maintainer);
            ADD_FAILURE() << "signed a list of " << most + 1 << " entries";
        } catch (const HideList::TooLarge& e) {
            EXPECT_GT(e.size, 8192u);
            // A hidden entry with its comma takes 125 bytes of JSON and a barred one 90, so one
            // more entry adds less than 130. A larger reported size would mean that something else
            // was counted.
            EXPECT_LT(e.size, size + 130) << "one entry more";
            EXPECT_EQ(e.limit, 8192u);
            const std::string message = e.what();
            EXPECT_NE(message.find(std::to_string(e.size) + " bytes"), std::string::npos) << message;
            EXPECT_NE(message.find("8192 bytes"), std::string::npos) << message;
        }
        EXPECT_EQ(over, before);

        // next() refuses the entry that would not fit, and nothing else changes.
        const Entry extra = over.entries.back();
        EXPECT_THROW(fits.next(extra, {}, at(1'700'000'100), maintainer), HideList::TooLarge);
        // Replacing a listed key keeps the size, so it still goes.
        const HideList replaced = fits.next(fits.entries.front(), {}, at(1'700'000'100), maintainer);
        EXPECT_EQ(replaced.entries.size(), most);
    }

    // Notes are not signed but travel: they count too.
    HideList noted = entries(mostEntries(Action::bar, maintainer), Action::bar);
    // A full list has less room left than one barred entry takes, 90 bytes, so 200 more must
    // overflow it.
    noted.entries.front().note = std::string(200, 'n');
    EXPECT_THROW(noted.sign(maintainer), HideList::TooLarge);
    // So do the maps and their signature.
    HideList mapped = entries(mostEntries(Action::bar, maintainer), Action::bar);
    // The map's 64 characters and its signature's 128 digits exceed the room left, although the
    // entries alone would fit.
    EXPECT_THROW(mapped.next(std::nullopt, std::vector<std::string>{std::string(64, 'a')}, at(1'700'000'100),
                             maintainer),
                 HideList::TooLarge);
}

TEST(HideList, theLastVersionHasNoNext) {
    HideList list = example();
    // Adding one to the largest 64-bit value would overflow, which is undefined for signed
    // integers; next() throws instead.
    list.version = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(list.next(std::nullopt, {}, at(10), identity(1)), std::overflow_error);
    // One below the maximum is the last version that can still be followed.
    list.version = std::numeric_limits<std::int64_t>::max() - 1;
    EXPECT_EQ(list.next(std::nullopt, {}, at(10), identity(1)).version,
              std::numeric_limits<std::int64_t>::max());
}

TEST(HideList, nextVersion) {
    const Identity maintainer = identity(1);
    HideList list = example();
    // Puts the key ab in the list twice, with different actions, to show what next() does with
    // duplicates.
    list.entries.push_back(Entry{.key = "ab", .nameHash = "x", .action = Action::hideName});
    list.maps = std::vector<std::string>{"m2"};
    list.sign(maintainer);

    const Entry added{.key = "ab", .action = Action::bar, .note = "again"};
    // m2 is already listed and m1 comes twice. Merging keeps m2 in its place and adds m1 once,
    // giving m2, m1.
    const std::vector<std::string> maps{"m1", "m2", "m1"};
    const HideList next = list.next(added, maps, at(1700000000.5), maintainer);
    EXPECT_EQ(next.version, 4);
    // next() stores whole seconds and a half goes up: 1700000000.5 becomes 1700000001.
    EXPECT_EQ(next.issued, 1700000001.0);
    // Both old ab entries go, cd stays, and the new ab is appended at the end: three entries
    // become two.
    ASSERT_EQ(next.entries.size(), 2u);
    EXPECT_EQ(next.entries[0].key, "cd");
    EXPECT_EQ(next.entries[1], added);
    EXPECT_EQ(next.maps, (std::vector<std::string>{"m2", "m1"}));
    EXPECT_TRUE(next.isValid(trusting(next)));
    EXPECT_TRUE(next.mapsAreSigned());

    // Without an entry or maps: entries kept, version up by one, time rounded down below a half.
    const HideList quiet = next.next(std::nullopt, {}, at(1700000100.49), maintainer);
    EXPECT_EQ(quiet.version, 5);
    EXPECT_EQ(quiet.issued, 1700000100.0);
    EXPECT_EQ(quiet.entries, next.entries);
    EXPECT_EQ(quiet.maps, next.maps);
    EXPECT_TRUE(quiet.isValid(trusting(quiet)));

    // From an empty list with no maps, maps stay absent.
    const HideList first = HideList{}.next(Entry{.key = "k"}, {}, at(10), maintainer);
    // An empty list counts as version 0, so its first successor is version 1.
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.maps, std::nullopt);
    EXPECT_EQ(first.mapsSignature, std::nullopt);
    EXPECT_TRUE(first.isValid(trusting(first)));
}

TEST(HideList, plausibility) {
    struct Case {
        const char* what;
        std::function<void(HideList&)> change;
        bool plausible;
    };
    // The limits themselves are accepted and the first value beyond is refused, as with version
    // 1,000,000,000 and 1,000,000,001. The resized lists hold many default entries with the same
    // key, so neither repeated nor empty keys matter here.
    const Case cases[] = {
        {"example", [](HideList&) {}, true},
        {"version -1", [](HideList& l) { l.version = -1; }, false},
        {"version 1e9", [](HideList& l) { l.version = 1'000'000'000; }, true},
        {"version 1e9+1", [](HideList& l) { l.version = 1'000'000'001; }, false},
        {"issued 1e11", [](HideList& l) { l.issued = 1e11; }, true},
        {"issued 1.1e11", [](HideList& l) { l.issued = 1.1e11; }, false},
        {"issued -0.5", [](HideList& l) { l.issued = -0.5; }, false},
        {"issued NaN", [](HideList& l) { l.issued = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"100000 entries", [](HideList& l) { l.entries.resize(100'000); }, true},
        {"100001 entries", [](HideList& l) { l.entries.resize(100'001); }, false},
        {"100001 maps", [](HideList& l) { l.maps = std::vector<std::string>(100'001); }, false},
    };
    for (const auto& test : cases) {
        // The example is unsigned, so plausibility says nothing about the signature.
        HideList list = example();
        test.change(list);
        EXPECT_EQ(list.isPlausible(), test.plausible) << test.what;
    }
}

TEST(HideList, json) {
    HideList list = signedExample(identity(1));
    list.entries[0].note = "spam \"x\"";
    // Set after signing, so these maps have no signature; encoding and decoding do not check for
    // one.
    list.maps = std::vector<std::string>{"m1"};
    const std::string body = text(JSONWire::encode(list));
    // Members are written in alphabetical order, and the absent nameHash is left out rather than
    // written as null.
    EXPECT_TRUE(body.starts_with(R"({"entries":[{"action":"bar","key":"ab","note":"spam \"x\""},{"action")"))
        << body;
    // Equality covers the note and the maps as well, which the list's signature would not reveal
    // if they were lost.
    EXPECT_EQ(JSONWire::decode<HideList>(voveravu::view(body)), list);
    EXPECT_EQ(std::hash<HideList>{}(*JSONWire::decode<HideList>(voveravu::view(body))),
              std::hash<HideList>{}(list));

    // Ends in a comma so that a row can add the entries, and maps if it likes, and close the
    // object.
    const std::string base = R"({"version":3,"issued":1000.7,"signature":"","maintainer":"",)";
    struct Case {
        const char* what;
        std::string json;
        bool reads;
    };
    // A null optional reads like an absent one and unknown keys are skipped. A missing required
    // member, an unknown action or one wrong type inside an array refuses the whole list.
    const Case cases[] = {
        {"minimal", base + R"("entries":[]})", true},
        {"unknown keys", base + R"("entries":[{"key":"a","action":"bar","x":1}],"y":[]})", true},
        {"null optionals", base + R"("entries":[{"key":"a","action":"bar","nameHash":null}],"maps":null})",
         true},
        {"action Bar", base + R"("entries":[{"key":"a","action":"Bar"}]})", false},
        {"entry without action", base + R"("entries":[{"key":"a"}]})", false},
        {"entry without key", base + R"("entries":[{"action":"bar"}]})", false},
        {"entries missing", R"({"version":3,"issued":1,"signature":"","maintainer":""})", false},
        {"signature missing", R"({"version":3,"issued":1,"maintainer":"","entries":[]})", false},
        {"version fraction", R"({"version":3.5,"issued":1,"signature":"","maintainer":"","entries":[]})",
         false},
        {"maps with a number", base + R"("entries":[],"maps":["a",2]})", false},
        {"entries an object", base + R"("entries":{}})", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(JSONWire::decode<HideList>(voveravu::view(test.json)).has_value(), test.reads) << test.what;
}

TEST(HideList, verifiesWithIndependentSigners) {
    if (!signed_lists::hasNacl()) GTEST_SKIP() << "python3-nacl is not installed";
    // Stands for the script's signer, so its public key must verify what the script makes.
    const Identity maintainer = signed_lists::scriptSigner();
    const std::string maintainerHex = voveravu::hex(maintainer.publicKey());

    // Theirs verify here.
    const auto made = signed_lists::run("make");
    ASSERT_TRUE(made.contains("hidelist"));
    const auto theirs = JSONWire::decode<HideList>(voveravu::view(made.at("hidelist")));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->isValid(std::vector<std::string>{maintainerHex}));
    EXPECT_TRUE(theirs->mapsAreSigned());
    HideList tampered = *theirs;
    tampered.entries[0].action = Action::hideName;
    EXPECT_FALSE(tampered.isValid(std::vector<std::string>{maintainerHex}));

    // Ours verify there, with the signed texts built in python.
    HideList ours = HideList{}.next(Entry{.key = "ab", .action = Action::bar, .note = "n\u00e9"}, {}, at(5.5),
                                    maintainer);
    ours = ours.next(Entry{.key = "cd", .nameHash = "h1", .action = Action::hideName},
                     std::vector<std::string>{"m"}, at(1767225600.4), maintainer);
    HideList bad = ours;
    // The signature stays that of version 2, so the script must report this list as bad.
    bad.version = 99;
    // The input has one list per line, a label, a space and the JSON; the verdicts come back under
    // those labels.
    const auto verdicts =
        signed_lists::run("check", "hidelist-ours " + text(JSONWire::encode(ours)) + "\nhidelist-bad " +
                                       text(JSONWire::encode(bad)) + "\n");
    EXPECT_EQ(verdicts.at("hidelist-ours"), "ok");
    EXPECT_EQ(verdicts.at("hidelist-bad"), "bad");
}

TEST(HideList, signaturesMatchOpenSSL) {
    if (!signed_lists::hasOpenSSLEd25519()) GTEST_SKIP() << "openssl without raw Ed25519 input";
    const Identity maintainer = identity(9);
    HideList list = example();
    list.maps = std::vector<std::string>{std::string(64, 'a')};
    list.sign(maintainer);

    // Ed25519 is deterministic: openssl's signatures of our texts are ours, byte for byte.
    const auto entriesSig = signed_lists::opensslSign(maintainer.privateKey.seed(), list.signedBytes());
    const auto mapsSig = signed_lists::opensslSign(maintainer.privateKey.seed(), list.mapsSignedBytes());
    // Both signatures must exist before they are dereferenced below.
    ASSERT_TRUE(entriesSig && mapsSig);
    EXPECT_EQ(voveravu::hex(*entriesSig), list.signature);
    EXPECT_EQ(voveravu::hex(*mapsSig), list.mapsSignature);
    EXPECT_TRUE(signed_lists::opensslVerifies(maintainer.publicKey(), list.signedBytes(),
                                              *voveravu::fromHex(list.signature)));
    // The list's signature does not pass for the maps text, so one cannot stand in for the other.
    EXPECT_FALSE(signed_lists::opensslVerifies(maintainer.publicKey(), list.mapsSignedBytes(),
                                               *voveravu::fromHex(list.signature)));
}
