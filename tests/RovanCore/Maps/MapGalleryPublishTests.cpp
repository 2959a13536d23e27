// Making a gallery index: the new document, publishing (serial, time, date) and signing with what
// the signature covers, refusals where no reader would take the result, a map's entry made from
// the report of its check (check, listing rule, https addresses, who signed it), the entry's JSON,
// the height profile and the tags a map earns.
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gallery_test;
using rovancore::MapFile;
using rovancore::MapGallery;
using rovancore::MapIssue;
using rovancore::MapPackage;
using rovancore::MapReport;
using rovancore::MapRouteSummary;
using rovancore::URL;
using Entry = MapGallery::Entry;
using Tag = MapGallery::Tag;
using Reason = MapGallery::Failure::Reason;

namespace {

// 23:30 on 5 March 2026 five hours west of Greenwich: 04:30 on 6 March in UTC.
constexpr double lateEvening = 1772771400;

// Gives one fixed text for a document whatever its layout, so it can be compared with a literal or
// handed to the reader.
std::string canonical(const MapGallery::Document& doc) {
    return JSONValue::makeObject({doc.begin(), doc.end()}).canonicalString();
}

// The reason of the Failure that `run` throws.
std::optional<Reason> failure(const std::function<void()>& run, std::string* message = nullptr) {
    // Only MapGallery::Failure is caught. An exception of another type leaves this function and
    // fails the test that called it.
    try {
        run();
    } catch (const MapGallery::Failure& e) {
        // The caller's string is left as it was when nothing is thrown.
        if (message) *message = e.message;
        return e.reason;
    }
    // No failure gives an empty optional, so comparing with an expected reason also fails when the
    // call unexpectedly succeeds.
    return std::nullopt;
}

// Checks the signature directly, without the reader's other rules, so a document whose members
// hold nonsense can still be tested. It needs a maintainer and a signature in valid hex, because
// both are dereferenced after decoding.
bool verifies(const MapGallery::Document& doc) {
    const JSONValue object = JSONValue::makeObject({doc.begin(), doc.end()});
    const auto key = voveravu::fromHex(doc.at("maintainer").asString());
    const auto signature = voveravu::fromHex(doc.at("signature").asString());
    return voveravu::Identity::verify(*signature, MapGallery::signedBytes(object), *key);
}

// Leaves the other members at their defaults; the lengths and ascents are what the listing rule
// and the route tags are tested with.
MapRouteSummary summary(std::string id, double lap, double ascent) {
    MapRouteSummary route;
    route.id = id;
    route.name = "Route " + id;
    route.lapLength = lap;
    route.ascent = ascent;
    return route;
}

// The report of a map that passed its check, signed by the given identities (in that order).
MapReport checkedReport(const std::vector<voveravu::Identity>& signers,
                        std::vector<MapRouteSummary> routes = {summary("main", 4999.5, 12.4),
                                                               summary("short", 800, 3)}) {
    // The content is set before the loop that signs, since a signature has to be made over the
    // content it vouches for.
    MapPackage package;
    package.mapJSON = voveravu::toBytes(R"({"id":"harbour-loop"})");
    // countersigned returns the signed package instead of changing the one it is called on, so the
    // result is assigned back and the signatures build up in the order given.
    for (const auto& signer : signers)
        package = package.countersigned(signer);
    // Filled in by hand instead of by running the check. A report without issues counts as passed,
    // so the refusal tests only have to add an error or remove a member.
    MapReport report;
    report.file = MapFile{};
    report.file->id = "harbour-loop";
    report.file->name = "Harbour Loop";
    report.file->blurb = "";
    report.file->version = 3;
    report.file->author.name = "Ana";
    // The hash must be taken here, while the package is still whole; it is moved into the report a
    // few lines further down.
    report.contentHash = package.contentHash();
    report.routes = std::move(routes);
    report.package = std::move(package);
    return report;
}

// The default for the helpers below, also compared with the addresses of the finished entry.
const std::vector<URL> downloads = {*URL::parse("https://maps.example/harbour.rovanmap")};

// The time ends in .5 to show the rounding: the entry gets 1767225601. No tags are given, so they
// are worked out from the report.
Entry make(const MapReport& report, const std::vector<std::string>& maintainers,
           const std::vector<MapGallery::Curator>& curators = {}, std::vector<URL> urls = downloads) {
    return Entry::make(report, 4321, std::move(urls), std::nullopt, std::nullopt, 1767225600.5, maintainers,
                       curators);
}

// Returns "made" on success and the refusal's message otherwise, so one string comparison covers
// both outcomes and a mismatch shows the actual reason.
std::string makeFailure(const MapReport& report, const std::vector<std::string>& maintainers,
                        const std::vector<MapGallery::Curator>& curators = {},
                        std::vector<URL> urls = downloads) {
    std::string message;
    // failure() fills `message` through the pointer before it returns, so the text is ready once a
    // reason has come back.
    if (!failure([&] { make(report, maintainers, curators, std::move(urls)); }, &message)) return "made";
    return message;
}

} // namespace

