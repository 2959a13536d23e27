/*
 * Exercises the link layer's crypto from both ends: the key agreed from an X25519 exchange, the
 * short codes put on frames, and the window that refuses repeated counters. The tests built on
 * Pair play the two sides of one link, so a code made by one secret can be checked by the other.
 * The derivation test instead sends its raw inputs to a Python script and compares the text that
 * comes back. The ReplayWindow tests use no keys and depend only on the order in which counters
 * are offered.
 */
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace voveravu;

namespace {

const char* const python = "/usr/bin/python3";

// IDs differ in their first byte alone, so that byte decides which is lower: id(0x10) sorts before
// id(0x20).
Bytes id(std::uint8_t first) {
    Bytes out(32, 0x55);
    out[0] = first;
    return out;
}

// Members are initialised in declaration order, so the exchanges and IDs must stay above the
// secrets built from them. Each secret takes its own private half, the peer's public half, then
// its own ID before the peer's.
struct Pair {
    LinkExchange a = LinkExchange::generate(), b = LinkExchange::generate();
    Bytes idA = id(0x10), idB = id(0x20); // A < B
    LinkSecret sa = LinkSecret::fromExchange(a, b.publicKey(), idA, idB).value();
    LinkSecret sb = LinkSecret::fromExchange(b, a.publicKey(), idB, idA).value();
};

} // namespace

TEST(LinkSecret, BothSidesDeriveOneKeyWithOppositeDirections) {
    const Pair p;
    // The two sides pass the IDs in opposite order, so the derivation itself has to put them into
    // one common order for the keys to match.
    EXPECT_EQ(p.sa.key, p.sb.key);
    EXPECT_FALSE(p.sa.outbound) << "the lower ID";
    EXPECT_TRUE(p.sb.outbound) << "the higher ID";

    // Another exchange gives another key; equal IDs make both sides outbound.
    const Pair q;
    EXPECT_NE(p.sa.key, q.sa.key);
    const auto same = LinkSecret::fromExchange(p.a, p.b.publicKey(), p.idA, p.idA);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->outbound);

    // A proper prefix counts as lower; bytes compare unsigned.
    EXPECT_FALSE(LinkSecret::fromExchange(p.a, p.b.publicKey(), Bytes{1, 2}, Bytes{1, 2, 0})->outbound);
    // Own 0x80 is 128 against 127, so this side is the higher one; read as signed char it would be
    // -128 and come out lower.
    EXPECT_TRUE(LinkSecret::fromExchange(p.a, p.b.publicKey(), Bytes{0x80}, Bytes{0x7F})->outbound);
}

TEST(LinkSecret, UnusableExchangeKeysFormNoLink) {
    const Pair p;
    const Key32& good = p.b.publicKey();
    EXPECT_FALSE(LinkSecret::fromExchange(p.a, ByteView(good).first(31), p.idA, p.idB)) << "31 bytes";
    // The first 32 bytes are a usable key, so the extra byte is the sole reason for the refusal.
    Bytes longer(good.begin(), good.end());
    longer.push_back(0);
    EXPECT_FALSE(LinkSecret::fromExchange(p.a, longer, p.idA, p.idB)) << "33 bytes";
    EXPECT_FALSE(LinkSecret::fromExchange(p.a, Bytes(32, 0), p.idA, p.idB)) << "small order: all-zero secret";
    // The u-coordinate 1, little-endian, so the 1 goes in the first byte.
    Bytes one(32, 0);
    one[0] = 1;
    EXPECT_FALSE(LinkSecret::fromExchange(p.a, one, p.idA, p.idB)) << "small order: all-zero secret";
}

