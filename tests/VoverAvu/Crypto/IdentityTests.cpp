/*
 * Checks an identity's proof of work, short ID, export form and signatures, mostly against results
 * worked out separately. Work means leading zero bits in SHA-256 over the key followed by the
 * nonce as eight big-endian bytes; the hand check and the python script both build that input
 * themselves. The tests that use python gather their cases into one text, run the script once and
 * match answers to cases by line order. They skip when python3 or its nacl module is not there.
 */
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace voveravu;

namespace {

// Scripts are passed as -c '...', so their text may hold double quotes but no single quote.
const char* const python = "/usr/bin/python3";

Bytes keyBytes(const Key32& key) {
    return Bytes(key.begin(), key.end());
}

// The nonce is taken as given and no work is done, so the identity may fail meetsWork(). The same
// fill always gives the same key pair.
Identity fixedIdentity(std::uint8_t fill, std::uint64_t nonce) {
    return Identity(SigningKey::fromSeed(Bytes(32, fill)).value(), nonce);
}

// Runs a python3 script that needs python3-nacl; skips the test when either is missing.
#define RUN_NACL(out, script, input)                                                                         \
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no " << python;                                     \
    if (!rovantest::runWithInput(std::string(python) + " -c 'import nacl.signing'", ""))                     \
        GTEST_SKIP() << "python3-nacl is not installed (apt-get install python3-nacl)";                      \
    auto out = rovantest::runWithInput(std::string(python) + " -c '" + (script) + "'", input);               \
    ASSERT_TRUE(out) << "python3 failed"

// A final newline adds no empty line, while empty lines in between are kept: "a\n" gives one line,
// "a\n\nb" gives three.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // Takes in a last line without a newline; start then lands past the end and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

TEST(IdentityWork, BitsAtAndBeyondTheEnds) {
    const Bytes key(32, 7);
    // Zero or negative bits ask for nothing, so even an empty key passes. 257 is more than the
    // digest has and must fail; 256 is a legal request that would need all 32 bytes to be zero.
    for (std::uint64_t nonce : {0ULL, 1ULL, ~0ULL}) {
        EXPECT_TRUE(Identity::checkWork(key, nonce, 0));
        EXPECT_TRUE(Identity::checkWork(key, nonce, -5));
        EXPECT_TRUE(Identity::checkWork({}, nonce, 0)) << "nothing checks the key's length";
        EXPECT_FALSE(Identity::checkWork(key, nonce, 257));
        EXPECT_FALSE(Identity::checkWork(key, nonce, 256)) << "an all-zero digest is not to be found";
    }
}

TEST(IdentityWork, TestReadsTheLeadingBitsOfTheDigest) {
    const Bytes key(32, 0x42);
    int passes8 = 0, passes12 = 0;
    for (std::uint64_t nonce = 0; nonce < 16384; ++nonce) {
        Bytes input = key;
        appendBE(input, nonce);
        const Digest32 d = sha256(input);
        // Twelve bits are the whole first byte and the upper half of the second, so d[1] must be
        // below 16. In the same way one bit means d[0] below 128.
        const bool zero8 = d[0] == 0, zero12 = zero8 && d[1] < 16;
        ASSERT_EQ(Identity::checkWork(key, nonce, 8), zero8) << nonce;
        ASSERT_EQ(Identity::checkWork(key, nonce, 12), zero12) << nonce;
        ASSERT_EQ(Identity::checkWork(key, nonce, 1), d[0] < 128) << nonce;
        ASSERT_EQ(Identity::checkWork(key, nonce, 16), zero8 && d[1] == 0) << nonce;
        passes8 += zero8;
        passes12 += zero12;
    }
    // About one nonce in 4096 passes 12 bits, so some 4 of the 16384 are expected. Without a
    // single pass, the comparisons above would only have seen refusals.
    EXPECT_GT(passes12, 0) << "the range must hold passing nonces for the test to mean anything";
    EXPECT_GT(passes8, passes12);
}

TEST(IdentityWork, SearchMatchesAnIndependentHasher) {
    // python3 walks up from each start, wrapping at 2^64, to the first nonce whose digest begins with
    // the asked zero bits; our search must land on the same nonce.
    struct Case {
        Bytes key;
        int bits;
        std::uint64_t start;
    };
    SplitMix64 rng(5);
    std::vector<Case> cases;
    for (int i = 0; i < 6; ++i) {
        Bytes key(32);
        for (auto& x : key)
            x = static_cast<std::uint8_t>(rng.next());
        // Bits run from 6 to 16 in steps of 2. The shift keeps the start below 2^63, far from the
        // wrap, which the next case covers by itself.
        cases.push_back({key, 6 + 2 * i, rng.next() >> 1});
    }
    cases.push_back({Bytes(32, 1), 10, ~0ULL - 2}); // wraps past 2^64 - 1
    cases.push_back({Bytes{}, 8, 0});               // the key is hashed as given, even empty
    std::string input, expected;
    for (const auto& c : cases) {
        // The script splits on spaces and expects three fields, so an empty key is written as "-"
        // or the line would come up one short.
        input += (c.key.empty() ? "-" : hex(c.key)) + " " + std::to_string(c.bits) + " " +
                 std::to_string(c.start) + "\n";
        const auto found = Identity::findNonceFrom(c.key, c.bits, c.start);
        ASSERT_TRUE(found);
        expected += std::to_string(*found) + "\n";
    }
    // Comes after the loop, so our own search has run and found its nonces even where python is
    // absent.
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no " << python;
    // The script reads the digest as one big-endian number and shifts it right by 256 - b, leaving
    // the top b bits. For b = 8 that is the first byte, and the walk goes on while it is not zero.
    auto out = rovantest::runWithInput(
        std::string(python) +
            " -c 'import sys,hashlib\n"
            "for l in sys.stdin:\n"
            "  k,b,n=l.split(); k=b\"\" if k==\"-\" else bytes.fromhex(k); b=int(b); n=int(n)\n"
            "  while int.from_bytes(hashlib.sha256(k+n.to_bytes(8,\"big\")).digest(),\"big\")>>(256-b):\n"
            "    n=(n+1)%2**64\n"
            "  print(n)'",
        input);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
}

TEST(IdentityWork, GenerateAndUpgrade) {
    const auto zero = Identity::generate(0);
    ASSERT_TRUE(zero);
    EXPECT_LT(zero->nonce, 1ULL << 63) << "the random start is below 2^63";
    EXPECT_EQ(Identity::findNonceFrom(zero->publicKey(), 0, 12345), 12345u) << "bits 0 keeps the start";

    const auto made = Identity::generate(12);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->meetsWork(12));

