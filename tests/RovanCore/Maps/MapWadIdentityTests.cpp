// A package's identity list and identifier (against coreutils over the same files written to a
// folder and zipped by other tools), its signatures, countersigning and replacing a file.
#include "RovanCore/Maps/MapWad.hpp"

#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using voveravu::Bytes;
using Signature = MapPackage::Signature;

namespace {

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

using rovantest::identity;
using rovantest::text;

// Expected digests built here rest on the project's own sha256 and hex, so the first test also
// compares with one literal digest, which would show an error common to both sides.
std::string sha256Hex(std::string_view data) {
    return voveravu::hex(voveravu::sha256(voveravu::view(data)));
}

// Holds no top-level signatures.json, which the tests rely on when they compare a signed package
// with this one. The empty life.json is there on purpose: a file of zero bytes still counts
// towards the identifier.
MapWad identitySample() {
    MapWad wad;
    wad.files = {{"map.json", bytes(R"({"format":2})")},
                 {"heights.png", Bytes(1000, 0x5A)},
                 {"textures/road.png", bytes("not really a picture")},
                 {"models/hut.obj", bytes("v 0 0 0\n")},
                 {"models/hut.far.obj", bytes("v 1 1 1\n")},
                 // A skin may be called "signatures": only the top-level file is left out.
                 {"skins/signatures.json", bytes(R"({"name":"x"})")},
                 {"life.json", {}}};
    return wad;
}

// Copies each fixed key into Bytes so that it compares with keyOf. Order and repeats are kept, so
// the tests can check the order of signatures as well as who signed.
std::vector<Bytes> keysOf(const std::vector<Signature>& signatures) {
    std::vector<Bytes> keys;
    for (const Signature& s : signatures)
        keys.emplace_back(s.key.begin(), s.key.end());
    return keys;
}

using rovantest::keyOf;

} // namespace

TEST(MapWadIdentity, ListOfOneFileAndItsIdentifier) {
    MapWad wad;
    wad.files = {{"map.json", bytes("abc")}};
    // A line is the path, the size in bytes and the SHA-256 in hex, parted by single spaces and
    // ended by a newline. The three bytes of "abc" give "map.json 3 " and then 64 digits.
    const std::string line = "map.json 3 " + sha256Hex("abc") + "\n";
    EXPECT_EQ(text(wad.identityList()), line);
    // The identifier is the SHA-256 of the whole list, its last newline included.
    EXPECT_EQ(wad.contentID(), sha256Hex(line));
    EXPECT_EQ(wad.contentID(),
              "41eab83adb478a9bcbe9f70a60a81659c95b7c0fbe638ca12f02d9f79d1ec915"); // sha256sum
    // contentHash gives the raw digest and contentID the same digest in hex.
    EXPECT_EQ(voveravu::hex(wad.contentHash()), wad.contentID());
    EXPECT_EQ(text(wad.signedMessage()), "rovan-map-v1:" + wad.contentID());
    // The prefix has 13 characters and the hex digest 64, which makes 77.
    EXPECT_EQ(wad.signedMessage().size(), 77u);

    // Nothing but signatures.json: an empty list.
    MapWad signaturesOnly;
    signaturesOnly.files = {{"signatures.json", bytes("{}")}};
    EXPECT_TRUE(signaturesOnly.identityList().empty());
    // An empty list isn't an error: the identifier is then the hash of no bytes at all.
    EXPECT_EQ(signaturesOnly.contentID(), sha256Hex(""));
}

TEST(MapWadIdentity, PathsInByteOrder) {
    MapWad wad;
    // B (0x42) sorts before a (0x61), and "a" before the longer "a/b"; a sort that ignored case
    // would put B last. These aren't paths a map may have, but the list takes them as they are.
    wad.files = {{"a/b", bytes("2")}, {"a", bytes("1")}, {"B", bytes("3")}, {"signatures.json", bytes("x")}};
    EXPECT_EQ(text(wad.identityList()),
              "B 1 " + sha256Hex("3") + "\na 1 " + sha256Hex("1") + "\na/b 1 " + sha256Hex("2") + "\n");
}