// Publishes twice in a row, feeding the first result into the second call, as a maintainer does
// when an existing index is updated.
TEST(MapGalleryPublish, EmptyDocumentPublishesAndReadsBack) {
    const auto maintainer = identity(1);
    const std::vector<std::string> trusted = {keyHex(maintainer)};
    MapGallery::Document doc = MapGallery::emptyDocument();
    // The expected text has its members sorted by name and no spaces. It has neither maintainer
    // nor signature, which are added by signing.
    EXPECT_EQ(
        canonical(doc),
        R"({"curators":[],"format":"rovan-gallery","issued":0,"maps":[],"serial":0,"tallies":[],"version":1})");

    doc = MapGallery::published(doc, maintainer, lateEvening + 0.5);
    const MapGallery first = MapGallery::read(canonical(doc), trusted);
    EXPECT_EQ(first.serial, 1);
    EXPECT_EQ(first.issued, lateEvening + 1); // halves away from zero
    EXPECT_EQ(first.maintainer, keyHex(maintainer));
    // The date is the one in UTC. In a zone five hours west it would still be 5 March.
    EXPECT_EQ(doc.at("updated"), JSONValue("2026-03-06"));

    // The document already carries a serial, a maintainer and a signature; the serial goes from 1
    // to 2 and the signature is replaced. The time given rounds to lateEvening, one second before
    // the first issue, so publishing doesn't require that time moves forward, only that the serial
    // rises.
    doc = MapGallery::published(doc, maintainer, lateEvening - 0.4);
    // The reader computes the signed bytes again, so the layout of the file doesn't matter.
    const std::string pretty = JSONValue::makeObject({doc.begin(), doc.end()}).prettyString();
    const MapGallery second = MapGallery::read(pretty, trusted);
    EXPECT_EQ(second.serial, 2);
    EXPECT_EQ(second.issued, lateEvening);
    EXPECT_TRUE(second.problems.empty());
}