TEST(LinkSecret, CodesVerifyOnlyOnTheOtherSide) {
    const Pair p;
    // The escape \x05 ends at the l because that is not a hex digit; text starting with a to f
    // there would be swallowed into the escape.
    const Bytes frame = toBytes("\xA7\x05link-frame-with-payload");
    const auto fromA = p.sa.code(frame).value();
    const auto fromB = p.sb.code(frame).value();
    EXPECT_EQ(fromA.size(), LinkSecret::codeSize);
    // Key and frame are the same on both sides, which leaves the direction to separate the codes.
    EXPECT_NE(fromA, fromB) << "the direction byte differs";

    EXPECT_TRUE(p.sb.verify(fromA, frame));
    EXPECT_TRUE(p.sa.verify(fromB, frame));
    // Verifying uses the peer's direction byte: sa makes codes with 0 but checks them with 1, so
    // its own code does not pass.
    EXPECT_FALSE(p.sa.verify(fromA, frame)) << "a frame reflected back to its sender";
    EXPECT_FALSE(p.sb.verify(fromB, frame)) << "a frame reflected back to its sender";

    for (std::size_t i = 0; i < frame.size(); ++i) {
        Bytes changed = frame;
        changed[i] ^= 0x01;
        EXPECT_FALSE(p.sb.verify(fromA, changed)) << "data byte " << i;
    }
    // Changing every position in turn would expose a comparison that stops before the last code
    // byte.
    for (std::size_t i = 0; i < fromA.size(); ++i) {
        auto changed = fromA;
        changed[i] ^= 0x80;
        EXPECT_FALSE(p.sb.verify(changed, frame)) << "code byte " << i;
    }
    // Eleven correct bytes are still refused, so a matching prefix is not enough.
    EXPECT_FALSE(p.sb.verify(ByteView(fromA).first(11), frame)) << "11-byte code";
    Bytes thirteen(fromA.begin(), fromA.end());
    thirteen.push_back(0);
    EXPECT_FALSE(p.sb.verify(thirteen, frame)) << "13-byte code";
    // The new pair's sb expects the same direction as p.sb, so the key alone makes this fail.
    EXPECT_FALSE(Pair().sb.verify(fromA, frame)) << "another link's key";

    // The direction byte is still hashed, so the input to the code is one byte long here.
    EXPECT_TRUE(p.sb.verify(p.sa.code({}).value(), {})) << "an empty frame still codes";
}

TEST(LinkSecret, AKeyedContextGivesTheCodesOfKeyingAfresh) {
    const Pair p;
    ASSERT_FALSE(p.sa.keyedContext().expired()) << "a derived secret keys its context once";
    // The same key and direction without a context: every code is keyed afresh.
    LinkSecret afresh;
    // Assigning the fields directly leaves the secret without a context, unlike the ones from
    // fromExchange.
    afresh.key = p.sa.key;
    afresh.outbound = p.sa.outbound;
    ASSERT_TRUE(afresh.keyedContext().expired());
    for (std::size_t size : {0, 1, 55, 56, 64, 300, 1400}) {
        // The fill byte is the size cut to 8 bits, so 300 gives 44. With the direction byte in
        // front, a 55-byte frame hashes as 56 bytes, the first length whose SHA-256 padding spills
        // into another 64-byte block.
        const Bytes frame(size, static_cast<std::uint8_t>(size));
        EXPECT_EQ(p.sa.code(frame).value(), afresh.code(frame).value()) << size;
        EXPECT_TRUE(p.sb.verify(afresh.code(frame).value(), frame)) << size;
    }
    EXPECT_EQ(p.sa, afresh) << "equal secrets whether keyed or not";

    // A key changed in place no longer uses the context made for the old one.
    LinkSecret changed = p.sa;
    // The copy brought along the context keyed with the old bytes, so code() has to notice that
    // the key no longer matches it.
    changed.key[0] ^= 1;
    LinkSecret changedAfresh = afresh;
    changedAfresh.key[0] ^= 1;
    const Bytes frame(100, 3);
    EXPECT_EQ(changed.code(frame).value(), changedAfresh.code(frame).value());
    // If the old context were still used, these two codes would be equal.
    EXPECT_NE(changed.code(frame).value(), p.sa.code(frame).value());

    // Copies share one context, which goes with the last of them.
    std::weak_ptr<const KeyedHmac> context;
    {
        const LinkSecret made = LinkSecret::keyed(p.sa.key, true);
        const LinkSecret copy = made;
        context = made.keyedContext();
        // The pointers from lock() are temporaries that end with this statement, so they do not
        // keep the context alive past the block.
        EXPECT_EQ(copy.keyedContext().lock(), context.lock());
    }
    EXPECT_TRUE(context.expired());
}