TEST(MapWadIdentity, WhatChangesTheIdentifier) {
    const MapWad base = identitySample();
    const std::string id = base.contentID();
    // Each change works in place on a copy of the sample's files, and changesID says whether the
    // identifier must then differ.
    struct Case {
        const char* what;
        std::function<void(MapZip::Files&)> change;
        bool changesID;
    };
    // Flipping the lowest bit of the last of 1000 bytes turns 0x5A into 0x5B and leaves the size
    // alone, so only the hash in that file's line can show it.
    const Case cases[] = {
        {"signatures added", [](auto& f) { f["signatures.json"] = bytes("anything"); }, false},
        {"one byte of a file", [](auto& f) { f["heights.png"][999] ^= 1; }, true},
        {"a file renamed",
         [](auto& f) {
             // The bytes stay the same under the new name, so it is the path alone that has to
             // change the identifier.
             f["models/shed.obj"] = f["models/hut.obj"];
             f.erase("models/hut.obj");
         },
         true},
        {"the skin named signatures changed", [](auto& f) { f["skins/signatures.json"].push_back(' '); },
         true},
        {"an empty file removed", [](auto& f) { f.erase("life.json"); }, true},
    };
    for (const Case& c : cases) {
        MapWad changed = base;
        c.change(changed.files);
        // Comparing the two truth values checks both directions at once: an identifier that moves
        // when it shouldn't fails just like one that stays when it should move.
        EXPECT_EQ(changed.contentID() != id, c.changesID) << c.what;
    }
    MapWad signedThenChanged = base;
    // Replacing one signatures file by another, and then removing it, leaves the identifier where
    // it was.
    signedThenChanged.files["signatures.json"] = bytes("one");
    MapWad other = signedThenChanged;
    other.files["signatures.json"] = bytes("two");
    EXPECT_EQ(signedThenChanged.contentID(), other.contentID());
    other.files.erase("signatures.json");
    EXPECT_EQ(other.contentID(), id);
}

// The identifier is coreutils' over the folder, whether the package is read back from that folder
// or from archives other tools made of it with other settings and orders.
TEST(MapWadIdentity, AgreesWithShellOracleAndIgnoresHowItWasZipped) {
    rovantest::TempDir dir;
    const auto folder = dir.path / "pack";
    // Signed first, so that signatures.json really lies in the folder and in the archives and the
    // shell command has something to leave out.
    MapWad wad = identitySample().countersigned(identity(1));
    ASSERT_TRUE(wad.files.contains("signatures.json"));
    wad.writeFolder(folder);
    // In parentheses: the helper appends its input's redirection to the command.
    const std::string oracle =
        "(cd '" + folder.string() +
        "' && find . -type f ! -path ./signatures.json | sed 's|^\\./||' | LC_ALL=C sort | "
        "while IFS= read -r p; do printf '%s %s %s\\n' \"$p\" \"$(stat -c%s \"$p\")\" "
        "\"$(sha256sum <\"$p\" | cut -c1-64)\"; done | sha256sum | cut -c1-64)";
    const auto shell = rovantest::runWithInput(oracle, "");
    ASSERT_TRUE(shell);
    // cut ends its line with a newline, so the expected text needs one too.
    EXPECT_EQ(*shell, wad.contentID() + "\n");

    EXPECT_EQ(MapWad::readFolder(folder).contentID(), wad.contentID());
    // The comparison with the shell and the read back from the folder come before this, so they
    // still run where zip is missing.
    if (!rovantest::hasProgram("/usr/bin/zip")) GTEST_SKIP() << "zip is missing";
    // The archives go beside the folder, not into it, or the second would pack the first. With -r
    // zip also writes entries for the folders themselves, which must not turn up among the files
    // read.
    const std::string zip = "cd '" + folder.string() + "' && zip -q -r -X ";
    ASSERT_TRUE(rovantest::runWithInput(zip + "-0 ../stored.zip .", ""));
    ASSERT_TRUE(rovantest::runWithInput(zip + "-9 ../packed.zip .", ""));
    // Python's writer, newest entry first, under a top folder, with file times of its own.
    const std::string python = rovantest::python +
                               " -c \"import os,sys,zipfile\n"
                               "os.chdir(sys.argv[1])\n"
                               "names=sorted((os.path.join(d,f)[2:] for d,_,fs in "
                               "os.walk('.') for f in fs),reverse=True)\n"
                               "with zipfile.ZipFile('../python.zip','w',zipfile.ZIP_DEFLATED,"
                               "compresslevel=1) as z:\n"
                               " [z.write(n,'top/'+n) for n in names]\" '" +
                               folder.string() + "'";
    // Here every entry starts with top/ and the names run in reverse order, so the reader has to
    // take off the shared folder to arrive at the same paths.
    ASSERT_TRUE(rovantest::runWithInput(python, ""));
    for (const char* archive : {"stored.zip", "packed.zip", "python.zip"}) {
        const MapWad read = MapWad::read(dir.path / archive);
        // wad.files includes signatures.json, so this also shows that the signatures come through
        // each archive unchanged.
        EXPECT_EQ(read.files, wad.files) << archive;
        EXPECT_EQ(read.contentID(), wad.contentID()) << archive;
    }
}