// The next serial is the whole part of the old one plus one. Text, null, a negative number or a
// missing member count as 0, so the next is 1. A result of 10^15 or more is refused.
TEST(MapGalleryPublish, NextSerial) {
    const auto maintainer = identity(1);
    const struct {
        // Empty means that the member is removed from the document, which is a different case from
        // a member that is null.
        std::optional<JSONValue> serial;
        std::optional<std::int64_t> next; // none: refused
        const char* why;
    } cases[] = {
        {JSONValue(0), 1, "new"},
        {JSONValue(7.9), 8, "whole part"},
        {JSONValue("7"), 1, "text"},
        {JSONValue(-3), 1, "negative"},
        {std::nullopt, 1, "missing"},
        {JSONValue(nullptr), 1, "null"},
        {JSONValue(999'999'999'999'998), 999'999'999'999'999, "the last a reader takes"},
        {JSONValue(999'999'999'999'999), std::nullopt, "10^15 would be refused by every reader"},
        {JSONValue(std::numeric_limits<std::int64_t>::max()), std::nullopt, "2^63 - 1"},
        {JSONValue(std::numeric_limits<std::uint64_t>::max()), std::nullopt, "beyond 64 bits signed"},
        {JSONValue(1e300), std::nullopt, "huge"},
    };
    // Every case starts from a new empty document, so no serial carries over from the case before.
    for (const auto& c : cases) {
        MapGallery::Document doc = MapGallery::emptyDocument();
        if (c.serial)
            doc["serial"] = *c.serial;
        else
            doc.erase("serial");
        if (c.next) {
            const MapGallery::Document out = MapGallery::published(doc, maintainer, lateEvening);
            EXPECT_EQ(out.at("serial"), JSONValue(*c.next)) << c.why;
            // Reading the result back ties the two limits together: a serial that can be published
            // must also be one that the reader takes, up to 999999999999999.
            EXPECT_EQ(MapGallery::read(canonical(out), std::vector{keyHex(maintainer)}).serial, *c.next)
                << c.why;
        } else {
            std::string message;
            // Refused with a reason of its own. The huge numbers in the table are refused as well,
            // instead of wrapping round to a small serial.
            EXPECT_EQ(failure([&] { MapGallery::published(doc, maintainer, lateEvening); }, &message),
                      Reason::serialTooLarge)
                << c.why;
            // Only the end of the message is compared, which leaves its beginning free.
            EXPECT_TRUE(message.ends_with("a gallery's serial must stay below 1000000000000000")) << message;
        }
    }
}

// The rounded time and the date are derived separately from the time given, as the cases with
// fractions show.
TEST(MapGalleryPublish, TimeAndDate) {
    const auto maintainer = identity(1);
    // In the second case the time is half a second before midnight. `issued` rounds up to
    // midnight, which belongs to 6 March, while `updated` stays at 5 March because it comes from
    // the unrounded time. The last case lies before 1970: -1.5 rounds away from zero to -2, and
    // the day is found by rounding down, since cutting towards zero would give 1 January.
    const struct {
        double at;
        double issued;
        const char* updated;
    } cases[] = {
        {lateEvening, lateEvening, "2026-03-06"},
        {lateEvening - 3600 * 4.5 - 0.5, lateEvening - 3600 * 4.5, "2026-03-05"}, // 23:59:59.5 UTC
        {0, 0, "1970-01-01"},
        {-1.5, -2, "1969-12-31"},
    };
    for (const auto& c : cases) {
        const MapGallery::Document doc = MapGallery::published(MapGallery::emptyDocument(), maintainer, c.at);
        EXPECT_EQ(doc.at("issued"), JSONValue(c.issued)) << c.at;
        EXPECT_EQ(doc.at("updated"), JSONValue(c.updated)) << c.at;
    }
    // Neither value has a whole second or a date, so nothing could be written for it.
    for (double bad : {std::nan(""), HUGE_VAL})
        EXPECT_EQ(failure([&] { MapGallery::published(MapGallery::emptyDocument(), maintainer, bad); }),
                  Reason::badTime);
}

