/*
 * Checks the book that decides which riders' names and which custom maps are hidden and who is
 * barred. A name can be hidden by the name rules, by the operator's own choice, by reports from
 * enough separate origins, or by a signed hide list that the book has adopted. Reports pass
 * through two steps: one turns the reporting peer's connection into an origin text or into
 * nothing, the other files the report under target and reporter and counts distinct origins. Hide
 * lists are taken by version and signer, and their maps stand under a signature of their own. Some
 * tests run simulated nodes, so that the input is what a node really hands up.
 */
#include "RovanCore/Multiplayer/ModerationBook.hpp"

#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::HideList;
using voveravu::Bytes;
using voveravu::Endpoint;
using voveravu::Identity;
using Action = HideList::Entry::Action;

namespace {

// The same number gives the same key, and the result has the 64 hex digits the book accepts as a
// rider's key.
std::string riderKey(int n) {
    return voveravu::hex(voveravu::sha256(voveravu::view("rider " + std::to_string(n))));
}

// The seed is the fill byte repeated 32 times, so maintainer(7) is the same signer in each test
// and maintainer(8) a different one.
Identity maintainer(std::uint8_t fill) {
    return Identity(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
}

std::vector<std::string> trusting(const Identity& id) {
    return {voveravu::hex(id.publicKey())};
}

// Signing comes last because the signatures are made over the fields as they stand at that moment.
HideList list(std::int64_t version, const Identity& by, std::vector<HideList::Entry> entries = {},
              std::vector<std::string> maps = {}) {
    HideList l;
    l.version = version;
    l.issued = 1'765'000'000;
    l.entries = std::move(entries);
    // With no maps given, the member keeps its default, which the step "newer without maps" relies
    // on.
    if (!maps.empty()) l.maps = std::move(maps);
    l.sign(by);
    return l;
}

// Has the shape that an IPv4 peer's origin takes: the address with port 0.
std::string origin(int n) {
    return "203.0.113." + std::to_string(n) + ":0";
}

} // namespace

TEST(ModerationBook, ReportsCountOncePerOrigin) {
    ModerationBook book;
    const std::string target = riderKey(0);
    // Four reporters from four origins are one short of hiding the name; the limit is five
    // distinct origins, however many reporters there are.
    for (int i = 1; i <= 4; ++i)
        book.noteReport(target, riderKey(i), origin(i));
    EXPECT_FALSE(book.hidesName(target, "Anna Berg"));
    book.noteReport(target, riderKey(5), origin(4));
    EXPECT_EQ(book.reportCount(target), 4) << "a fifth from a counted origin";
    EXPECT_FALSE(book.hidesName(target, "Anna Berg"));
    // The sixth reporter brings the fifth origin, since the fifth shared one with the fourth.
    book.noteReport(target, riderKey(6), origin(6));
    EXPECT_EQ(book.reportCount(target), 5);
    EXPECT_TRUE(book.hidesName(target, "Anna Berg"));

    // A second report by the same reporter replaces the first.
    book.noteReport(target, riderKey(6), origin(1));
    EXPECT_EQ(book.reportCount(target), 4);

    // None of these is filed: a report without an origin, a rider reporting itself, and a target
    // or a reporter that is not a key.
    ModerationBook ignored;
    ignored.noteReport(target, riderKey(1), std::nullopt);
    ignored.noteReport(target, target, origin(1));
    ignored.noteReport("not a key", riderKey(1), origin(1));
    ignored.noteReport(target, "not a key", origin(1));
    EXPECT_TRUE(ignored.reports().empty());
}

TEST(ModerationBook, ReportsAreBounded) {
    // One origin's many keys cannot push out the other origins of a target.
    ModerationBook book;
    const std::string target = riderKey(0);
    for (int i = 1; i <= 5; ++i)
        book.noteReport(target, riderKey(i), origin(i));
    // The five earlier reports are the oldest by now, so dropping by age alone would lose them.
    // The count of 6, those five origins and this one, shows that room is made among the reports
    // of the crowded origin.
    for (int i = 0; i < 500; ++i)
        book.noteReport(target, riderKey(1000 + i), origin(99));
    EXPECT_EQ(book.reports().at(target).size(), ModerationBook::maxReportersPerTarget);
    EXPECT_EQ(book.reportCount(target), 6);
    EXPECT_TRUE(book.hidesName(target, "Anna Berg"));

    // With every origin distinct, the oldest report goes.
    ModerationBook distinct;
    // Runs one past the limit, so exactly one report must go: the first, by riderKey(1). An origin
    // is compared as plain text and need not be an address.
    for (int i = 0; i <= static_cast<int>(ModerationBook::maxReportersPerTarget); ++i)
        distinct.noteReport(target, riderKey(1 + i), "origin " + std::to_string(i));
    const auto reporters = distinct.reports().at(target);
    EXPECT_EQ(reporters.size(), ModerationBook::maxReportersPerTarget);
    EXPECT_FALSE(reporters.contains(riderKey(1)));

    // Targets: the least recently reported go.
    ModerationBook many;
    many.noteReport(riderKey(0), riderKey(1), origin(1));
    // With riderKey(0) this makes one target too many. The second report at i = 10 moves
    // riderKey(0) behind 100,010 in age, which leaves 100,001 as the oldest and the one to go;
    // without it riderKey(0) would be dropped.
    for (int i = 1; i <= static_cast<int>(ModerationBook::maxReportTargets); ++i) {
        many.noteReport(riderKey(100'000 + i), riderKey(1), origin(1));
        if (i == 10) many.noteReport(riderKey(0), riderKey(2), origin(2)); // reported again: kept
    }
    const auto reports = many.reports();
    EXPECT_EQ(reports.size(), ModerationBook::maxReportTargets);
    EXPECT_TRUE(reports.contains(riderKey(0)));
    EXPECT_FALSE(reports.contains(riderKey(100'001)));
    EXPECT_TRUE(reports.contains(riderKey(100'002)));
    EXPECT_TRUE(reports.contains(riderKey(100'011)));

    // The age order survives the JSON form, which is otherwise the plain map.
    ModerationBook reread = ModerationBook::fromJSON(many.toJSON());
    EXPECT_EQ(reread, many);
    // One more target in each full book forces out the oldest, now 100,002. The books stay equal
    // only if the reread one still knows which that is, an order the keys themselves don't give.
    reread.noteReport(riderKey(999'999), riderKey(1), origin(1));
    many.noteReport(riderKey(999'999), riderKey(1), origin(1));
    EXPECT_EQ(reread, many);
}

TEST(ModerationBook, NameHashFoldsLikeTheNameRules) {
    // SHA-256 of "admin", first 8 bytes (python3: hashlib.sha256(b"admin").hexdigest()[:16]).
    EXPECT_EQ(ModerationBook::nameHash("admin"), "8c6976e5b5410415");
    // Case, separators and look-alike digits don't change the hash: the 1 counts as an i, and the
    // dots are left out.
    EXPECT_EQ(ModerationBook::nameHash("Adm1n"), "8c6976e5b5410415");
    EXPECT_EQ(ModerationBook::nameHash("A.d.m.i.n"), "8c6976e5b5410415");
    if (rovantest::hasProgram(rovantest::python)) {
        const auto hashed = rovantest::runWithInput(
            rovantest::python + " -c 'import hashlib; print(hashlib.sha256(b\"col\").hexdigest()[:16])'", "");
        ASSERT_TRUE(hashed);
        // Runs of a letter shrink to one, after separators are removed: "Co-oool" becomes "cooool"
        // and then "col". In the other order it would end as "cool". Python's print adds the line
        // break.
        EXPECT_EQ(ModerationBook::nameHash("Co-oool") + "\n", *hashed);
    }
}

TEST(ModerationBook, WhatHidesAName) {
    const Identity m = maintainer(7);
    ModerationBook book;
    const Bytes key(32, 0x3f);
    const std::string hex = voveravu::hex(key);
    // A name that is not hidden is still tidied: outer spaces go and inner runs become one.
    EXPECT_EQ(book.display(key, "  Anna   Berg "), "Anna Berg");
    EXPECT_TRUE(book.hidesName(hex, "Adm1n")) << "the name rules";
    // A hidden name is replaced by one made from the key, so the rider can still be told from
    // others.
    EXPECT_EQ(book.display(key, "Adm1n"), "Rider " + Identity::shortID(key));

    // The book's sets and reports use the hex form of a key, while display takes the raw bytes.
    book.hiddenByMe.insert(hex);
    EXPECT_TRUE(book.hidesName(hex, "Anna Berg"));
    // Cleared so that the list below is the one thing that can hide the name.
    book.hiddenByMe.clear();

    // A list entry with a name hash hides that name whatever the key.
    const HideList byHash = list(1, m,
                                 {HideList::Entry{.key = riderKey(1),
                                                  .nameHash = ModerationBook::nameHash("Anna Berg"),
                                                  .action = Action::hideName},
                                  HideList::Entry{.key = riderKey(2), .action = Action::bar}});
    ASSERT_TRUE(book.adopt(byHash, trusting(m)));
    // This key is not in the list; the name alone matches, and the doubled space doesn't change
    // its hash.
    EXPECT_TRUE(book.hidesName(hex, "Anna  Berg"));
    EXPECT_FALSE(book.hidesName(hex, "Bert Anders"));
    EXPECT_TRUE(book.hidesName(riderKey(2), "Bert Anders")) << "barred riders' names are hidden too";
    EXPECT_TRUE(book.isBarred(riderKey(2)));
    EXPECT_FALSE(book.isBarred(riderKey(1))) << "only hidden";
    // Being barred comes from the adopted list, so a book without one bars nobody here.
    EXPECT_FALSE(ModerationBook().isBarred(riderKey(2)));
}

TEST(ModerationBook, Adopting) {
    const Identity m = maintainer(7), stranger = maintainer(8);
    const std::string mapA(64, 'a');
    struct Step {
        const char* what;
        HideList offered;
        bool taken;
    };
    // Its version is above those of all the other steps, so being out of date can't be why it is
    // refused.
    HideList notFinite = list(9, m);
    notFinite.issued = std::numeric_limits<double>::infinity();
    // The order matters, as each step meets the book the earlier ones left. A list is taken when
    // its version is higher, or when the version is equal and it brings signed maps that the held
    // list lacks.
    const Step steps[] = {
        {"untrusted signer", list(5, stranger), false},
        {"first", list(5, m), true},
        {"same version again", list(5, m), false},
        {"non-finite issue time", notFinite, false},
        {"older", list(4, m), false},
        {"same version, maps now signed", list(5, m, {}, {mapA}), true},
        {"same version, signed maps again", list(5, m, {}, {mapA}), false},
        {"newer without maps", list(6, m), true},
    };
    ModerationBook book;
    EXPECT_TRUE(book.hiddenMaps().empty());
    book.hiddenByMe.insert(riderKey(1));
    book.noteReport(riderKey(2), riderKey(3), origin(1));
    for (const auto& step : steps) {
        EXPECT_EQ(book.adopt(step.offered, trusting(m)), step.taken) << step.what;
        // Looked at in mid-run because the last step, a newer list without maps, clears them
        // again. The string_view makes this a comparison of text, not of pointers.
        if (std::string_view(step.what) == "same version, maps now signed") {
            EXPECT_EQ(book.hiddenMaps(), std::set<std::string>{mapA});
        }
    }
    EXPECT_EQ(book.hideList->version, 6);
    EXPECT_TRUE(book.hiddenMaps().empty());
    EXPECT_EQ(book.hiddenByMe.size(), 1u) << "adopting keeps the operator's choices";
    EXPECT_EQ(book.reportCount(riderKey(2)), 1);

    // Maps whose signature does not hold hide nothing.
    ModerationBook unsignedMaps;
    HideList broken = list(1, m, {}, {mapA});
    // Replaced after signing, so the maps' signature fails while the one over the entries still
    // holds. The list is therefore adopted, and just its maps are left out.
    broken.mapsSignature = std::string(128, '0');
    ASSERT_TRUE(unsignedMaps.adopt(broken, trusting(m)));
    EXPECT_TRUE(unsignedMaps.hiddenMaps().empty());
}

TEST(ModerationBook, JSONForm) {
    // An empty object gives a default book, but a value that isn't an object throws: there are no
    // members to take defaults for.
    EXPECT_EQ(ModerationBook::fromJSON(JSONValue::parse("{}")), ModerationBook());
    EXPECT_THROW(ModerationBook::fromJSON(JSONValue::parse("[]")), MapDecodeError);

    const Identity m = maintainer(7);
    ModerationBook book;
    book.hiddenByMe = {riderKey(1), riderKey(2)};
    book.noteReport(riderKey(3), riderKey(4), origin(4));
    book.noteReport(riderKey(3), riderKey(5), "local");
    ASSERT_TRUE(
        book.adopt(list(3, m, {HideList::Entry{.key = riderKey(6), .action = Action::bar}}), trusting(m)));
    const JSONValue value = book.toJSON();
    // Reports are nested as target, then reporter, then origin text.
    EXPECT_EQ(value.find("reports")->find(riderKey(3))->find(riderKey(5))->asString(), "local");
    EXPECT_EQ(value.find("hiddenByMe")->size(), 2u);
    EXPECT_EQ(ModerationBook::fromJSON(value), book);
    // Going through text as well shows that the order of reports, which is part of equality,
    // survives printing and parsing.
    EXPECT_EQ(ModerationBook::fromJSON(JSONValue::parse(value.compactString())), book);
    // Without a list the member is absent, not null.
    EXPECT_FALSE(ModerationBook().toJSON().find("hideList"));

    // Field by field: a malformed member takes its default, the others stay.
    const std::string hidden = R"("hiddenByMe": [")" + riderKey(1) + R"("])";
    // The counts show what survived: in the first two rows the bad reports are dropped and the
    // hidden rider stays, and the third is the reverse. A hide list that can't be read leaves the
    // book with none.
    const struct {
        std::string text;
        std::size_t hidden, reports;
        bool list;
    } cases[] = {
        {"{" + hidden + R"(, "reports": 3})", 1, 0, false},
        {"{" + hidden + R"(, "reports": {"x": 1}})", 1, 0, false},
        {R"({"hiddenByMe": 3, "reports": {")" + riderKey(3) + R"(": {")" + riderKey(4) + R"(": "local"}}})",
         0, 1, false},
        {"{" + hidden + R"(, "hideList": {"version": "x"}})", 1, 0, false},
        {"{" + hidden + R"(, "hideList": )" + value.find("hideList")->compactString() + "}", 1, 0, true},
    };
    for (const auto& c : cases) {
        const ModerationBook read = ModerationBook::fromJSON(JSONValue::parse(c.text));
        EXPECT_EQ(read.hiddenByMe.size(), c.hidden) << c.text;
        EXPECT_EQ(read.reports().size(), c.reports) << c.text;
        EXPECT_EQ(read.hideList.has_value(), c.list) << c.text;
    }
}

TEST(ModerationBook, SettingsOfTheBuild) {
    // Compared with the build's settings rather than fixed values, so the test holds whatever keys
    // a build carries.
    EXPECT_EQ(ModerationBook::maintainerKeys().size(), build::maintainerKeys.size());
    EXPECT_EQ(ModerationBook::contactEmail(), build::contactEmail);
}

// An origin needs a connected peer with a live state that has been linked for at least 300 s, with
// 300 itself enough. Addresses are widened to a site by dropping the port and, for IPv6, the last
// four groups, so one site's riders count once.
TEST(ReportOrigin, NamesWhereAReportCameFrom) {
    const Bytes relay(32, 0xab);
    using R = ReportOrigin::Reporter;
    const auto v4 = Endpoint::fromText("198.51.100.7:4000");
    const auto v6 = Endpoint::fromText("[2001:db8:1:2:3:4:5:6]:4000");
    const auto lan = Endpoint::fromText("192.168.1.20:4000");
    // A text that failed to parse would leave no endpoint, and the rows that expect no origin
    // would then pass for the wrong reason.
    ASSERT_TRUE(v4 && v6 && lan);
    const struct {
        const char* what;
        R peer;
        std::optional<std::string> origin;
    } cases[] = {
        {"site of an IPv4 address", R{true, true, 300, false, {}, v4}, "198.51.100.7:0"},
        {"an IPv6 /64", R{true, true, 301, false, {}, v6}, "[2001:db8:1:2::]:0"},
        {"a private address", R{true, true, 400, false, {}, lan}, "local"},
        {"through a relay", R{true, true, 400, true, relay, v4}, "relay " + voveravu::hex(relay)},
        {"through an unknown relay", R{true, true, 400, true, {}, v4}, std::nullopt},
        {"linked too briefly", R{true, true, 299.9, false, {}, v4}, std::nullopt},
        {"no live state", R{true, false, 400, false, {}, v4}, std::nullopt},
        {"not connected", R{false, true, 400, false, {}, v4}, std::nullopt},
        {"no address", R{true, true, 400, false, {}, {}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportOrigin::of(c.peer), c.origin) << c.what;
}

// The snapshot form, on the rows a real node reports: a rider linked long enough and riding counts
// from its network site; the same rider linked briefly, or a peer without a live state, does not.
TEST(ReportOrigin, FromTheNodesSnapshotRows) {
    rovantest::PeerWorld world;
    auto& watcher = world.add();
    auto& riding = world.add(rovantest::PeerWorld::quiet(), "Riding");
    auto& idle = world.add(rovantest::PeerWorld::quiet(), "Idle");
    ASSERT_TRUE(world.link(riding, watcher));
    ASSERT_TRUE(world.link(idle, watcher));
    rovanwire::RiderState state;
    state.map = 3;
    state.progress = 250;
    state.power = 230;
    // The idle peer never sets a state, which is the one difference between the two that this test
    // needs.
    riding.node->setLocal(state);
    // Long enough for the state to arrive, yet far short of the link time a reporter needs.
    world.run(2);
    // Takes a new snapshot at each call, so the copy shows the peer at that moment. ADD_FAILURE
    // doesn't leave the lambda, hence the default row after it.
    const auto row = [&](const rovantest::PeerSim& peer) {
        for (const PeerSnapshot& p : watcher.node->snapshot().peers)
            if (p.key == peer.key()) return p;
        ADD_FAILURE() << "no row";
        return PeerSnapshot{};
    };

    const PeerSnapshot early = row(riding);
    ASSERT_TRUE(early.connected && early.state);
    EXPECT_LT(early.linkedFor, ModerationBook::reporterSeconds);
    EXPECT_EQ(ReportOrigin::of(early), std::nullopt) << "linked too briefly";

    // Added to the two seconds already run, this carries both links past the limit.
    world.run(ModerationBook::reporterSeconds);
    const PeerSnapshot rider = row(riding);
    ASSERT_TRUE(rider.state);
    ASSERT_GE(rider.linkedFor, ModerationBook::reporterSeconds);
    // Cutting at the last colon removes the port, and port 0 takes its place, as in the origin.
    const std::string address = riding.transport->endpoint().description(); // 45.0.0.N:port
    EXPECT_EQ(ReportOrigin::of(rider), address.substr(0, address.rfind(':')) + ":0");

    const PeerSnapshot stateless = row(idle);
    // Checked so that the missing origin can't be blamed on too brief a link.
    ASSERT_GE(stateless.linkedFor, ModerationBook::reporterSeconds);
    EXPECT_FALSE(stateless.state);
    EXPECT_EQ(ReportOrigin::of(stateless), std::nullopt) << "no live state";

    // A copy of the row that just gave an address origin, so the relay fields alone change the
    // answer.
    PeerSnapshot relayed = rider;
    relayed.viaRelay = true;
    relayed.relay = watcher.key();
    EXPECT_EQ(ReportOrigin::of(relayed), "relay " + voveravu::hex(watcher.key()));
    relayed.relay.reset();
    EXPECT_EQ(ReportOrigin::of(relayed), std::nullopt) << "through a relay it can't name";
}

// A hide list re-split as a forger would (same signed text, so the same signature) reaches a peer
// over the mesh like any list, and the book that takes what the node hands up refuses it; the
// genuine list it was made from is taken.
TEST(ModerationBook, AResplitHideListFromAPeerIsRefused) {
    rovantest::PeerWorld world;
    auto& sender = world.add();
    auto& watcher = world.add();
    ASSERT_TRUE(world.link(sender, watcher));
    const Identity signer = maintainer(7);
    // Hides the helper function of the same name within this test.
    const std::vector<std::string> trusting{voveravu::hex(signer.publicKey())};

    HideList genuine;
    genuine.version = 3;
    genuine.issued = std::floor(world.wall());
    genuine.entries = {HideList::Entry{.key = riderKey(1), .action = Action::bar},
                       HideList::Entry{.key = riderKey(2), .nameHash = "1234", .action = Action::hideName}};
    const std::string m1(64, 'a'), m2(64, 'b'); // custom maps' network ids
    genuine.maps = std::vector<std::string>{m1, m2};
    genuine.sign(signer);
    // Both signatures must hold at the start, as the altered copies below keep them.
    ASSERT_TRUE(genuine.isValid(trusting) && genuine.mapsAreSigned());

    // The signed text joins an entry's key, hash and action with colons and the entries with bars.
    // The first entry has no hash, so it reads key, "::bar"; moving that and the bar into the
    // second entry's key gives the same text from one entry.
    HideList entries = genuine; // one entry that spells both
    entries.entries = {HideList::Entry{
        .key = riderKey(1) + "::bar|" + riderKey(2), .nameHash = "1234", .action = Action::hideName}};
    HideList maps = genuine; // the two maps joined into one
    maps.maps = std::vector<std::string>{m1 + "|" + m2};
    // With equal signed bytes the signatures hold for the altered lists too, so a refusal has to
    // rest on the form of the keys and maps.
    ASSERT_EQ(entries.signedBytes(), genuine.signedBytes());
    ASSERT_EQ(maps.mapsSignedBytes(), genuine.mapsSignedBytes());

    ModerationBook book;
    // Gives back a list only if exactly one new event came in after publishing; otherwise an older
    // event could be taken for this one.
    const auto heard = [&](const HideList& sent) -> std::optional<HideList> {
        const std::size_t before = watcher.all<NetEvent::HideList>().size();
        sender.node->publish(sent);
        world.run(0.5);
        const auto lists = watcher.all<NetEvent::HideList>();
        if (lists.size() != before + 1) return std::nullopt;
        return lists.back().list;
    };
    // These go first, while the book is empty. All three lists have version 3, so after the
    // genuine one they could be refused for their version instead.
    for (const HideList* forged : {&entries, &maps}) {
        const auto list = heard(*forged);
        ASSERT_TRUE(list) << "a plausible list travels";
        // The node passes the list on unchanged, which leaves the decision to the book.
        EXPECT_EQ(*list, *forged);
        EXPECT_FALSE(book.adopt(*list, trusting));
        EXPECT_FALSE(book.hideList);
    }
    const auto list = heard(genuine);
    ASSERT_TRUE(list);
    EXPECT_TRUE(book.adopt(*list, trusting));
    EXPECT_EQ(book.hiddenMaps(), (std::set<std::string>{m1, m2}));
    EXPECT_FALSE(book.adopt(maps, trusting)) << "nor does the joined form replace the signed maps";
}