    // An identity that passes is returned unchanged.
    const auto same = made->meetingWork(12);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->nonce, made->nonce);
    EXPECT_EQ(same->publicKey(), made->publicKey());

    // One that fails keeps its key and gets a passing nonce.
    std::uint64_t failing = 0;
    // Nearly every nonce fails 12 bits, so this stops almost at once. The failing nonce forces
    // meetingWork() to search instead of returning the identity as it is.
    while (Identity::checkWork(made->publicKey(), failing, 12))
        ++failing;
    const Identity weak(made->privateKey, failing);
    const auto raised = weak.meetingWork(12);
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->meetsWork(12));
    EXPECT_NE(raised->nonce, failing);
    EXPECT_EQ(raised->publicKey(), made->publicKey());
    EXPECT_EQ(hex(raised->privateKey.seed()), hex(made->privateKey.seed()));
}

TEST(IdentityWork, SearchIsRefusedAboveTheDigestAndStopsOnRequest) {
    const auto id = fixedIdentity(3, 0);
    // More bits than the digest has are refused up front; otherwise the search would never return.
    EXPECT_FALSE(Identity::findNonce(id.publicKey(), 257));
    EXPECT_FALSE(Identity::generate(1000));
    EXPECT_FALSE(id.meetingWork(257));

    // A search that can never end (256 bits) is stopped from another thread.
    std::optional<std::uint64_t> result = 1;
    {
        // result starts at 1 and is declared outside this scope, so it outlives the worker, and an
        // empty value afterwards shows that the search itself returned nothing. The thread passes
        // its own stop token as the first argument.
        std::jthread worker(
            [&](std::stop_token stop) { result = Identity::findNonce(id.publicKey(), 256, stop); });
        // Leaving the scope asks the worker to stop and joins it.
    }
    EXPECT_FALSE(result);

    // A stop requested before the call must also end the search. Nonce 0 does not meet 40 bits, so
    // meetingWork() cannot simply hand back the same identity.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(Identity::generate(Identity::powBits, stopped.get_token()));
    EXPECT_FALSE(fixedIdentity(3, 0).meetingWork(40, stopped.get_token()));
}

TEST(IdentityShortID, FourUpperCaseDigitsOfTheKeyDigest) {
    // The SHA-256 of empty input begins with the bytes e3 b0.
    EXPECT_EQ(Identity::shortID(Bytes{}), "E3B0");
    const auto id = fixedIdentity(9, 0);
    const Digest32 d = sha256(id.publicKey());
    std::string expected = hex(ByteView(d).first(2));
    // hex() writes lower case while the short ID is upper case, so only the letters need raising.
    for (auto& c : expected)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(id.shortID(), expected);
    EXPECT_EQ(id.shortID().size(), 4u);
}

