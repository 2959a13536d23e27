/*
 * Checks the signing, key exchange, key derivation, MAC and random functions against published RFC
 * vectors and at the edges of what they accept. Inputs and results are mostly compared as hex
 * text, with h() decoding the constants and hex() encoding the results. Refused input shows up as
 * an empty result, so many checks simply test whether a value came back. Each test makes its own
 * keys and data, but the HKDF and HMAC tests repeat calls on one thread, where state kept from an
 * earlier call would show.
 */
#include "VoverAvu/Crypto/Primitives.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace voveravu;

namespace {
// A bad constant is recorded as a failure that names the text, and the test then goes on with
// empty bytes instead of stopping.
Bytes h(std::string_view text) {
    auto out = fromHex(text);
    EXPECT_TRUE(out) << text;
    return out.value_or(Bytes{});
}
Bytes repeat(std::uint8_t byte, std::size_t n) {
    return Bytes(n, byte);
}
// Values wrap at 256: counting(0x40, 200) runs from 0x40 up to 0xff and on from 0x00 to 0x07.
Bytes counting(std::uint8_t from, std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(from + i);
    return out;
}
} // namespace

TEST(Ed25519, Rfc8032Vectors) {
    struct Case {
        const char* seed;
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    // The messages are 0, 1 and 2 bytes long, so signing an empty message is covered too.
    const Case cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25"
         "bf5f0595bbe2465"
         "5141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387"
         "b2eaeb4302aee"
         "b00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7"
         "c15e9716ed28d"
         "c027beceea1ec40a"},
    };
    for (const auto& c : cases) {
        auto key = SigningKey::fromSeed(h(c.seed));
        ASSERT_TRUE(key);
        EXPECT_EQ(hex(key->publicKey()), c.publicKey);
        EXPECT_EQ(hex(key->seed()), c.seed);
        const Bytes message = h(c.message);
        auto signature = key->sign(message);
        ASSERT_TRUE(signature);
        // Ed25519 signatures are deterministic, so the exact bytes can be compared and not just
        // their validity.
        EXPECT_EQ(hex(*signature), c.signature);
        // Verifies the listed signature and key rather than the computed ones, so this check
        // stands apart from the signing above.
        EXPECT_TRUE(verifySignature(h(c.signature), message, h(c.publicKey)));
    }
}

TEST(Ed25519, VerifyRefusesWrongShapes) {
    const auto key = SigningKey::generate();
    const Bytes message = toBytes("hello mesh");
    const Signature signature = key.sign(message).value();
    const Bytes sig(signature.begin(), signature.end());
    // The two iterators come from separate publicKey() calls, so this relies on both calls
    // referring to the same stored array.
    const Bytes pk(key.publicKey().begin(), key.publicKey().end());
    // The untouched inputs must pass first; otherwise the refusals below would prove nothing about
    // the change each one makes.
    ASSERT_TRUE(verifySignature(sig, message, pk));

    EXPECT_FALSE(verifySignature(ByteView(sig).first(63), message, pk)) << "short signature";
    Bytes longSig = sig;
    // The first 64 bytes remain a valid signature, so ignoring the trailing byte would wrongly
    // accept it.
    longSig.push_back(0);
    EXPECT_FALSE(verifySignature(longSig, message, pk)) << "long signature";
    EXPECT_FALSE(verifySignature(sig, message, ByteView(pk).first(31))) << "short key";
    Bytes longKey = pk;
    longKey.push_back(0);
    EXPECT_FALSE(verifySignature(sig, message, longKey)) << "long key";
    EXPECT_FALSE(verifySignature(sig, message, Bytes(32, 0))) << "small-order key";
    // y = 2 has no x on the curve, so these bytes are no point at all.
    Bytes notAPoint(32, 0);
    notAPoint[0] = 2;
    EXPECT_FALSE(verifySignature(sig, message, notAPoint)) << "not a point";
    // Bytes 0 and 31 are the ends of the signature's R half, 32 and 63 the ends of its S half, so
    // damage to either half must be noticed.
    for (std::size_t i : {0u, 31u, 32u, 63u}) {
        Bytes flipped = sig;
        flipped[i] ^= 0x01;
        EXPECT_FALSE(verifySignature(flipped, message, pk)) << "flipped signature byte " << i;
    }
    EXPECT_FALSE(verifySignature(sig, toBytes("hello mesH"), pk)) << "other message";
}