// Changes one member at a time in a signed document and expects the signature to fail for each,
// then does the same with the one member that is exempt.
TEST(MapGalleryPublish, SignatureCoversEveryMemberButSignatureAndRatings) {
    const auto maintainer = identity(1);
    MapGallery::Document doc = MapGallery::emptyDocument();
    // Filled so that the loop below also meets a list with content, and not only the empty lists
    // of a new document.
    doc["maps"] = JSONValue::makeArray({entryJSON(0)});
    doc["tallies"] = JSONValue::makeArray({JSONValue(keyHex(identity(3)))});
    // A member that an empty document doesn't have. Publishing must carry it over, and the
    // signature must cover it too.
    doc["note"] = JSONValue("kept and signed");
    doc = MapGallery::published(doc, maintainer, lateEvening);
    // Everything below expects verification to fail or hold after a change, which means something
    // only if the untouched document verifies.
    ASSERT_TRUE(verifies(doc));
    EXPECT_EQ(doc.at("note"), JSONValue("kept and signed"));
    EXPECT_EQ(doc.at("maintainer"), JSONValue(keyHex(maintainer)));

    // Goes through the members actually present instead of a fixed list, so one that publishing
    // adds later is tested without touching this code.
    for (const auto& [key, value] : doc) {
        if (key == "signature") continue;
        MapGallery::Document changed = doc;
        // The maintainer is replaced by another valid key and not by "changed", because verifies()
        // decodes that member as hex and dereferences the result.
        changed[key] = key == "maintainer" ? JSONValue(keyHex(identity(2))) : JSONValue("changed");
        EXPECT_FALSE(verifies(changed)) << key;
    }
    MapGallery::Document added = doc;
    added["extra"] = JSONValue(1);
    // A new member breaks the signature just as a changed one does.
    EXPECT_FALSE(verifies(added));

    // The ratings are left out of the signed bytes, so they can be added or replaced after the
    // maintainer has signed. This holds for a null as well as for an object.
    MapGallery::Document rated = doc;
    rated["ratings"] = JSONValue::makeObject({{"issued", JSONValue(1)}});
    EXPECT_TRUE(verifies(rated));
    rated["ratings"] = JSONValue(nullptr);
    EXPECT_TRUE(verifies(rated));
}

// signedBy leaves the serial, the time and the date alone; raising and setting those is what
// published adds.
TEST(MapGalleryPublish, SignedChangesOnlyMaintainerAndSignature) {
    const auto maintainer = identity(1);
    MapGallery::Document doc = MapGallery::emptyDocument();
    // A serial other than 0 or 1, so that raising or resetting it would show.
    doc["serial"] = JSONValue(41);
    // Another identity's key, in capitals. It must be replaced by the signer's own key in lower
    // case, or the reader would check the signature against the wrong key.
    doc["maintainer"] = JSONValue(upper(keyHex(identity(2))));
    doc["signature"] = JSONValue(repeat("00", 64));
    const MapGallery::Document out = MapGallery::signedBy(doc, maintainer);
    // Both members were there before signing, so replacing them leaves the count the same.
    EXPECT_EQ(out.size(), doc.size());
    for (const auto& [key, value] : out)
        if (key != "maintainer" && key != "signature") {
            EXPECT_EQ(value, doc.at(key)) << key;
        }
    EXPECT_EQ(out.at("maintainer"), JSONValue(keyHex(maintainer)));
    // The reader accepts the document, so the new signature was made after the new maintainer had
    // been put in.
    EXPECT_EQ(MapGallery::read(canonical(out), std::vector{keyHex(maintainer)}).serial, 41);
}

TEST(MapGalleryPublish, FailedSigningIsAnErrorNotAZeroSignature) {
    const auto maintainer = identity(1);
    // An empty optional is how a signer says that it couldn't sign. It has to become a Failure,
    // because a document with a made-up signature would be written out and then refused by its
    // readers.
    const MapGallery::Signer failing = [](voveravu::ByteView) {
        return std::optional<voveravu::Signature>{};
    };
    const MapGallery::Document doc = MapGallery::emptyDocument();
    EXPECT_EQ(failure([&] { MapGallery::signedBy(doc, maintainer.publicKey(), failing); }),
              Reason::cannotSign);
    // published signs as its last step and passes on the same reason.
    EXPECT_EQ(failure([&] { MapGallery::published(doc, maintainer.publicKey(), failing, lateEvening); }),
              Reason::cannotSign);

    // A member with no JSON form has no signed bytes.
    MapGallery::Document unwritable = doc;
    unwritable["issued"] = JSONValue(std::nan(""));
    EXPECT_EQ(failure([&] { MapGallery::signedBy(unwritable, maintainer); }), Reason::cannotSign);
}

