// Curator records: reading, the countersigned bytes, and which records a trusted maintainer vouches
// for.
#include "RovanCore/Maps/MapGallery.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace gallery_test;
using Curator = rovancore::MapGallery::Curator;

namespace {

using rovantest::text;

// A record with the given fields, countersigned over exactly `signedText` by `who`.
Curator signedOver(Curator record, const std::string& signedText, const voveravu::Identity& who) {
    // Maintainer and signature are overwritten and the other fields stay as given. Signing the
    // text directly goes round the checks in signedBy, so records it would refuse can still be put
    // before isValid.
    record.maintainer = keyHex(who);
    record.signature = voveravu::hex(*who.sign(voveravu::view(signedText)));
    return record;
}

} // namespace

TEST(MapGalleryCurator, ReadsAndWrites) {
    const auto maintainer = identity(1);
    // Given with capitals and half a second, to show that making a record lower-cases the key and
    // rounds the time before signing.
    const Curator made = Curator::signedBy(repeat("AB", 32), "Ana", 1767225600.5, maintainer).value();
    EXPECT_EQ(made.key, repeat("ab", 32));
    EXPECT_EQ(made.since, 1767225601); // halves away from zero
    // The signed text joins a fixed prefix, key, name and whole seconds with bars. The
    // maintainer's key isn't in it.
    EXPECT_EQ(text(made.signedBytes()), "rovan-gallery-curator|" + repeat("ab", 32) + "|Ana|1767225601");
    EXPECT_EQ(Curator::fromJSON(made.json(), "curators[0]"), made);
    EXPECT_EQ(made.json().canonicalString(), R"({"key":")" + repeat("ab", 32) + R"(","maintainer":")" +
                                                 keyHex(maintainer) + R"(","name":"Ana","signature":")" +
                                                 made.signature + R"(","since":1767225601})");

    // Gives back the text of the decode failure, which starts with the path passed in and then
    // names the member.
    const auto read = [](const char* json) {
        return decodeFailure([&] { Curator::fromJSON(parse(json), "curators[2]"); });
    };
    EXPECT_EQ(read(R"({"key":"k","name":"n","since":1,"signature":"s"})"),
              "curators[2].maintainer: is missing (it's required)");
    EXPECT_EQ(read(R"({"key":"k","name":"n","since":"1","maintainer":"m","signature":"s"})"),
              "curators[2].since: expected a number, found a string");
    EXPECT_EQ(read("[]"), "curators[2]: expected an object { \xE2\x80\xA6 }, found a list [ \xE2\x80\xA6 ]");
    // A null since is accepted and reads as 0, whereas a missing maintainer or a since given as
    // text is an error. Key and maintainer are lower-cased on reading.
    const Curator noSince = Curator::fromJSON(parse(R"({"key":"K","name":"n","since":null,"maintainer":"M",)"
                                                    R"("signature":"S"})"),
                                              "c");
    EXPECT_EQ(noSince.since, 0);
    EXPECT_EQ(text(noSince.signedBytes()), "rovan-gallery-curator|k|n|0");
    EXPECT_EQ(noSince.maintainer, "m");
}

TEST(MapGalleryCurator, Validity) {
    const auto maintainer = identity(1), stranger = identity(2);
    const std::vector<std::string> trusted = {keyHex(maintainer)};
    const std::string key = repeat("ab", 32);
    const Curator good = Curator::signedBy(key, "Ana", 1767225600, maintainer).value();
    // Edits a copy but keeps the old signature, so any edit that alters the signed text must make
    // the record invalid.
    const auto changed = [&](std::function<void(Curator&)> change) {
        Curator c = good;
        change(c);
        return c;
    };
    // Valid as made, because 45 letters were signed. Reading cuts the name to 40, so the text to
    // verify no longer matches the signature.
    const Curator longName = Curator::signedBy(key, repeat("n", 45), 5, maintainer).value();
    // 64 zero bytes in hex: well-formed digits, but no signature over this text.
    Curator failedSigning = good;
    failedSigning.signature = repeat("00", 64);

    struct Case {
        Curator record;
        bool valid;
        const char* why;
    };
    // The signed seconds drop the fraction towards zero: adding 0.9 leaves the text unchanged,
    // -1.5 gives -1 and -0.5 gives 0 without a sign. The records for 10^15, the short key and NaN
    // are signed over matching or plausible text, so they test the range and form rules rather
    // than a mismatch.
    const Case cases[] = {
        {good, true, "as made"},
        {Curator::fromJSON(withMember(good.json(), "key", JSONValue(repeat("AB", 32))), "c"), true,
         "key in capitals reads lower-cased"},
        {Curator::fromJSON(longName.json(), "c"), false, "name of 45 cut to 40 when read"},
        {longName, true, "name of 45 as made"},
        {changed([](Curator& c) { c.name = "Anna"; }), false, "name changed"},
        {changed([](Curator& c) { c.key = repeat("ac", 32); }), false, "key changed"},
        {changed([](Curator& c) { c.since += 1; }), false, "whole seconds changed"},
        {changed([](Curator& c) { c.since += 0.9; }), true, "only the fraction changed"},
        {Curator::signedBy(key, "Ana", 1767225600, stranger).value(), false, "maintainer outside the list"},
        {changed([&](Curator& c) { c.maintainer = keyHex(stranger); }), false, "maintainer swapped"},
        {failedSigning, false, "zero signature"},
        {changed([](Curator& c) { c.signature.pop_back(); }), false, "odd signature"},
        {signedOver({.key = "-1", .name = "x", .since = 1e15}, "rovan-gallery-curator|-1|x|1000000000000000",
                    maintainer),
         false, "since 10^15"},
        {signedOver({.key = key, .name = "x", .since = -1.5}, "rovan-gallery-curator|" + key + "|x|-1",
                    maintainer),
         true, "since -1.5 signed as -1"},
        {signedOver({.key = key, .name = "x", .since = -0.5}, "rovan-gallery-curator|" + key + "|x|0",
                    maintainer),
         true, "since -0.5 signed as 0"},
        {signedOver({.key = repeat("ab", 31), .name = "x"},
                    "rovan-gallery-curator|" + repeat("ab", 31) + "|x|0", maintainer),
         false, "key of 62 digits"},
        {signedOver({.key = key, .name = "x", .since = NAN}, "rovan-gallery-curator|" + key + "|x|",
                    maintainer),
         false, "since not a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.record.isValid(trusted), c.valid) << c.why;

    // A since that can't be signed gives no record at all, never one with a stand-in signature.
    for (const double since : {1e15, -1e15, 999'999'999'999'999.5, double(NAN), double(INFINITY)})
        EXPECT_FALSE(Curator::signedBy(key, "x", since, maintainer)) << since;
    // The largest since that can be signed. Half a second more rounds up to 10^15, which is
    // refused.
    EXPECT_TRUE(Curator::signedBy(key, "x", 999'999'999'999'999, maintainer));
}