TEST(Ed25519, SeedsOfOtherLengthsAreRefused) {
    // A seed is exactly 32 bytes; one byte less or more is refused rather than padded or cut.
    EXPECT_FALSE(SigningKey::fromSeed(Bytes(31, 1)));
    EXPECT_FALSE(SigningKey::fromSeed(Bytes(33, 1)));
    EXPECT_FALSE(SigningKey::fromSeed({}));
    const auto a = SigningKey::generate(), b = SigningKey::generate();
    EXPECT_NE(hex(a.seed()), hex(b.seed()));
    // Copying a key must leave both objects with the same public half.
    const SigningKey copy = a;
    EXPECT_EQ(copy.publicKey(), a.publicKey());
}

TEST(X25519, Rfc7748Vectors) {
    // This scalar arrives unclamped: its first byte 0xa5 has low bits set, which x25519 must clear
    // to 0xa0 before multiplying to reach the listed result.
    EXPECT_EQ(hex(x25519(h("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                         h("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"))
                      .value()),
              "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");
    // The last byte of this u-coordinate is 0x93, with the top bit set. X25519 has to ignore that
    // bit and read 0x13, or the result differs.
    EXPECT_EQ(hex(x25519(h("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d"),
                         h("e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493"))
                      .value()),
              "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957");

    // The iterated test: k and u start as the base point, then k, u = x25519(k, u), k.
    Key32 k{}, u{};
    // Little-endian, so the base point 9 is a first byte of 9 followed by zeros.
    k[0] = u[0] = 9;
    for (int i = 1; i <= 1000; ++i) {
        // The result is held in next because u must first take the old k; assigning k directly
        // would lose it.
        const Key32 next = x25519(k, u).value();
        u = k;
        k = next;
        // The value after one round is checked as well, which tells a wrong single step from an
        // error that shows up later in the chain.
        if (i == 1) {
            EXPECT_EQ(hex(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
        }
    }
    EXPECT_EQ(hex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");

    const auto alice =
        ExchangeKey::fromRaw(h("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
    const auto bob =
        ExchangeKey::fromRaw(h("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"));
    ASSERT_TRUE(alice && bob);
    // The public halves are derived from the raw private keys, so they are checked before the
    // agreement that uses them.
    EXPECT_EQ(hex(alice->publicKey()), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(hex(bob->publicKey()), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const char* shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Both directions must give the same secret, since multiplying by one scalar and then the
    // other does not depend on the order.
    EXPECT_EQ(hex(alice->agree(bob->publicKey()).value()), shared);
    EXPECT_EQ(hex(bob->agree(alice->publicKey()).value()), shared);
}

TEST(X25519, SmallOrderAndMisshapenKeysGiveNoSecret) {
    const auto mine = ExchangeKey::generate();
    // Points of order 1, 2, 4 and 8 (and their non-canonical forms) all lead to the all-zero result.
    const char* smallOrder[] = {
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0100000000000000000000000000000000000000000000000000000000000000",
        "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
        "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    };
    // Holds for any private key: clamping makes the scalar a multiple of 8, which sends every
    // point whose order divides 8 to the identity.
    for (const char* point : smallOrder)
        EXPECT_FALSE(mine.agree(h(point))) << point;
    EXPECT_FALSE(mine.agree(Bytes(31, 9)));
    EXPECT_FALSE(mine.agree(Bytes(33, 9)));
    EXPECT_FALSE(x25519(Bytes(31, 1), Bytes(32, 9)));
    EXPECT_FALSE(ExchangeKey::fromRaw(Bytes(31, 1)));
    // The same private key works with an ordinary peer key, so the refusals above come from the
    // inputs and not from this key.
    EXPECT_TRUE(mine.agree(ExchangeKey::generate().publicKey()));
}

TEST(Hkdf, Rfc5869Vectors) {
    struct Case {
        Bytes ikm, salt, info;
        std::size_t length;
        const char* okm;
    };
    // Lengths 42 and 82 are not multiples of the 32-byte hash, so the last block is cut: 42 is 32
    // + 10 and 82 is 2 * 32 + 18. The case with empty salt and info comes straight after the one
    // with the longest, where leftovers would change its result.
    const Case cases[] = {
        {repeat(0x0b, 22), counting(0x00, 13), counting(0xf0, 10), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {counting(0x00, 80), counting(0x60, 80), counting(0xb0, 80), 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3"
         "275600c2f09b83"
         "67793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {repeat(0x0b, 22),
         {},
         {},
         42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    // Running the cases twice on one thread catches a salt or info left over from the call before.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(hex(hkdfSha256(c.ikm, c.salt, c.info, c.length).value()), c.okm);
    // HKDF numbers its blocks with one byte starting at 1, so the limit is 255 blocks of 32 bytes:
    // 8160 bytes pass and 8161 are refused.
    EXPECT_FALSE(hkdfSha256(repeat(1, 32), {}, {}, 255 * 32 + 1)) << "longer than HKDF can give";
    EXPECT_TRUE(hkdfSha256(repeat(1, 32), {}, {}, 255 * 32));
}

TEST(Hmac, Rfc4231Vectors) {
    // Longer than the 64-byte SHA-256 block, so HMAC hashes this key down before using it.
    const Bytes bigKey = repeat(0xaa, 131);
    struct Case {
        Bytes key, data;
        const char* mac;
    };
    // The truncation case lists 16 bytes of the MAC and the others all 32, so the checks compare
    // as many hex digits as the case gives.
    const Case cases[] = {
        {repeat(0x0b, 20), toBytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {toBytes("Jefe"), toBytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {repeat(0xaa, 20), repeat(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {counting(0x01, 25), repeat(0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {repeat(0x0c, 20), toBytes("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
        {bigKey, toBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {bigKey,
         toBytes("This is a test using a larger than block-size key and a larger than block-size data. The "
                 "key needs "
                 "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        const std::string mac = c.mac;
        EXPECT_EQ(hex(hmacSha256(c.key, c.data).value()).substr(0, mac.size()), mac);
        // The same bytes split into pieces give the same MAC.
        const ByteView data = c.data;
        // Taking the first 3 bytes needs at least 3 bytes of data, so a shorter case could not be
        // added here as it stands; the shortest now is 8. The empty piece in the middle must add
        // nothing to the MAC.
        EXPECT_EQ(hex(hmacSha256(c.key, {data.first(3), ByteView{}, data.subspan(3)}).value())
                      .substr(0, mac.size()),
                  mac);
        // A context keyed once gives the same codes, again and again (it continues from its keyed
        // states; it is not consumed by a code).
        const auto keyed = KeyedHmac::make(c.key);
        ASSERT_TRUE(keyed);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(
                hex(keyed->code({data.first(3), ByteView{}, data.subspan(3)}).value()).substr(0, mac.size()),
                mac);
        // A context can tell whether it belongs to a given key, which lets a holder notice that
        // its key has changed.
        EXPECT_TRUE(keyed->isFor(c.key));
        EXPECT_FALSE(keyed->isFor(toBytes("another key")));
    }
    // Keys of every length around the block size, and an empty key, agree with keying afresh.
    for (std::size_t length : {0, 1, 32, 63, 64, 65, 200}) {
        // Keys up to 64 bytes are padded and from 65 on hashed first, so 63, 64 and 65 stand on
        // both sides of that change. The 300 bytes of data span several blocks.
        const Bytes key = counting(0x40, length), data = repeat(0x77, 300);
        EXPECT_EQ(KeyedHmac::make(key)->code({data}).value(), hmacSha256(key, data).value()) << length;
    }
}

TEST(Hmac, EmptyKeyIsTheZeroKeyNotTheLastOne) {
    // OpenSSL takes a missing key as "reuse the previous one"; an empty key must not do that.
    const auto before = hmacSha256(toBytes("key"), toBytes("data")).value();
    // Has to run after the call with a real key on the same thread; without an earlier key there
    // would be nothing to reuse and the mistake would stay hidden.
    const auto empty = hmacSha256({}, toBytes("data")).value();
    EXPECT_NE(empty, before);
    EXPECT_EQ(empty, hmacSha256(Bytes(32, 0), toBytes("data")).value()) << "HMAC pads short keys with zeros";
}

TEST(Random, FillsAndDiffers) {
    Bytes a(32), b(32);
    randomBytes(a);
    randomBytes(b);
    // Both buffers start as zeros, so they would be equal if nothing were written. Two random
    // 32-byte values match with a chance of 1 in 2^256.
    EXPECT_NE(a, b);
    EXPECT_NE(randomU64(), randomU64());
    EXPECT_TRUE(constantTimeEqual(a, a));
    EXPECT_FALSE(constantTimeEqual(a, b));
    // The shorter view is a prefix of the other, so the lengths have to be compared as well as the
    // bytes.
    EXPECT_FALSE(constantTimeEqual(a, ByteView(a).first(31)));
    // Two empty inputs count as equal, so a caller that needs a value present must check for that
    // itself.
    EXPECT_TRUE(constantTimeEqual({}, {}));
}