// The expected values show where each member comes from: the id from the content hash, the slug
// from the map's id, the author's key from whoever signed the report, and the status from the
// signatures on the package.
TEST(MapGalleryEntryMake, FromACheckedMap) {
    const auto maintainer = identity(1);
    MapReport report = checkedReport({maintainer});
    // Identity 4 didn't sign the package. It stands for the author, and the checks below tell it
    // apart from the maintainer, whose signature decides the status.
    report.signedBy = identity(4).publicKey();
    report.file->license = "CC-BY-4.0";
    // Rounds to 5000, which is enough for the listing rule; the refusals below show that 4999.4
    // isn't.
    report.routes[0].lapLength = 4999.5;
    const Entry e = make(report, {keyHex(maintainer)});
    EXPECT_EQ(e.id, voveravu::hex(*report.contentHash));
    EXPECT_EQ(e.slug, "harbour-loop");
    EXPECT_EQ(e.name, "Harbour Loop");
    EXPECT_EQ(e.version, 3);
    EXPECT_EQ(e.author, Entry::Author("Ana", keyHex(identity(4))));
    EXPECT_EQ(e.license, "CC-BY-4.0");
    EXPECT_EQ(e.added, 1767225601);
    EXPECT_EQ(e.status, MapGallery::Status::checked);
    // A reviewer is named only when a curator vouches, not when a maintainer has signed.
    EXPECT_EQ(e.reviewer, std::nullopt);
    // Both laps climb little, 12.4 over 5 km and 3 over 0.8 km, which gives flat, and the short
    // lap gives crit.
    EXPECT_EQ(e.tags, (std::vector{Tag::flat, Tag::crit}));
    EXPECT_EQ(e.bytes, 4321);
    EXPECT_EQ(e.urls, downloads);
    ASSERT_EQ(e.routes.size(), 2u);
    EXPECT_EQ(e.routes[0].length, 5000);
    EXPECT_EQ(e.routes[0].climb, 12);
    EXPECT_EQ(e.routes[1].id, "short");
    EXPECT_EQ(e.previous, std::nullopt);

    // Tags given are taken as given.
    const Entry tagged = Entry::make(report, 1, downloads, std::nullopt, std::vector{Tag::fantasy}, 0,
                                     std::vector{keyHex(maintainer)}, {});
    // The report would give flat and crit; neither is added to the tags given.
    EXPECT_EQ(tagged.tags, std::vector{Tag::fantasy});
}

// Each report is a copy of one that is accepted, with a single thing wrong, so the message can be
// traced to that change.
TEST(MapGalleryEntryMake, Refusals) {
    const auto maintainer = identity(1);
    const std::vector<std::string> trusted = {keyHex(maintainer)};
    const MapReport good = checkedReport({maintainer});
    // Were the good report refused, every case below would prove nothing, so the test stops here.
    ASSERT_EQ(makeFailure(good, trusted), "made");

    // A missing hash and a missing file give the same message, since an entry can't be made
    // without either.
    MapReport noHash = good;
    noHash.contentHash.reset();
    EXPECT_EQ(makeFailure(noHash, trusted), "it doesn't pass `rovan map check`: it can't be read");
    MapReport noFile = good;
    noFile.file.reset();
    EXPECT_EQ(makeFailure(noFile, trusted), "it doesn't pass `rovan map check`: it can't be read");
    // The warning stands first but isn't what refuses the map: the message names the first error.
    MapReport broken = good;
    broken.issues = {MapIssue::warning("x", "fine"), MapIssue::error("routes[0].points", "too few points")};
    EXPECT_EQ(makeFailure(broken, trusted),
              "it doesn't pass `rovan map check`: error at routes[0].points: too few points");

    // The length is judged after rounding, and 4999.4 rounds to 4999. The message is the same as
    // for that lap alone, so the shorter lap of 800 plays no part in it.
    MapReport shortLaps = good;
    shortLaps.routes = {summary("a", 4999.4, 0), summary("b", 800, 0)};
    EXPECT_EQ(makeFailure(shortLaps, trusted), *MapGallery::listingProblem(std::vector{4999.4}));

    const std::string noHTTPS = "it needs at least one https download address";
    const struct {
        std::vector<std::string> urls;
        bool made;
        const char* why;
    } addresses[] = {
        {{}, false, "none"},
        {{"https://a.example/m", "http://b.example/m"}, false, "one plain http among https"},
        {{"ftp://a.example/m"}, false, "another scheme"},
        {{"HTTPS://a.example/m"}, true, "scheme in capitals"},
        {{"https:/m.rovanmap"}, false, "no host: every reader would drop it"},
        {{"https://a.example/m", "https:/m.rovanmap"}, false, "one without a host"},
    };
    // One bad address refuses the whole entry here, even beside a good one. The reader is more
    // lenient: it drops the bad address and keeps the rest.
    for (const auto& c : addresses) {
        std::vector<URL> urls;
        for (const std::string& text : c.urls) {
            const auto url = URL::parse(text);
            // These texts all parse as URLs, also the one without a host, so the refusal comes
            // from Entry::make and not from the parsing.
            ASSERT_TRUE(url) << text;
            urls.push_back(*url);
        }
        EXPECT_EQ(makeFailure(good, trusted, {}, urls), c.made ? "made" : noHTTPS) << c.why;
    }
}

