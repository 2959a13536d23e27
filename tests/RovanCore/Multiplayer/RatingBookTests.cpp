/*
 * Checks the rules by which RatingBook admits, keeps, evicts, prunes, picks and stores signed map
 * ratings. Two kinds of input are used: item() and seal() make really signed packets for the tests
 * of opening and loading, while entry() makes unsigned entries for those about order and limits.
 * The time is passed in as `now`, so the edges of the windows can be hit to the second. Later
 * tests write books out and read them back, by way of bytes, a file on disk and an outside Python
 * script. Book order (signing time, then key, then map ID) is what eviction, the file and the
 * picks rest on.
 */
#include "RovanCore/Multiplayer/RatingBook.hpp"

#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/ParallelFor.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::Identity;
using RatingEntry = RatingBook::Entry;

namespace {

constexpr double now = 1'765'000'000;
constexpr int testBits = 8; // cheap to find, still a real check

// A SHA-256 in lower-case hex, so 64 characters and a different ID for each number used here. The
// IDs do not sort in the order of n, so tests that care about order set it through the signing
// times.
std::string mapID(int n) {
    std::string hex = voveravu::hex(voveravu::sha256(voveravu::view(std::to_string(n))));
    return hex;
}

// The fields after the map are route, stars, rides, the work nonce and the ride proof (distance,
// duration, laps, samples, time). Tests change single fields of this message, so it has to stay
// one that is admitted as it is.
RatingMsg rating(const std::string& map, std::uint64_t pow, double provedAt = now - 3600) {
    return RatingMsg{map, "north-loop", 4,
                     3,   pow,          RideProof{20'000, 2400, 2, std::string(64, 'a'), provedAt}};
}

// A writer key (seed of 32 bytes `fill`) with a nonce meeting testBits.
Identity writer(std::uint8_t fill, int bits = testBits) {
    Identity id(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
    id.nonce = *Identity::findNonceFrom(id.publicKey(), bits, 0);
    return id;
}

// Topic 8 is the one that RatingBook::open accepts; another value makes a well-signed packet that
// it must refuse. The signing time goes into the envelope in whole milliseconds, so it is rounded
// from seconds.
Bytes seal(const Identity& by, const RatingMsg& msg, double signedAt, std::uint8_t topic = 8) {
    voveravu::GossipItem item{
        .topic = topic, .scope = 5, .channel = 0, .to = {}, .body = rovanwire::JSONWire::encode(msg)};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by,
                                 static_cast<std::uint64_t>(std::llround(signedAt * 1000)));
}

// Carries the writer's own nonce in the message, which the work check needs, and dates the proof a
// minute before the signature, well inside the allowed window.
Bytes item(const Identity& by, const std::string& map, double signedAt) {
    return seal(by, rating(map, by.nonce, std::round(signedAt) - 60), signedAt);
}

// An entry whose raw bytes are a stand-in: take() does not look at the signature.
RatingEntry entry(std::uint8_t keyByte, const std::string& map, double signedAt) {
    return RatingEntry{Bytes(32, keyByte), signedAt, rating(map, 0, signedAt - 60), Bytes{1, 2, 3}};
}

// Zero work bits, so entries need no nonce search. The 4,000 is also the limit of a default book.
RatingBook openBook(std::int64_t maxEntries = 4000) {
    return RatingBook(maxEntries, 0);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the caller goes on to load it.
void writeBookFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

const std::string python = "/usr/bin/python3";
std::string itemsScript() {
    return python + " " + rovantest::sourceDir() + "/tests/RovanCore/Multiplayer/rating_items.py";
}
// Finding Python is not enough, as the module may be absent, so the import itself is tried.
bool hasNacl() {
    return rovantest::hasProgram(python) &&
           rovantest::runWithInput(python + " -c 'import nacl.signing'", "").has_value();
}

} // namespace

TEST(RatingBook, AdmissionWindows) {
    const Identity w = writer(1);
    const Bytes key(w.publicKey().begin(), w.publicKey().end());
    // admits looks at the size of the raw packet, not at its signature, so zeros will do. The
    // signature is checked by open.
    const Bytes raw(100, 0);
    struct Case {
        const char* what;
        double signedAt;
        double provedAt;
        bool admitted;
    };
    // The two windows are tested apart: in the cases about age the proof moves along with the
    // signature, so only signedAt can decide. Both allow 600 s ahead, the 600 included, while the
    // far edges are shut: exactly maxAge or maxProofAge is already too old and one second less is
    // not.
    const Case cases[] = {
        {"signed 600 s ahead", now + 600, now, true},
        {"signed 601 s ahead", now + 601, now, false},
        {"signed exactly 365 days ago", now - RatingBook::maxAge, now - RatingBook::maxAge - 60, false},
        {"signed a second later", now - RatingBook::maxAge + 1, now - RatingBook::maxAge - 60, true},
        {"proof 600 s after signing", now, now + 600, true},
        {"proof 601 s after signing", now, now + 601, false},
        {"proof exactly 30 days before", now, now - RatingBook::maxProofAge, false},
        {"proof a second later", now, now - RatingBook::maxProofAge + 1, true},
        {"signing time not finite", std::numeric_limits<double>::quiet_NaN(), now, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            RatingBook::admits(rating(mapID(1), w.nonce, c.provedAt), key, c.signedAt, raw, now, testBits),
            c.admitted)
            << c.what;
    // A clock that is not finite admits nothing, even for a rating that is otherwise good.
    EXPECT_FALSE(RatingBook::admits(rating(mapID(1), w.nonce), key, now, raw,
                                    std::numeric_limits<double>::infinity(), testBits));
}

TEST(RatingBook, AdmissionRefusesBadValues) {
    const Identity w = writer(1);
    const Bytes key(w.publicKey().begin(), w.publicKey().end());
    // An empty writerKey stands for the good key, so this helper cannot be used to try an empty
    // key.
    const auto admits = [&](RatingMsg msg, const Bytes& writerKey = {}, std::size_t rawSize = 100) {
        return RatingBook::admits(msg, writerKey.empty() ? key : writerKey, now, Bytes(rawSize, 0), now,
                                  testBits);
    };
    const RatingMsg good = rating(mapID(1), w.nonce);
    // Must hold first: the refusals below mean something only if the unchanged message gets in.
    ASSERT_TRUE(admits(good));
    EXPECT_TRUE(admits(good, {}, 1200));
    EXPECT_FALSE(admits(good, {}, 1201)) << "raw too large";
    EXPECT_FALSE(admits(good, Bytes(key.begin(), key.end() - 1))) << "31-byte writer";
    Bytes longer = key;
    longer.push_back(0);
    EXPECT_FALSE(admits(good, longer)) << "33-byte writer";

    // Copies the good message and makes one change to it, so each refusal has a single cause.
    auto changed = [&](auto change) {
        RatingMsg msg = good;
        change(msg);
        return msg;
    };
    EXPECT_FALSE(admits(changed([](RatingMsg& m) { m.stars = 6; })));
    EXPECT_FALSE(admits(changed([](RatingMsg& m) { m.rides = 0; })));
    // An upper-case digit is refused; otherwise one map could be rated under two spellings of its
    // ID.
    EXPECT_FALSE(admits(changed([](RatingMsg& m) { m.map[0] = 'A'; })));
    EXPECT_FALSE(admits(changed([](RatingMsg& m) { m.route = "-x"; })));
    EXPECT_FALSE(admits(changed([](RatingMsg& m) { m.proof.laps = 0; }))) << "plausible but not qualifying";
    // The nonce found for testBits almost never meets 24 bits as well; the next nonce rarely meets 8.
    EXPECT_FALSE(RatingBook::admits(good, key, now, Bytes(100, 0), now, 256)) << "work beyond reach";
    EXPECT_TRUE(RatingBook::admits(good, key, now, Bytes(100, 0), now, 0));
}

TEST(RatingBook, OpenChecksSizeSignatureAndTopic) {
    const Identity w = writer(1);
    const Bytes raw = item(w, mapID(1), now);
    const auto opened = RatingBook::open(raw);
    ASSERT_TRUE(opened);
    // What open returns comes out of the packet itself: the key and time from the envelope, the
    // rating from the body, and the raw bytes kept unchanged so that they can be passed on or
    // stored.
    EXPECT_EQ(opened->key, Bytes(w.publicKey().begin(), w.publicKey().end()));
    EXPECT_DOUBLE_EQ(opened->signedAt, now);
    EXPECT_EQ(opened->rating, rating(mapID(1), w.nonce, now - 60));
    EXPECT_EQ(opened->raw, raw);

    Bytes forged = raw;
    // A single flipped bit is enough to have the packet refused.
    forged[60] ^= 1;
    EXPECT_FALSE(RatingBook::open(forged)) << "broken signature";
    EXPECT_FALSE(RatingBook::open(seal(w, rating(mapID(1), w.nonce), now, 7))) << "another topic";

    // Pad the route until the sealed packet is 1201 bytes.
    RatingMsg big = rating(mapID(1), w.nonce);
    big.route = std::string(40, 'r');
    std::string extra;
    Bytes bigRaw;
    // The text that grows is proof.samples, one character a pass, so the packet grows in small
    // steps and should stop at the first size over the limit of 1,200. The assertion after the
    // loop makes sure that it did not jump past 1201.
    for (;;) {
        big.proof.samples = std::string(64, 'a') + extra;
        bigRaw = seal(w, big, now);
        if (bigRaw.size() >= 1201) break;
        extra += 'a';
    }
    ASSERT_EQ(bigRaw.size(), 1201u);
    EXPECT_FALSE(RatingBook::open(bigRaw));
}

TEST(RatingBook, OneRatingPerWriterAndMapTheNewestSigned) {
    RatingBook book = openBook();
    EXPECT_TRUE(book.take(entry(1, mapID(1), now - 100), now));
    // A copy to compare with: a refused take must leave the book just as it was, not only return
    // false.
    const RatingBook before = book;
    // Equal times are refused too, so only a strictly newer signature replaces a rating.
    // Delivering the same item again therefore changes nothing.
    EXPECT_FALSE(book.take(entry(1, mapID(1), now - 100), now)) << "delivered twice";
    EXPECT_EQ(book, before);
    EXPECT_FALSE(book.take(entry(1, mapID(1), now - 200), now)) << "older";
    EXPECT_EQ(book, before);
    EXPECT_TRUE(book.take(entry(1, mapID(1), now - 50), now)) << "newer replaces";
    // The newer rating takes the place of the older one, so the counts for the book and for the
    // writer stay at 1.
    EXPECT_EQ(book.count(), 1);
    EXPECT_EQ(book.heldBy(Bytes(32, 1)), 1);
    EXPECT_DOUBLE_EQ(book.rating(Bytes(32, 1), mapID(1))->signedAt, now - 50);
}

TEST(RatingBook, AWriterHoldsAtMostTwoHundred) {
    RatingBook book = openBook();
    // Signed from now - 1000 to now - 801, so mapID(0) is the writer's oldest and the next to go.
    for (int m = 0; m < 200; ++m)
        ASSERT_TRUE(book.take(entry(1, mapID(m), now - 1000 + m), now));
    // The new rating is older than all the writer holds: the writer's oldest still goes.
    EXPECT_TRUE(book.take(entry(1, mapID(500), now - 5000), now));
    EXPECT_EQ(book.heldBy(Bytes(32, 1)), 200);
    EXPECT_FALSE(book.rating(Bytes(32, 1), mapID(0)));
    EXPECT_TRUE(book.rating(Bytes(32, 1), mapID(500)));
    const auto mine = book.ratingsBy(Bytes(32, 1));
    ASSERT_EQ(mine.size(), 200u);
    EXPECT_DOUBLE_EQ(mine.front().signedAt, now - 1000 + 199) << "newest first";
    EXPECT_EQ(mine.back().rating.map, mapID(500));
}

TEST(RatingBook, EvictionOrder) {
    struct Case {
        const char* what;
        RatingEntry incoming;
        bool taken;
        std::vector<double> keptTimes;
    };
    // With room for two, the incoming rating takes part in the eviction: at now - 30 it is itself
    // the oldest, so it goes and take returns false.
    const Case cases[] = {
        {"older than all: evicted at once", entry(3, mapID(3), now - 30), false, {now - 20, now - 10}},
        {"newest: the oldest goes", entry(3, mapID(3), now), true, {now - 10, now}},
    };
    for (const auto& c : cases) {
        RatingBook book = openBook(2);
        ASSERT_TRUE(book.take(entry(1, mapID(1), now - 20), now));
        ASSERT_TRUE(book.take(entry(2, mapID(2), now - 10), now));
        const RatingBook before = book;
        EXPECT_EQ(book.take(c.incoming, now), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(book, before) << c.what;
        }
        std::vector<double> times;
        // entries() gives the book in its own order, oldest first, so the expected times are
        // listed that way.
        for (const auto& e : book.entries())
            times.push_back(e.signedAt);
        EXPECT_EQ(times, c.keptTimes) << c.what;
    }

    // Equal signing times: key bytes first, then map ID, for eviction and for ratings(map:).
    RatingBook book = openBook(3);
    const std::string a = std::string(64, 'a'), b = std::string(64, 'b');
    // Put in out of order on purpose. In book order the three are (1, a), (1, b), (2, a), all
    // signed at `now`, so the fourth entry, one second newer, pushes out (1, a), which came in
    // last of the three.
    ASSERT_TRUE(book.take(entry(2, a, now), now));
    ASSERT_TRUE(book.take(entry(1, b, now), now));
    ASSERT_TRUE(book.take(entry(1, a, now), now));
    ASSERT_TRUE(book.take(entry(9, a, now + 1), now));
    EXPECT_FALSE(book.rating(Bytes(32, 1), a)) << "(key 1, map a) was first in book order";
    EXPECT_TRUE(book.rating(Bytes(32, 1), b));
    // Key 2 was signed a second before key 9, so it comes first.
    const auto ofA = book.ratings(a);
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[0].key, Bytes(32, 2));
    EXPECT_EQ(ofA[1].key, Bytes(32, 9));
}

TEST(RatingBook, PruneDropsTheYearOld) {
    RatingBook book = openBook();
    // The three reach maxAge at now + 1, now + 1.001 and now + 2. All are still young enough to be
    // taken at `now`.
    ASSERT_TRUE(book.take(entry(1, mapID(1), now - RatingBook::maxAge + 1), now));
    ASSERT_TRUE(book.take(entry(1, mapID(2), now - RatingBook::maxAge + 1.001), now));
    ASSERT_TRUE(book.take(entry(2, mapID(1), now - RatingBook::maxAge + 2), now));
    // Reaching maxAge exactly is enough to be dropped. The first entry goes, the second stays by a
    // millisecond, and the third has a second left.
    book.prune(now + 1);
    EXPECT_EQ(book.count(), 2);
    EXPECT_EQ(book.heldBy(Bytes(32, 1)), 1);
    // The third entry is now exactly at the limit and goes as well. The counts per writer must
    // fall to 0 along with the book's own count.
    book.prune(now + 2);
    EXPECT_EQ(book.heldBy(Bytes(32, 1)), 0);
    EXPECT_EQ(book.heldBy(Bytes(32, 2)), 0);
    EXPECT_EQ(book.count(), 0);
}

TEST(RatingBook, PicksShuffleTheRecentInBookOrder) {
    RatingBook book = openBook();
    // Keys repeat as 1, 2, 3 and the signing times rise by a second, so the entry number i was
    // signed at now - 100 + i.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(book.take(entry(static_cast<std::uint8_t>(i % 3 + 1), mapID(i), now - 100 + i), now));
    SeededRNG rng(7);
    EXPECT_TRUE(book.picks(0, 1000, now, std::nullopt, rng).empty());
    EXPECT_EQ(rng.state(), SeededRNG(7).state()) << "nothing drawn for no picks";

    // Candidates signed after now - 98 (the one at now - 98 itself is out), in book order, then
    // Fisher-Yates from the front: swap i with i + index(n - i).
    std::vector<RatingEntry> expected;
    // Entries 3 to 7 are recent enough, and 4 and 7 belong to the excluded key 2, which leaves 3,
    // 5 and 6. All three are asked for, so the test is about their order.
    for (const auto& e : book.entries())
        if (e.signedAt > now - 98 && e.key != Bytes(32, 2)) expected.push_back(e);
    // The same seed as the picker below. Both must draw the same numbers in the same order:
    // index(3) and then index(2), with no draw for the last place.
    SeededRNG recipe(99);
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
        std::swap(expected[i], expected[i + recipe.index(expected.size() - i)]);
    expected.resize(3);

    SeededRNG picker(99);
    const auto picked = book.picks(3, 98, now, Bytes(32, 2), picker);
    EXPECT_EQ(picked, expected);
    for (const auto& e : picked)
        EXPECT_NE(e.key, Bytes(32, 2));

    // The result depends on the contents, not on the order they came in.
    RatingBook reversed = openBook();
    const auto all = book.entries();
    for (auto e = all.rbegin(); e != all.rend(); ++e)
        ASSERT_TRUE(reversed.take(*e, now));
    SeededRNG again(99);
    EXPECT_EQ(reversed.picks(3, 98, now, Bytes(32, 2), again), expected);
}

TEST(RatingBook, FileForm) {
    const Bytes empty = RatingBook().encoded();
    EXPECT_EQ(std::string(empty.begin(), empty.end()), R"({"format":1,"ratings":[]})");
    // An object is read leniently: an unknown format without ratings, or ratings that are not an
    // array, gives an empty book. Only a top level that is not an object throws here.
    const RatingBook fromSeven = RatingBook::decode(voveravu::view(R"({"format": 7})"));
    EXPECT_EQ(fromSeven, RatingBook());
    EXPECT_EQ(RatingBook::decode(voveravu::view(R"({"ratings": 3})")).count(), 0);
    EXPECT_THROW(RatingBook::decode(voveravu::view("[]")), MapDecodeError);

    const Identity w = writer(1);
    RatingBook book(4000, testBits);
    ASSERT_TRUE(book.take(item(w, mapID(2), now - 10), now));
    ASSERT_TRUE(book.take(item(w, mapID(1), now - 20), now));
    const Bytes file = book.encoded();
    // encoded() must give the same bytes as the general JSON writer does for toJSON(), so a change
    // to one needs the same change in the other.
    EXPECT_EQ(std::string(file.begin(), file.end()), JSONEmit::orderedCompact(book.toJSON()));
    // Sized exactly, from what each entry adds (the monitor's budget counts the same figure).
    std::size_t entries = 0;
    book.forEach([&](const RatingBook::Entry& e) { entries += RatingBook::fileBytes(e); });
    // fileBytes counts a comma with each entry, but n entries have only n - 1 commas between them.
    // For the two entries here that is the empty file plus both figures less 1.
    EXPECT_EQ(file.size(), std::string_view(R"({"format":1,"ratings":[]})").size() + entries - 1);
    // No spare room: the size is known before writing, so the buffer does not have to grow.
    EXPECT_EQ(file.capacity(), file.size());
    const JSONValue value = JSONValue::parse(file);
    ASSERT_EQ(value.find("ratings")->size(), 2u);
    // The rating of mapID(1) was taken second but signed ten seconds earlier, so it comes first in
    // the file.
    EXPECT_EQ(*voveravu::base64Decode(value.find("ratings")->elements()[0].asString()),
              book.rating(w.publicKey(), mapID(1))->raw)
        << "oldest first";
    // The work bits have to be passed, because the writer's nonce was searched to meet testBits
    // and no more.
    EXPECT_EQ(RatingBook::decode(file, {.workBits = testBits}), book);
}

TEST(RatingBook, LoadingVerifiesEveryItem) {
    const Identity w = writer(1);
    const Identity lazy(*voveravu::SigningKey::fromSeed(Bytes(32, 2)), 0); // almost surely short of 8 bits
    // Makes sure of the premise: if nonce 0 happened to meet the bits for this key, the item would
    // be valid and the count below wrong.
    ASSERT_FALSE(Identity::checkWork(lazy.publicKey(), 0, testBits));
    Bytes forged = item(w, mapID(3), now);
    forged[forged.size() - 70] ^= 0x01; // inside the body, under the signature
    Bytes oversized(1201, 0);
    // Only the first and the last of these are good. The others fail on signature, work, topic and
    // size, and each must be skipped without stopping the ones after it.
    const std::vector<Bytes> raws{item(w, mapID(1), now - 5),
                                  forged,
                                  seal(lazy, rating(mapID(4), 0), now),
                                  seal(w, rating(mapID(5), w.nonce), now, 7),
                                  oversized,
                                  item(w, mapID(2), now - 4)};
    std::vector<JSONValue> texts;
    for (const auto& raw : raws)
        texts.emplace_back(voveravu::base64Encode(raw));
    texts.emplace_back("not base64!");
    texts.emplace_back(voveravu::base64Encode(Bytes(3000, 0))); // far too long: skipped alone
    texts.emplace_back(42);
    const JSONValue file = JSONValue::makeObject({{"format", 1}, {"ratings", JSONValue::makeArray(texts)}});
    // One worker and four must give the same book, so sharing out the checks may not change the
    // result.
    for (unsigned workers : {1u, 4u}) {
        const RatingBook book = RatingBook::decode(voveravu::view(file.compactString()),
                                                   {.workBits = testBits, .workers = workers});
        EXPECT_EQ(book.count(), 2) << workers;
        EXPECT_TRUE(book.rating(w.publicKey(), mapID(1)));
        EXPECT_TRUE(book.rating(w.publicKey(), mapID(2)));
    }
    // Without a time window: a rating ten years old still loads; pruning is the caller's.
    const Bytes old = item(w, mapID(6), now - 10 * RatingBook::maxAge);
    // The file has no "format" key either, and it still loads.
    const JSONValue oldFile =
        JSONValue::makeObject({{"ratings", JSONValue::makeArray({JSONValue(voveravu::base64Encode(old))})}});
    EXPECT_EQ(RatingBook::fromJSON(oldFile, {.workBits = testBits}).count(), 1);
}

TEST(RatingBook, LoadsWithTheCallersLimits) {
    // 4,100 ratings by 41 writers: more than a default book holds.
    std::vector<Identity> writers;
    for (int i = 0; i < 41; ++i)
        writers.push_back(writer(static_cast<std::uint8_t>(10 + i)));
    // Each of the 41 writers holds 100 ratings, below the 200 allowed, so only the limit of the
    // whole book can come into play.
    RatingBook book(5000, testBits);
    for (int i = 0; i < 4100; ++i)
        ASSERT_TRUE(book.take(item(writers[i % 41], mapID(i), now - 5000 + i), now));
    const Bytes file = book.encoded();

    // A book equal to the written one needs a limit at least as high as its count; the next call
    // leaves the limit out and gets the default.
    EXPECT_EQ(RatingBook::decode(file, {.maxEntries = 5000, .workBits = testBits}), book);
    const RatingBook small = RatingBook::decode(file, {.workBits = testBits});
    EXPECT_EQ(small.count(), 4000);
    EXPECT_EQ(small.maxEntries, 4000);
    // Signing times rise with i, so 4,100 less 4,000 means that 0 to 99 go and 100 is the oldest
    // one left.
    EXPECT_FALSE(small.rating(writers[0].publicKey(), mapID(0))) << "the oldest 100 go";
    EXPECT_TRUE(small.rating(writers[100 % 41].publicKey(), mapID(100)));
}

TEST(RatingBook, AHundredThousandSurviveAReload) {
    // 200 is exactly what one writer may hold. A higher perWriter would have the book evict
    // ratings, and the count of 100,000 would not be reached.
    constexpr int writers = 500, perWriter = 200;
    std::vector<Identity> keys;
    for (int i = 0; i < writers; ++i) {
        Bytes seed(32, 0);
        // 500 writers do not fit in one byte, so the seed takes two: writer 499 gets 243 and 1.
        // With only the first byte, writers 256 apart would share a key.
        seed[0] = static_cast<std::uint8_t>(i);
        seed[1] = static_cast<std::uint8_t>(i >> 8);
        Identity id(*voveravu::SigningKey::fromSeed(seed), 0);
        id.nonce = *Identity::findNonceFrom(id.publicKey(), testBits, 0);
        keys.push_back(std::move(id));
    }
    const RatingBookLimits limits{.maxEntries = 100'000, .workBits = testBits};
    RatingBook book(limits.maxEntries, testBits);
    // Sealed on a few threads from a body text (the signatures are checked on loading); each
    // entry made here from what was sealed.
    std::vector<RatingEntry> entries(writers * perWriter);
    voveravu::parallelFor(entries.size(), 0, 1000, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // i % 500 picks the writer and i / 500 the map, so no pair of writer and map comes
            // twice and nothing is replaced.
            const Identity& by = keys[i % writers];
            const double signedAt = now - 200'000 + static_cast<double>(i);
            RatingMsg msg = rating(mapID(static_cast<int>(i / writers)), by.nonce, signedAt - 60);
            // Spells out the same values that rating() fills in. If rating() changes, this text
            // has to change with it, or the entry and its packet will no longer agree.
            const std::string body = R"({"map":")" + msg.map + R"(","pow":)" + std::to_string(msg.pow) +
                                     R"(,"proof":{"at":)" +
                                     std::to_string(static_cast<std::int64_t>(msg.proof.at)) +
                                     R"(,"distance":20000,"duration":2400,"laps":2,"samples":")" +
                                     msg.proof.samples + R"("},"rides":3,"route":"north-loop","stars":4})";
            const voveravu::GossipItem gossip{
                .topic = 8, .scope = 5, .channel = 0, .to = {}, .body = Bytes(body.begin(), body.end())};
            // signedAt is a whole number of seconds here, so cutting it to an integer before
            // multiplying loses nothing.
            Bytes raw = *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, gossip.encoded(), by,
                                              static_cast<std::uint64_t>(signedAt) * 1000);
            entries[i] = RatingEntry{Bytes(by.publicKey().begin(), by.publicKey().end()), signedAt,
                                     std::move(msg), std::move(raw)};
        }
    });
    // Opens one real packet to show that the hand-written body matches its entry. It has to come
    // before the loop below, which moves the entries into the book.
    ASSERT_EQ(RatingBook::open(entries.back().raw), entries.back()) << "the body text reads as the rating";
    for (auto& e : entries)
        ASSERT_TRUE(book.take(std::move(e), now));
    ASSERT_EQ(book.count(), 100'000);

    rovantest::TempDir dir;
    const auto path = dir.path / "book.json";
    // write returns something that tests true on failure, so false means the file was written.
    ASSERT_FALSE(voveravu::AtomicFile::write(path, book.encoded()));
    const LoadedRatingBook loaded = RatingBook::load(path, limits);
    // Loading with the same limits is needed to get it all back: the default would keep only
    // 4,000.
    EXPECT_TRUE(loaded.mayWrite);
    EXPECT_EQ(loaded.book.count(), 100'000);
    EXPECT_TRUE(loaded.book == book);
}

TEST(RatingBook, AnUnusableFileIsMovedAsideNotOverwritten) {
    rovantest::TempDir dir;
    const auto path = dir.path / "book.json";
    std::vector<std::string> lines;
    const voveravu::FileLog log = [&](std::string_view line) { lines.emplace_back(line); };

    // A missing file is a normal start: an empty book, leave to write, and nothing logged.
    const LoadedRatingBook absent = RatingBook::load(path, {}, log);
    EXPECT_TRUE(absent.mayWrite);
    EXPECT_EQ(absent.book, RatingBook());
    EXPECT_TRUE(lines.empty());

    // The first text breaks off in the middle of the JSON; the second is valid JSON but not an
    // object. Both must be treated alike.
    for (const std::string_view broken :
         {std::string_view("{\"ratings\": [\"AAAA\""), std::string_view("[1]")}) {
        writeBookFile(path, broken);
        const LoadedRatingBook loaded = RatingBook::load(path, {.maxEntries = 100'000}, log);
        EXPECT_TRUE(loaded.mayWrite);
        EXPECT_EQ(loaded.book.count(), 0);
        // The caller's limit holds even when nothing could be read, so the fresh book can grow to
        // the size that was asked for.
        EXPECT_EQ(loaded.book.maxEntries, 100'000);
        EXPECT_FALSE(std::filesystem::exists(path));
        bool kept = false;
        // The name given to the file that was moved aside is not fixed here, so it is found by its
        // content. The directory is cleared so that the next round cannot match an old copy.
        for (const auto& file : std::filesystem::directory_iterator(dir.path)) {
            if (fileText(file.path()) == broken) kept = true;
            std::filesystem::remove(file.path());
        }
        EXPECT_TRUE(kept) << broken;
    }
    // One line in the log for each broken file, and none from the first load.
    EXPECT_EQ(lines.size(), 2u);
}

TEST(RatingBook, AFileSignedByAnotherToolLoads) {
    if (!hasNacl()) GTEST_SKIP() << "python3-nacl is missing";
    const auto made = rovantest::runWithInput(itemsScript() + " make", "");
    ASSERT_TRUE(made);
    std::map<std::string, std::string> out;
    std::istringstream lines(*made);
    std::string line;
    while (std::getline(lines, line))
        out[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    // No work bits are given, so the default applies, and the items made by the script have to
    // meet it in full.
    const RatingBook book = RatingBook::decode(voveravu::view(out.at("book")), {.maxEntries = 100'000});
    EXPECT_EQ(book.count(), std::stoll(out.at("expect")))
        << "the forged item and the one without work are skipped";
    EXPECT_EQ(book.maps().size(), 4u);

    // And the other way: our file, checked by the script.
    const Bytes ours = book.encoded();
    const auto checked =
        rovantest::runWithInput(itemsScript() + " check", std::string(ours.begin(), ours.end()));
    ASSERT_TRUE(checked);
    EXPECT_EQ(*checked, "valid " + out.at("expect") + "\n");
}