TEST(LinkSecret, AgreesWithAnIndependentDerivation) {
    // python3 redoes X25519 (python3-nacl), HKDF-SHA256 and the codes (hmac) from the raw inputs, so
    // the layout of the key-derivation input and the direction bytes are checked by other code.
    const auto raw = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a").value();
    // One side has a fixed private key while the other is new on every run, so the script has to
    // compute the result rather than match a stored one.
    const LinkExchange mine{ExchangeKey::fromRaw(raw).value()};
    const LinkExchange theirs = LinkExchange::generate();
    const Bytes frame = toBytes("frame bytes");
    std::string input, expected;
    // Both orders are covered: 0x01 is below the peer's 0x80 and 0xF0 is above it.
    for (bool lower : {true, false}) {
        const Bytes myID = id(lower ? 0x01 : 0xF0), theirID = id(0x80);
        const auto secret = LinkSecret::fromExchange(mine, theirs.publicKey(), myID, theirID).value();
        // One line per case with five hex fields. The script splits on whitespace, so an empty
        // field would vanish and break its unpacking into five names.
        input += hex(raw) + " " + hex(theirs.publicKey()) + " " + hex(myID) + " " + hex(theirID) + " " +
                 hex(frame) + "\n";
        // Must match the script's print exactly: key, one space, code, newline.
        expected += hex(secret.key) + " " + hex(secret.code(frame).value()) + "\n";
    }
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no " << python;
    // Trying the import alone first lets a missing library skip the test, while an error in the
    // real script below fails it.
    if (!rovantest::runWithInput(std::string(python) + " -c 'import nacl.bindings'", ""))
        GTEST_SKIP() << "python3-nacl is not installed (apt-get install python3-nacl)";
    // The script sits in single quotes for the shell, so it may contain double quotes only. Its
    // info puts the lower side's ID and public key first whichever side runs it, and one HKDF
    // expand round, counter byte 1, already gives the 32-byte key.
    auto out = rovantest::runWithInput(
        std::string(python) + " -c 'import sys,hmac,hashlib\n"
                              "from nacl.bindings import crypto_scalarmult, crypto_scalarmult_base\n"
                              "H=lambda k,m: hmac.new(k,m,hashlib.sha256).digest()\n"
                              "for l in sys.stdin:\n"
                              "  mine,their,me,them,frame=(bytes.fromhex(x) for x in l.split())\n"
                              "  pub=crypto_scalarmult_base(mine); ikm=crypto_scalarmult(mine,their)\n"
                              "  lower=me<them\n"
                              "  info=me+them+pub+their if lower else them+me+their+pub\n"
                              "  prk=H(b\"VoverAvuLink\",ikm); key=H(prk,info+bytes([1]))\n"
                              "  code=H(key,bytes([0 if lower else 1])+frame)[:12]\n"
                              "  print(key.hex(), code.hex())'",
        input);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
}

TEST(ReplayWindow, AcceptsEachCounterOnceWithin64) {
    struct Step {
        std::uint32_t counter;
        bool accepted;
        const char* why;
    };
    // The steps share one window, so their order matters. It reaches from the highest counter to
    // 63 below it: with 75 highest, 12 is still accepted and 11 is not; with 200 highest, the
    // lowest is 137.
    const Step steps[] = {
        {10, true, "first"},
        {10, false, "repeat"},
        {9, true, "below, new"},
        {9, false, "repeat"},
        {11, true, "next"},
        {75, true, "shift of 64 clears the set"},
        {11, false, "64 behind"},
        {12, true, "63 behind"},
        {12, false, "repeat"},
        {75, false, "highest"},
        {74, true, "just below highest"},
        {200, true, "far ahead"},
        {136, false, "64 behind"},
        {137, true, "63 behind"},
    };
    ReplayWindow w;
    EXPECT_FALSE(w.started);
    for (const auto& s : steps) {
        const ReplayWindow before = w;
        EXPECT_EQ(w.accept(s.counter), s.accepted) << s.counter << ": " << s.why;
        if (!s.accepted) {
            EXPECT_EQ(w, before) << "a refusal changes nothing";
        }
    }
    // The last accepted counter was 137, which fills a gap and must not pull the highest value
    // back.
    EXPECT_EQ(w.highest, 200u);
}

TEST(ReplayWindow, CountersDoNotWrap) {
    ReplayWindow w;
    // Zero has to work as a first counter and then count as a repeat, so an unused window must
    // differ from one that has seen 0.
    EXPECT_TRUE(w.accept(0)) << "0 as the first counter";
    EXPECT_FALSE(w.accept(0));
    EXPECT_TRUE(w.accept(1));

    ReplayWindow top;
    EXPECT_TRUE(top.accept(0xFFFFFFF0u));
    EXPECT_TRUE(top.accept(0xFFFFFFFFu));
    // Arithmetic modulo 2^32 would take 0 for one ahead of 0xFFFFFFFF; here it is far behind and
    // refused.
    EXPECT_FALSE(top.accept(0)) << "a restarted counter is too old";
    EXPECT_FALSE(top.accept(0xFFFFFFFFu));
    EXPECT_TRUE(top.accept(0xFFFFFFFEu));
    // Only 15 behind the highest, so it is refused as a repeat and not for its age.
    EXPECT_FALSE(top.accept(0xFFFFFFF0u));

    ReplayWindow gap;
    EXPECT_TRUE(gap.accept(5));
    EXPECT_TRUE(gap.accept(5 + 63)); // 5 stays in the window, 63 behind
    EXPECT_FALSE(gap.accept(5));
    // Now 62 behind and not seen before, so the shift by 63 must not have marked its place.
    EXPECT_TRUE(gap.accept(6));
}
