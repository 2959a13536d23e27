// Map offers read from a list, and the check of a downloaded package against its offer with
// signatures made by PyNaCl (map_package_fixtures.py): every refusal in step order, and what an
// accepted download hands back.
#include "RovanCore/Maps/MapDownload.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using voveravu::Bytes;
using Raw = MapOffer::Raw;
using Indexes = std::map<std::string, std::int64_t>;

const std::string hexA(64, 'a');
const std::string hexB(64, 'b');

Raw raw(std::optional<std::string> id, std::optional<std::string> url = "https://maps.example/m.rovanmap",
        std::optional<Indexes> indexes = std::nullopt) {
    return {std::move(id), std::move(url), std::move(indexes)};
}

MapOffer::Reading readOffers(const std::vector<std::optional<Raw>>& entries) {
    return MapOffer::read(entries);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

TEST(MapOfferRead, RawFromOneElement) {
    const auto element = [](std::string_view json) { return Raw::read(JSONValue::parse(json)); };
    EXPECT_EQ(element(R"({"id":"x","url":null,"indexes":{"a":130,"b":7},"other":[1]})"),
              raw("x", std::nullopt, Indexes{{"a", 130}, {"b", 7}}));
    EXPECT_EQ(element("{}"), raw(std::nullopt, std::nullopt));
    // Anything that doesn't decode is an absent entry.
    for (const char* bad : {R"({"id":5})", R"({"url":true})", R"({"indexes":[]})", R"({"indexes":{"a":1.5}})",
                            R"({"indexes":{"a":null}})", R"({"indexes":{"a":"130"}})", "[]", "\"offer\""})
        EXPECT_EQ(element(bad), std::nullopt) << bad;
}

TEST(MapOfferRead, IdsAndAddresses) {
    const std::string url = "https://maps.example/m.rovanmap";
    const std::vector<std::optional<Raw>> entries = {
        std::nullopt,                                                       // 0 unreadable
        raw(" " + upper(hexA), "HTTPS://maps.example/a.rovanmap"),          // 1 kept, lower-cased
        raw(hexA.substr(1)),                                                // 2 63 digits
        raw(hexB + "b"),                                                    // 3 65 digits
        raw(hexB.substr(1) + "g"),                                          // 4 not hex
        raw(std::nullopt),                                                  // 5 no id
        raw(hexB, "http://maps.example/m.rovanmap"),                        // 6 http
        raw(hexB, "https:///m.rovanmap"),                                   // 7 no host
        raw(hexB, "https:m.rovanmap"),                                      // 8 no authority
        raw(hexB, "not an address"),                                        // 9
        raw(hexB, std::nullopt),                                            // 10 no url
        raw(upper(hexA)),                                                   // 11 twice, in another case
        raw("\t" + hexB + "\u3000\u00a0", " https://x.example/file.zip\t"), // 12 kept
        raw(hexA.substr(2) + "cc\n"),                                       // 13 a line break isn't trimmed
    };
    const MapOffer::Reading reading = readOffers(entries);
    const std::string badID = ": id must be the map's ID, 64 hex digits (`rovan map hash`); left out";
    const std::string badURL = ": url must be an https link to the .rovanmap file; left out";
    EXPECT_EQ(reading.problems, (std::vector<std::string>{
                                    "maps[0]: unreadable; left out",
                                    "maps[2]" + badID,
                                    "maps[3]" + badID,
                                    "maps[4]" + badID,
                                    "maps[5]" + badID,
                                    "maps[6]" + badURL,
                                    "maps[7]" + badURL,
                                    "maps[8]" + badURL,
                                    "maps[9]" + badURL,
                                    "maps[10]" + badURL,
                                    "maps[11]: the same map is offered twice; left out",
                                    "maps[13]" + badID,
                                }));
    ASSERT_EQ(reading.offers.size(), 2u);
    EXPECT_EQ(reading.offers[0].id, hexA);
    EXPECT_EQ(reading.offers[0].url.string(), "HTTPS://maps.example/a.rovanmap");
    EXPECT_TRUE(reading.offers[0].indexes.empty());
    EXPECT_EQ(reading.offers[1].id, hexB);
    EXPECT_EQ(reading.offers[1].url.string(), "https://x.example/file.zip");
}

TEST(MapOfferRead, NetworkNumbersAreSharedByTheList) {
    const MapOffer::Reading reading = readOffers({
        raw(hexA, "https://a.example/a", Indexes{{"d", 256}, {"c", 127}, {"b", 255}, {"a", 128}}),
        raw(hexB, "https://b.example/b", Indexes{{"z", 200}, {"a", 128}, {"y", 255}, {"x", 200}}),
    });
    EXPECT_EQ(reading.problems, (std::vector<std::string>{
                                    "maps[0].indexes.c: 127 isn't 128 to 255; that route is solo only",
                                    "maps[0].indexes.d: 256 isn't 128 to 255; that route is solo only",
                                    "maps[1].indexes.a: 128 is already a's; that route is solo only",
                                    "maps[1].indexes.y: 255 is already b's; that route is solo only",
                                    "maps[1].indexes.z: 200 is already x's; that route is solo only",
                                }));
    ASSERT_EQ(reading.offers.size(), 2u);
    EXPECT_EQ(reading.offers[0].indexes, (Indexes{{"a", 128}, {"b", 255}}));
    EXPECT_EQ(reading.offers[1].indexes, (Indexes{{"x", 200}}));
}

TEST(MapOfferRead, AtMostTwentyEntries) {
    const auto entries = [](std::size_t count) {
        std::vector<std::optional<Raw>> list;
        for (std::size_t i = 0; i < count; ++i) {
            std::string id = hexA;
            id[0] = "0123456789abcdef"[i / 16];
            id[1] = i < 20 ? "0123456789abcdef"[i % 16] : 'z';
            list.push_back(i == 22 ? std::nullopt : std::optional(raw(id)));
        }
        return list;
    };
    const MapOffer::Reading twenty = readOffers(entries(20));
    EXPECT_EQ(twenty.offers.size(), 20u);
    EXPECT_TRUE(twenty.problems.empty());
    // Entries after the 20th aren't looked at, the absent 23rd and the bad ids included.
    const MapOffer::Reading more = readOffers(entries(25));
    EXPECT_EQ(more.offers.size(), 20u);
    EXPECT_EQ(more.problems, std::vector<std::string>{"maps: only the first 20 are read"});
}

namespace {

const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Maps/map_package_fixtures.py";
const std::string maintainerSeed(64, '2');
const std::string strangerSeed(64, '3');

bool haveNaCl() {
    return rovantest::runWithInput(rovantest::python + " -c 'import nacl.signing'", "").has_value();
}

// The public key of a seed, in lower-case hex, as PyNaCl derives it.
std::string publicKey(const std::string& seed) {
    const auto out = rovantest::runWithInput(rovantest::python + " " + script + " key " + seed, "");
    return out ? out->substr(0, 64) : "";
}

// The package of this map.json signed by PyNaCl with each seed's key, in order.
MapPackage signedPackage(Bytes mapJSON, const std::vector<std::string>& seeds) {
    MapPackage package;
    package.mapJSON = std::move(mapJSON);
    for (const std::string& seed : seeds) {
        const auto out = rovantest::runWithInput(rovantest::python + " " + script + " sign " + seed,
                                                 std::string(package.mapJSON.begin(), package.mapJSON.end()));
        if (out) package.signatures.push_back(MapPackage::parseSignatures(voveravu::toBytes(*out)).at(0));
    }
    return package;
}

MapPackage signedPackage(const MapFile& file, const std::vector<std::string>& seeds) {
    return signedPackage(file.canonicalData(), seeds);
}

MapOffer offerOf(const MapPackage& package, Indexes indexes = {}) {
    return {package.contentID(), *URL::parse("https://maps.example/m.rovanmap"), std::move(indexes)};
}

// The refusal of the check, or "accepted".
std::string refusal(voveravu::ByteView data, const MapOffer& offer,
                    const std::vector<std::string>& trusting) {
    try {
        MapDownload::check(data, offer, trusting);
        return "accepted";
    } catch (const MapDownload::Failure& failure) {
        return failure.message();
    }
}

class MapDownloadCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveNaCl()) GTEST_SKIP() << "python3-nacl is missing";
        maintainer = publicKey(maintainerSeed);
        ASSERT_EQ(maintainer.size(), 64u);
    }
    std::string maintainer;
};

} // namespace