// A trusted maintainer's signature gives the status checked. Failing that, a listed curator who
// signed gives community and is named as reviewer. With neither, the entry is refused.
TEST(MapGalleryEntryMake, WhoVouches) {
    const auto maintainer = identity(1), first = identity(5), second = identity(6), stranger = identity(7);
    const std::vector<std::string> trusted = {keyHex(maintainer)};
    // `who` is the curator and `by` the identity that countersigns the record. Passing them
    // separately allows records countersigned by someone who isn't trusted.
    const auto curator = [&](const voveravu::Identity& who, const voveravu::Identity& by) {
        return *MapGallery::Curator::signedBy(keyHex(who), "C", 1767225600, by);
    };
    const MapGallery::Curator c1 = curator(first, maintainer), c2 = curator(second, maintainer);
    const std::string noSigner =
        "no maintainer or curator has signed it: a maintainer signs it (`rovan map sign "
        "<map> --key ~/.rovan/maintainer.key --countersign`), or a curator countersigns "
        "it (`rovan gallery countersign <map> --key <curator key>`)";

    // The curator signed first, but the maintainer's signature still decides the status and no
    // reviewer is named.
    Entry e = make(checkedReport({first, maintainer}), trusted, {c1});
    EXPECT_EQ(e.status, MapGallery::Status::checked);
    EXPECT_EQ(e.reviewer, std::nullopt);

    // Two curators signed: the first in the order of the curators list vouches.
    e = make(checkedReport({first, second}), trusted, {c2, c1});
    EXPECT_EQ(e.status, MapGallery::Status::community);
    // `first` signed the package first, but `second` stands first in the curators list, and so is
    // named.
    EXPECT_EQ(e.reviewer, keyHex(second));

    EXPECT_EQ(makeFailure(checkedReport({stranger}), trusted, {c1, c2}), noSigner);
    EXPECT_EQ(makeFailure(checkedReport({}), trusted, {c1}), noSigner);
    // Trusted keys are compared as text in lower case, so the same key in capitals matches
    // nothing.
    EXPECT_EQ(makeFailure(checkedReport({maintainer}), {upper(keyHex(maintainer))}), noSigner);
    // A folder package's own signatures count, not those of a package the report also holds.
    MapReport folder = checkedReport({maintainer});
    folder.wad = rovancore::MapWad{};
    EXPECT_EQ(makeFailure(folder, trusted), noSigner);

    // A curator record that no trusted maintainer countersigned vouches for nothing.
    const MapGallery::Curator selfMade = curator(stranger, stranger);
    // Keeps a genuine countersignature but names another key. The signature was made for the first
    // key and doesn't hold for this one.
    MapGallery::Curator forged = c1;
    forged.key = keyHex(stranger);
    // Names the right maintainer and key, so only the zeroed signature is wrong.
    MapGallery::Curator zero = curator(stranger, maintainer);
    zero.signature = repeat("00", 64);
    for (const auto& bad : {selfMade, forged, zero})
        EXPECT_EQ(makeFailure(checkedReport({stranger}), trusted, {bad}), noSigner) << bad.maintainer;
    // A valid curator later in the list still vouches.
    e = make(checkedReport({stranger, second}), trusted, {selfMade, c2});
    // A record that doesn't hold is skipped and the search goes on to the next curator.
    EXPECT_EQ(e.reviewer, keyHex(second));
}