TEST(IdentityExport, FortyBytesOfSeedAndBigEndianNonce) {
    // The nonce has eight different bytes, so any wrong byte order would show in the text.
    const auto id = fixedIdentity(0xA5, 0x0102030405060708ULL);
    const auto out = id.exported();
    EXPECT_EQ(hex(out), hex(Bytes(32, 0xA5)) + "0102030405060708");

    const auto back = Identity::fromExported(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->publicKey(), id.publicKey());
    EXPECT_EQ(back->nonce, id.nonce);

    // A copy that can be cut and extended: 39, 41 and 0 bytes must all be refused, as only exactly
    // 40 fit.
    const Bytes bytes(out.begin(), out.end());
    EXPECT_FALSE(Identity::fromExported(ByteView(bytes).first(39)));
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(Identity::fromExported(longer));
    EXPECT_FALSE(Identity::fromExported({}));

    // Import leaves the proof of work to the caller.
    Bytes weak = bytes;
    // Bytes 32 to 39 are the nonce; the seed before them is left alone.
    std::fill(weak.begin() + 32, weak.end(), 0);
    const auto imported = Identity::fromExported(weak);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->nonce, 0u);
}

TEST(IdentitySignature, VerifyEdgeCases) {
    // Both carry nonce 0, as signing and verifying do not look at the work.
    const auto id = fixedIdentity(1, 0), other = fixedIdentity(2, 0);
    const Bytes message = toBytes("a signed packet");
    const Signature sig = id.sign(message).value();
    const Bytes pk = keyBytes(id.publicKey());
    EXPECT_TRUE(Identity::verify(sig, message, pk));

    // 64-byte message so that a swap still has the right lengths.
    const Bytes message64(64, 0x33);
    const Signature sig64 = id.sign(message64).value();
    EXPECT_TRUE(Identity::verify(sig64, message64, pk));
    EXPECT_FALSE(Identity::verify(message64, sig64, pk)) << "signature and message swapped";
    EXPECT_FALSE(Identity::verify(sig, message, ByteView(pk).first(31))) << "31-byte key";
    EXPECT_FALSE(Identity::verify(other.sign(message).value(), message, pk)) << "signed by another key";
    EXPECT_FALSE(Identity::verify(sig, message, keyBytes(other.publicKey())))
        << "checked against another key";
}

TEST(IdentitySignature, AgreesWithPythonNacl) {
    // Both directions: python3-nacl verifies our signatures, makes its own from the same seeds (Ed25519
    // is deterministic, so they must be identical), and we verify those. One tampered signature shows
    // the checker does refuse.
    SplitMix64 rng(77);
    struct Case {
        Identity id;
        Bytes message;
        Bytes signature;
    };
    std::vector<Case> cases;
    std::string input;
    for (std::size_t size : {0u, 1u, 40u, 108u, 1200u}) {
        // Asking for 0 bits gives a fresh random key without a search; only the messages repeat
        // from run to run.
        auto id = Identity::generate(0).value();
        Bytes message(size);
        for (auto& x : message)
            x = static_cast<std::uint8_t>(rng.next());
        const Signature s = id.sign(message).value();
        Bytes signature(s.begin(), s.end());
        // Flips one bit of the signature that is sent. The row check below recognises this case by
        // the same message size, so 40 must occur only once in the list.
        if (size == 40) signature[5] ^= 0x10;
        // Colons keep the field count at three even for the empty message. The line is built
        // before the moves below empty these values.
        input += hex(id.privateKey.seed()) + ":" + hex(message) + ":" + hex(signature) + "\n";
        cases.push_back({std::move(id), std::move(message), std::move(signature)});
    }
    RUN_NACL(out,
             "import sys\n"
             "from nacl.signing import SigningKey\n"
             "from nacl.exceptions import BadSignatureError\n"
             "for l in sys.stdin:\n"
             "  seed,msg,sig=(bytes.fromhex(x) for x in l.rstrip().split(\":\"))\n"
             "  sk=SigningKey(seed); vk=sk.verify_key\n"
             "  try:\n"
             "    vk.verify(msg,sig); ok=\"ok\"\n"
             "  except BadSignatureError:\n"
             "    ok=\"bad\"\n"
             "  print(bytes(vk).hex(), ok, sk.sign(msg).signature.hex())",
             input);
    const auto rows = lines(*out);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const bool tampered = c.message.size() == 40;
        const std::string& row = rows[i];
        // A row is 64 hex digits of key, a space, ok or bad from position 65, a space and the
        // signature. The verdict's length varies, so the signature is found from the last space.
        EXPECT_EQ(row.substr(0, 64), hex(c.id.publicKey())) << i;
        EXPECT_EQ(row.substr(65, tampered ? 3 : 2), tampered ? "bad" : "ok") << i;
        const auto theirs = fromHex(row.substr(row.rfind(' ') + 1));
        ASSERT_TRUE(theirs) << i;
        // Python signs the message afresh, so its signature must verify even in the tampered case.
        // For the same reason ours is made again here rather than taken from the case.
        EXPECT_TRUE(Identity::verify(*theirs, c.message, c.id.publicKey())) << i;
        EXPECT_EQ(hex(*theirs), hex(c.id.sign(c.message).value())) << i;
    }
}