TEST(MapWadIdentity, SignaturesAndTheirCheck) {
    const MapWad wad = identitySample();
    // A package without signatures.json gives empty lists, not an error.
    EXPECT_TRUE(wad.signatures().empty());
    EXPECT_TRUE(wad.signatureCheck().good.empty());
    EXPECT_TRUE(wad.signatureCheck().bad.empty());

    const auto a = identity(1);
    const auto b = identity(2);
    const MapWad signedByA = wad.countersigned(a);
    EXPECT_EQ(signedByA.contentID(), wad.contentID());
    const auto read = signedByA.signatures();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(keysOf(read), std::vector<Bytes>{keyOf(a)});
    // Checked against the message of the unsigned package: signing leaves the identifier alone, so
    // both packages have the same message.
    EXPECT_TRUE(voveravu::Identity::verify(read[0].signature, wad.signedMessage(), a.publicKey()));

    // A signature over another package's identifier, and one that names a key other than its
    // signer's, both land in bad; file order is kept, the same key may appear twice.
    MapWad other = wad;
    // One more space in map.json changes its size and hash, and with them the message that the
    // next signature covers.
    other.files["map.json"].push_back(' ');
    const Signature overOther{a.publicKey(), *a.sign(other.signedMessage())};
    const Signature wrongKey{b.publicKey(), *a.sign(wad.signedMessage())};
    const Signature good{a.publicKey(), *a.sign(wad.signedMessage())};
    // Used only to turn a list of signatures into the JSON of signatures.json.
    MapPackage holder;
    holder.signatures = {overOther, good, wrongKey, good};
    MapWad mixed = wad;
    mixed.files["signatures.json"] = holder.signaturesJSON();
    const auto check = mixed.signatureCheck();
    EXPECT_EQ(check.good, (std::vector<Signature>{good, good}));
    EXPECT_EQ(check.bad, (std::vector<Signature>{overOther, wrongKey}));
}

TEST(MapWadIdentity, UnreadableSignaturesFile) {
    MapWad wad = identitySample();
    wad.files["signatures.json"] = bytes("{not json");
    // The three callers differ on a file that isn't JSON: signatures() throws MapPackageError,
    // signatureCheck() reports nothing good or bad, and countersigned() writes a new file over it.
    EXPECT_THROW(wad.signatures(), MapPackageError);
    const auto check = wad.signatureCheck();
    EXPECT_TRUE(check.good.empty() && check.bad.empty());
    const auto a = identity(1);
    const auto resigned = wad.countersigned(a).signatures();
    EXPECT_EQ(keysOf(resigned), std::vector<Bytes>{keyOf(a)});
}