TEST_F(MapDownloadCheck, AcceptedDownload) {
    const MapPackage package = signedPackage(maptest::sound(), {maintainerSeed});
    const MapDownload::Checked checked = MapDownload::check(
        package.encoded(), offerOf(package, {{"loop", 130}, {"other", 131}}), {{maintainer}});
    const std::string key = package.contentID().substr(0, 12);
    EXPECT_EQ(checked.package, package);
    EXPECT_EQ(checked.file, maptest::sound());
    EXPECT_EQ(checked.dataKey, key);
    ASSERT_EQ(checked.designs.size(), 1u);
    EXPECT_EQ(checked.designs[0].id, "loop@" + key);
    EXPECT_EQ(checked.designs[0].index, 130);
    EXPECT_FALSE(checked.designs[0].dataFile);

    // A route the offer doesn't number stays solo.
    EXPECT_EQ(MapDownload::check(package.encoded(), offerOf(package), {{maintainer}}).designs[0].index, 0);
}

TEST_F(MapDownloadCheck, MapWithRoadNetwork) {
    // The harbour test pack, without its terrain, as a download: its roads are its data file, kept
    // in the map's folder.
    std::ifstream in(rovantest::fixtureMaps() / "harbour/map.json", std::ios::binary);
    const Bytes mapJSON((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<MapIssue> warnings;
    MapFile harbour = MapFile::read(mapJSON, warnings);
    ASSERT_TRUE(harbour.world.network);
    harbour.world.terrain.reset();
    const MapPackage package = signedPackage(harbour, {maintainerSeed});
    const MapDownload::Checked checked =
        MapDownload::check(package.encoded(), offerOf(package), {{maintainer}});
    ASSERT_FALSE(checked.designs.empty());
    for (const RouteDesign& design : checked.designs) {
        EXPECT_EQ(design.dataFile, "maps/" + checked.dataKey + "/" + checked.file.id) << design.id;
        EXPECT_TRUE(design.id.ends_with("@" + checked.dataKey)) << design.id;
    }
}

TEST_F(MapDownloadCheck, RefusalsInStepOrder) {
    const MapPackage sound = signedPackage(maptest::sound(), {maintainerSeed});
    const MapOffer offer = offerOf(sound);
    const std::vector<std::string> trusted = {maintainer};

    // 1. Size, whatever the bytes hold; exactly the limit goes on to the container.
    EXPECT_EQ(refusal(Bytes(25'165'825, 0), offer, trusted), "25165825 bytes is too big for a map");
    EXPECT_TRUE(refusal(Bytes(25'165'824, 0), offer, trusted).starts_with("not a map package: "));

    // 2. The container, with its reader's own words.
    const Bytes broken = voveravu::toBytes("ROVANMAQ");
    std::string decodeError;
    try {
        MapPackage::decode(broken);
    } catch (const MapPackageError& error) {
        decodeError = error.message();
    }
    EXPECT_EQ(refusal(broken, offer, trusted), "not a map package: " + decodeError);

    // 3. Another map than offered, although it is sound and signed by a trusted key.
    MapFile other = maptest::sound();
    other.name = "Other";
    const MapPackage otherPackage = signedPackage(other, {maintainerSeed});
    EXPECT_EQ(refusal(otherPackage.encoded(), offer, trusted),
              "it's map " + otherPackage.contentID().substr(0, 12) + "\u2026, not the " +
                  offer.id.substr(0, 12) + "\u2026 the file offers");

    // 4. No good signature by a trusted key.
    const std::string unsigned_ = "no maintainer has signed it (`rovan map sign <file> --key "
                                  "~/.rovan/maintainer.key --countersign`)";
    MapPackage bare = sound;
    bare.signatures.clear();
    EXPECT_EQ(refusal(bare.encoded(), offer, trusted), unsigned_);
    const MapPackage stranger = signedPackage(maptest::sound(), {strangerSeed});
    EXPECT_EQ(refusal(stranger.encoded(), offer, trusted), unsigned_);
    EXPECT_EQ(refusal(sound.encoded(), offer, {upper(maintainer)}), unsigned_);
    MapPackage forged = sound;
    forged.signatures[0].signature[5] ^= 1;
    EXPECT_EQ(refusal(forged.encoded(), offer, trusted), unsigned_);
    // One good trusted signature among strangers' or bad ones is enough (AppendedBadSignature).
    MapPackage mixed = signedPackage(maptest::sound(), {strangerSeed, maintainerSeed});
    EXPECT_EQ(refusal(mixed.encoded(), offer, trusted), "accepted");
    mixed.signatures.insert(mixed.signatures.begin(), forged.signatures[0]);
    EXPECT_EQ(refusal(mixed.encoded(), offer, trusted), "accepted");

    // 5. Terrain, before the map check.
    MapFile hilly = maptest::sound();
    hilly.world.terrain = MapFile::Terrain{};
    const MapPackage hillyPackage = signedPackage(hilly, {maintainerSeed});
    EXPECT_EQ(refusal(hillyPackage.encoded(), offerOf(hillyPackage), trusted),
              "it has terrain, which this version of Rovan can't draw yet");
}

// No signature covers signatures.json, so anyone who relays a package can append to it: a bad
// signature beside a good trusted one is a warning of the map check, and the download is accepted
// with every signature as it came.
TEST_F(MapDownloadCheck, AppendedBadSignature) {
    const MapPackage sound = signedPackage(maptest::sound(), {maintainerSeed});
    MapPackage appended = sound;
    MapPackage::Signature bad = signedPackage(maptest::sound(), {strangerSeed}).signatures.at(0);
    bad.signature[0] ^= 1;
    appended.signatures.push_back(bad);
    const Bytes relayed = appended.encoded();

    const MapDownload::Checked checked = MapDownload::check(relayed, offerOf(sound), {{maintainer}});
    EXPECT_EQ(checked.package, appended);
    EXPECT_EQ(checked.file, maptest::sound());

    const MapReport report = MapValidation::check(appended, MapLimits::standard, false, {{maintainer}});
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(report.checkedByRovan);
    const std::string badText = "the signature by " + voveravu::Identity::shortID(bad.key) +
                                " doesn't match this map: it was changed after it was signed";
    EXPECT_EQ(
        std::count(report.issues.begin(), report.issues.end(), MapIssue::warning("signatures.json", badText)),
        1);

    // Without a trusted signature that verifies, the bad one is still an error of the map check.
    const MapReport untrusted = MapValidation::check(appended, MapLimits::standard, false, {});
    EXPECT_EQ(untrusted.errors(), (std::vector<MapIssue>{MapIssue::error("signatures.json", badText)}));
}

TEST_F(MapDownloadCheck, MapCheckQuotesThreeErrors) {
    const std::vector<std::string> trusted = {maintainer};
    const auto expected = [](const MapPackage& package, std::size_t quoted) {
        const std::vector<MapIssue> errors =
            MapValidation::check(package, MapLimits::standard, false).errors();
        EXPECT_GE(errors.size(), quoted);
        std::string message = "it doesn't check out: ";
        for (std::size_t i = 0; i < quoted && i < errors.size(); ++i)
            message += (i ? "; " : "") + errors[i].path + ": " + errors[i].message;
        return message;
    };

    // A map.json that doesn't read: step 5 passes it on and the map check names the fault.
    const MapPackage unreadable = signedPackage(voveravu::toBytes(R"({"format":1})"), {maintainerSeed});
    EXPECT_EQ(refusal(unreadable.encoded(), offerOf(unreadable), trusted), expected(unreadable, 1));

    MapFile faulty = maptest::sound();
    faulty.id = "Bad Id";
    faulty.name = "";
    faulty.routes[0].id = "Bad Route";
    faulty.routes[0].name = "";
    faulty.world.box.size = 1;
    const MapPackage faultyPackage = signedPackage(faulty, {maintainerSeed});
    EXPECT_GE(MapValidation::check(faultyPackage, MapLimits::standard, false).errors().size(), 5u);
    const std::string message = refusal(faultyPackage.encoded(), offerOf(faultyPackage), trusted);
    EXPECT_EQ(message, expected(faultyPackage, 3));
    EXPECT_EQ(std::count(message.begin(), message.end(), ';'), 2);
}

TEST(MapDownloadDesigns, DataFilesAndRoutes) {
    voveravu::Digest32 hash{};
    const Bytes start = *voveravu::fromHex("0a1b2c3d4e5f");
    std::copy(start.begin(), start.end(), hash.begin());
    const MapOffer offer{std::string(64, 'a'), *URL::parse("https://maps.example/m"), {{"loop", 200}}};

    MapFile harbour = maptest::sound();
    harbour.id = "harbour";
    harbour.world.network = MapFile::Network{};
    const std::vector<RouteDesign> designs = MapDownload::designs(harbour, hash, offer);
    ASSERT_EQ(designs.size(), 1u);
    EXPECT_EQ(designs[0].id, "loop@0a1b2c3d4e5f");
    EXPECT_EQ(designs[0].index, 200);
    EXPECT_EQ(designs[0].dataFile, "maps/0a1b2c3d4e5f/harbour");

    // A data file that would leave its folder is refused, whatever the map check said.
    for (const char* name : {"../up", "a/b", "Caps", ""}) {
        harbour.id = name;
        try {
            MapDownload::designs(harbour, hash, offer);
            ADD_FAILURE() << name << " was taken";
        } catch (const MapDownload::Failure& failure) {
            EXPECT_EQ(failure.message(), std::string("it names a data file \u201c") + name +
                                             "\u201d that isn't a plain file name");
        }
    }

    MapFile empty = maptest::sound();
    empty.routes.clear();
    EXPECT_THROW(
        {
            try {
                MapDownload::designs(empty, hash, offer);
            } catch (const MapDownload::Failure& failure) {
                EXPECT_EQ(failure.message(), "it has no routes");
                throw;
            }
        },
        MapDownload::Failure);
}

namespace {

// The package's bytes with `signatures` as its signatures.json, whatever that holds: the entry a
// relayer writes, appended after the others as the writer places it.
Bytes withSignaturesFile(MapPackage package, const std::string& signatures) {
    package.signatures.clear();
    Bytes out = package.encoded(false);
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::string name(MapPackage::signaturesEntry);
    put(name.size(), 2);
    out.insert(out.end(), name.begin(), name.end());
    put(0, 1);
    put(signatures.size(), 4);
    put(signatures.size(), 4);
    out.insert(out.end(), signatures.begin(), signatures.end());
    std::uint32_t count = 0;
    for (int i = 12; i < 16; ++i)
        count = count << 8 | out[static_cast<std::size_t>(i)];
    ++count;
    for (int i = 15; i >= 12; --i, count >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count);
    return out;
}

} // namespace

// An entry of signatures.json that doesn't read, or one past the 16th, changes nothing a signature
// covers: beside a trusted signature that verifies it is passed over with a warning, the package
// handed back holds only what read, and without such a signature it is refused as before.
TEST_F(MapDownloadCheck, UnreadableSignatureEntriesBesideATrustedOne) {
    const MapPackage sound = signedPackage(maptest::sound(), {maintainerSeed});
    const MapOffer offer = offerOf(sound);
    const Bytes json = sound.signaturesJSON();
    const std::string good(json.begin(), json.end());
    const std::string entries = good.substr(good.find('[') + 1, good.rfind(']') - good.find('[') - 1);
    const std::string key = entries.substr(entries.find("\"key\":\"") + 7, 64);
    const auto file = [](const std::string& list) { return "{\"signatures\":[" + list + "]}"; };
    std::string sixteen = entries;
    for (int i = 1; i < 16; ++i)
        sixteen += "," + entries;
    const struct {
        const char* why;
        std::string signatures;
        std::string line;
        std::size_t kept;
    } cases[]{
        {"127 hex digits",
         file(entries + ",{\"key\":\"" + key + "\",\"signature\":\"" + std::string(127, 'a') + "\"}"),
         "signatures.json.signatures[1].signature: expected 128 hex characters", 1},
        {"a key that isn't hex",
         file(entries + ",{\"key\":\"" + std::string(64, 'z') + "\",\"signature\":\"" +
              std::string(128, 'a') + "\"}"),
         "signatures.json.signatures[1].key: expected 64 hex characters", 1},
        {"an entry that is a number", file(entries + ",5"),
         "signatures.json.signatures[1]: expected an object { … }, found a number", 1},
        {"a 17th entry", file(sixteen + "," + entries), "signatures.json: more than 16 signatures", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Bytes relayed = withSignaturesFile(sound, c.signatures);
        const MapDownload::Checked checked = MapDownload::check(relayed, offer, {{maintainer}});
        EXPECT_EQ(checked.file, maptest::sound());
        ASSERT_EQ(checked.package.signatures.size(), c.kept);
        EXPECT_EQ(checked.package.signatures[0], sound.signatures[0]);
        EXPECT_EQ(checked.warnings,
                  (std::vector<MapIssue>{MapIssue::warning("signatures.json", c.line + "; left out")}));
        // What we write of it holds none of them, and reads strictly.
        EXPECT_EQ(MapPackage::decode(checked.package.encoded()), checked.package);
        // Without the trusted key, the package is refused as it always was.
        EXPECT_EQ(refusal(relayed, offer, {}), "not a map package: " + c.line);
        EXPECT_THROW(MapPackage::decode(relayed), MapPackageError);
    }
}

// Entries anyone could have put before the trusted signature don't push it out: sixteen that read
// but don't verify, before it or around it, leave it among the sixteen kept and checked.
TEST_F(MapDownloadCheck, ATrustedSignatureAfterSixteenOthers) {
    const MapPackage sound = signedPackage(maptest::sound(), {maintainerSeed});
    const MapOffer offer = offerOf(sound);
    const Bytes json = sound.signaturesJSON();
    const std::string good(json.begin(), json.end());
    const std::string entry = good.substr(good.find('[') + 1, good.rfind(']') - good.find('[') - 1);
    const auto forged = [](int i) {
        return "{\"key\":\"" + std::string(62, 'b') + fmt::format("{:02x}", i) + "\",\"signature\":\"" +
               std::string(128, 'c') + "\"}";
    };
    std::string before, after;
    for (int i = 0; i < 16; ++i) {
        before += forged(i) + ",";
        after += "," + forged(i + 16);
    }
    for (const std::string& list : {before + entry, before + entry + after, before + before + entry}) {
        const Bytes relayed = withSignaturesFile(sound, "{\"signatures\":[" + list + "]}");
        const MapDownload::Checked checked = MapDownload::check(relayed, offer, {{maintainer}});
        ASSERT_EQ(checked.package.signatures.size(), 16u);
        EXPECT_EQ(std::count(checked.package.signatures.begin(), checked.package.signatures.end(),
                             sound.signatures[0]),
                  1);
        EXPECT_NE(std::find(checked.warnings.begin(), checked.warnings.end(),
                            MapIssue::warning("signatures.json",
                                              "signatures.json: more than 16 signatures; left out")),
                  checked.warnings.end());
        // Without the trusted key it is refused as before.
        EXPECT_EQ(refusal(relayed, offer, {}), "not a map package: signatures.json: more than 16 signatures");
    }
}