TEST(MapGalleryEntryJSON, ReadsBackAndLeavesOutWhatIsAbsent) {
    // Every member: the reader takes the written entry back unchanged.
    const Entry full = Entry::fromJSON(entryJSON(3), "maps[0]");
    // Equality after a round trip shows that no member is lost or changed by writing.
    EXPECT_EQ(Entry::fromJSON(full.json(), "maps[0]"), full);

    Entry bare = full;
    bare.license.reset();
    bare.reviewer.reset();
    bare.preview.reset();
    bare.previous.reset();
    bare.author.key.reset();
    // An empty blurb is a value and not an absent one, so it is still written, as checked below.
    bare.blurb = "";
    const JSONValue json = bare.json();
    // Absent members are left out altogether, not written as null.
    for (const char* absent : {"license", "reviewer", "preview", "previous"})
        EXPECT_EQ(json.find(absent), nullptr) << absent;
    EXPECT_EQ(json.find("author")->find("key"), nullptr);
    EXPECT_EQ(*json.find("blurb"), JSONValue(""));
    EXPECT_EQ(Entry::fromJSON(json, "maps[0]"), bare);

    Entry partial = full;
    // The same holds inside `previous`: only the id and the version are written when the other two
    // are empty.
    partial.previous = Entry::Previous{repeat("ab", 32), 2, std::nullopt, std::nullopt};
    EXPECT_EQ(*partial.json().find("previous"),
              JSONValue::makeObject({{"id", JSONValue(repeat("ab", 32))}, {"version", JSONValue(2)}}));
}

// The 64 heights are evenly spaced with both ends included, so there are 63 steps between them,
// and each is rounded to one decimal.
TEST(MapGalleryEntryProfile, SixtyFourTenths) {
    const std::vector<double> rising = Entry::profile(std::vector<double>{0, 10});
    ASSERT_EQ(rising.size(), 64u);
    EXPECT_EQ(rising[0], 0);
    EXPECT_EQ(rising[1], 0.2); // 10/63 = 0.1587... to one decimal
    // 32/63 of the way from 0 to 10 is 5.079..., which rounds to 5.1.
    EXPECT_EQ(rising[32], 5.1);
    EXPECT_EQ(rising[63], 10);

    // A single height is rounded but not stretched to 64, and an empty list stays empty.
    EXPECT_EQ(Entry::profile(std::vector<double>{5.04}), std::vector<double>{5.0});
    EXPECT_EQ(Entry::profile(std::vector<double>{-0.05}), std::vector<double>{-0.1}); // away from zero
    EXPECT_EQ(Entry::profile({}), std::vector<double>{});

    // Many heights: the ends are the first and last, the rest interpolated between neighbours.
    std::vector<double> heights(1000);
    // Each height equals its index, so a sampled value tells directly which position it was read
    // from.
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<double>(i);
    const std::vector<double> sampled = Entry::profile(heights);
    ASSERT_EQ(sampled.size(), 64u);
    EXPECT_EQ(sampled.front(), 0);
    EXPECT_EQ(sampled.back(), 999);
    // This position falls exactly on an original height, so no interpolation error can hide here.
    EXPECT_EQ(sampled[21], 333); // 21/63 × 999
}