TEST(MapWadIdentity, CountersigningKeepsGoodOthersAndOneOfItsOwnLast) {
    const auto a = identity(1);
    const auto b = identity(2);
    const MapWad wad = identitySample();
    // The list goes from [a] to [a, b]; when a signs again its earlier signature is taken out and
    // the new one added at the end, which gives [b, a].
    MapWad twice = wad.countersigned(a).countersigned(b).countersigned(a);
    EXPECT_EQ(keysOf(twice.signatures()), (std::vector<Bytes>{keyOf(b), keyOf(a)}));
    EXPECT_EQ(twice.signatureCheck().good.size(), 2u);
    // Only signatures.json differs from the unsigned package.
    twice.files.erase("signatures.json");
    EXPECT_EQ(twice, wad);

    // A bad signature already there is dropped.
    MapPackage holder;
    holder.signatures = {{b.publicKey(), *b.sign(bytes("something else"))}};
    MapWad withBad = wad;
    withBad.files["signatures.json"] = holder.signaturesJSON();
    EXPECT_EQ(keysOf(withBad.countersigned(a).signatures()), std::vector<Bytes>{keyOf(a)});
}

// Readers refuse more than 16 signatures, so countersigning never writes a 17th; a signer that
// fails gives an error, not a signature of zero bytes.
TEST(MapWadIdentity, CountersigningRefusesA17thAndAFailedSigning) {
    const MapWad wad = identitySample();
    MapWad full = wad;
    // Fifteen other keys, so that the next one is the 16th and last that fits.
    for (std::uint8_t fill = 1; fill <= 15; ++fill)
        full = full.countersigned(identity(fill));
    const auto own = identity(16);
    full = full.countersigned(own);
    ASSERT_EQ(full.signatures().size(), 16u);
    // The 16th key signs again: it replaces its own, so there is room.
    EXPECT_EQ(full.countersigned(own).signatures().size(), 16u);
    // Counts the calls, to show that the limit is checked before the key is used and not after.
    int signings = 0;
    const auto seventeenth = identity(17);
    const MapPackage::Signer counting = [&](voveravu::ByteView message) {
        ++signings;
        return seventeenth.sign(message);
    };
    try {
        (void)full.countersigned(seventeenth.publicKey(), counting);
        ADD_FAILURE() << "a 17th signature was written";
    } catch (const MapWadError& e) {
        EXPECT_EQ(e.message(),
                  "the map already carries 16 signatures of other keys, the most a map can hold");
    }
    EXPECT_EQ(signings, 0) << "refused before signing";

    // An empty optional is how a signer reports failure. The sample carries no signatures, so the
    // limit of 16 can't be what refuses this.
    const auto failing = [](voveravu::ByteView) { return std::optional<voveravu::Signature>(); };
    try {
        (void)wad.countersigned(own.publicKey(), failing);
        ADD_FAILURE() << "a failed signing was stored";
    } catch (const MapWadError& e) {
        EXPECT_EQ(e.message(), "the map couldn't be signed: signing with the key failed");
    }
}

TEST(MapWadIdentity, ReplacingDropsSignatures) {
    const MapWad unsignedWad = identitySample();
    // A path the package doesn't have yet is added, hence one file more than before.
    const MapWad replaced = unsignedWad.replacing("theme.json", bytes("{}"));
    EXPECT_FALSE(replaced.files.contains("signatures.json"));
    EXPECT_EQ(replaced.files.at("theme.json"), bytes("{}"));
    EXPECT_EQ(replaced.files.size(), unsignedWad.files.size() + 1);

    const MapWad signedWad = unsignedWad.countersigned(identity(1));
    // The signatures go even when the new bytes equal the old ones, so the result equals the
    // unsigned package.
    const MapWad sameBytes = signedWad.replacing("heights.png", unsignedWad.files.at("heights.png"));
    EXPECT_EQ(sameBytes, unsignedWad);
    EXPECT_FALSE(signedWad.replacing("signatures.json", bytes("{}")).files.contains("signatures.json"));
    EXPECT_TRUE(signedWad.files.contains("signatures.json")); // the receiver is unchanged
}