TEST(MapGalleryEntryTags, FromTheReport) {
    // The density is the ascent divided by the lap in thousands, with the divisor held at 0.1 or
    // more: a lap of 50 with an ascent of 1 gives 10 and not 20. Flat asks for every route to be
    // flat, so a second route of density 5 takes the tag away. One route is enough for climbing
    // and for crit. A steep lap that is short gives only crit.
    const struct {
        std::vector<MapRouteSummary> routes;
        std::vector<Tag> tags;
        const char* why;
    } climbing[] = {
        {{summary("a", 10'000, 150)}, {Tag::climbing}, "density 15"},
        {{summary("a", 10'000, 40)}, {Tag::flat}, "density 4"},
        {{summary("a", 3'000, 10)}, {Tag::flat, Tag::crit}, "short and flat"},
        {{summary("a", 50, 1)}, {Tag::crit}, "density 1 / 0.1 = 10"},
        {{summary("a", 4'999, 100)}, {Tag::crit}, "steep but short"},
        {{summary("a", 10'000, 150), summary("b", 2'000, 1)}, {Tag::climbing, Tag::crit}, "both"},
        {{summary("a", 10'000, 40), summary("b", 2'000, 10)}, {Tag::crit}, "one route not flat"},
        {{}, {}, "no routes"},
    };
    // These reports have no file, so the tags can come from the routes alone.
    for (const auto& c : climbing) {
        MapReport report;
        report.routes = c.routes;
        EXPECT_EQ(Entry::tagsOf(report), c.tags) << c.why;
    }

    // The report has a file but no routes, so no route tag gets in the way and what remains comes
    // from the place or the theme.
    const auto place = [](const std::function<void(MapReport&)>& change) {
        MapReport report;
        report.file = MapFile{};
        change(report);
        std::vector<Tag> tags = Entry::tagsOf(report);
        // Looks at the last tag only, and gives an empty optional when there is none, since back()
        // needs a vector that isn't empty.
        return tags.empty() ? std::optional<Tag>{} : std::optional<Tag>{tags.back()};
    };
    const auto region = [](const char* biome) {
        MapFile::Region r;
        r.biome = biome;
        return r;
    };
    EXPECT_EQ(place([](MapReport&) {}), std::nullopt);
    EXPECT_EQ(place([](MapReport& r) { r.file->world.geo = MapFile::Geo{}; }), Tag::realPlace);
    // A map with both an open-data licence and a fantasy biome ends with the real place tag. The
    // licence is written in lower case here and still counts.
    EXPECT_EQ(place([&](MapReport& r) {
                  r.file->license = "odbl-1.0";
                  r.file->world.regions = {region("mars")};
              }),
              Tag::realPlace);
    // Having the letters somewhere in the licence's name isn't enough.
    EXPECT_EQ(place([](MapReport& r) { r.file->license = "CC-BY-ODbL"; }), std::nullopt);
    // One fantasy region among ordinary ones is enough: "coast" alone wouldn't give the tag,
    // "grid" does.
    EXPECT_EQ(place([&](MapReport& r) {
                  r.file->world.regions = {region("coast"), region("grid")};
              }),
              Tag::fantasy);
    // Biomes are matched with their case, so "Mars" doesn't count where "mars" would.
    EXPECT_EQ(place([&](MapReport& r) { r.file->world.regions = {region("Mars")}; }), std::nullopt);
    EXPECT_EQ(place([](MapReport& r) {
                  r.theme = rovancore::MapTheme{};
                  r.theme->water.glow = 0.5;
              }),
              Tag::fantasy);
    // Having a theme isn't what counts: with a glow of 0 the water gives no tag.
    EXPECT_EQ(place([](MapReport& r) {
                  r.theme = rovancore::MapTheme{};
                  r.theme->water.glow = 0;
              }),
              std::nullopt);
}
