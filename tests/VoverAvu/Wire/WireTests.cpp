/*
 * Pins the byte layout of signed packets, link frames, cookies and the messages inside them, and
 * what their readers refuse. Fixed keys, times and salts make packets reproducible, so they can be
 * compared with golden bytes from a Python script. Other tests go from sealing to parsing to
 * checking: peek and frame only take a packet apart, while verify, open and isGenuine decide
 * whether its signature or code holds. The message tests then cover size limits, damaged input and
 * values that writers cut or leave out.
 */
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace voveravu;

namespace {

// The seed is the bytes 0 to 31, so the key pair is the same on each run and the signatures can
// match the golden ones.
Identity wireIdentity() {
    Bytes seed(32);
    for (int i = 0; i < 32; ++i)
        seed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return Identity(*SigningKey::fromSeed(seed), 0);
}

// The text must parse, as the result is taken without a check; use it for literals only.
Endpoint ep(std::string_view text) {
    return *Endpoint::fromText(text);
}

// The static local runs the script once, on the first call, and later calls share the result. The
// map is empty when the script cannot run, which the caller has to check.
const std::map<std::string, std::string>& goldens() {
    static const auto cached = rovantest::pythonVectors("tests/VoverAvu/Wire/golden_wire.py");
    return cached;
}

// Sets the key directly instead of running an exchange, whose generated keys would give a
// different code each time. The direction is set too because it enters into the code.
LinkSecret secretWithKey(std::uint8_t fill, bool outbound) {
    LinkSecret s;
    s.key.fill(fill);
    s.outbound = outbound;
    return s;
}

} // namespace

TEST(Wire, GoldenPacketsMatchAnIndependentBuild) {
    const auto g = goldens();
    // Skipping here keeps the g.at calls below from throwing on an empty map.
    if (g.empty()) GTEST_SKIP() << "python3 with PyNaCl (python3-nacl) is needed for the golden packets";
    const Identity id = wireIdentity();

    // The time is passed in rather than read from a clock, otherwise the signed bytes would change
    // with every run.
    EXPECT_EQ(hex(*Wire::seal(Wire::SignedKind::item, {}, id, 1'700'000'000'123ULL)), g.at("signed_empty"));
    GossipItem item{9, GossipItem::Scope::durable | GossipItem::Scope::everywhere, 3, std::nullopt,
                    toBytes("hello body")};
    EXPECT_EQ(hex(*Wire::seal(Wire::SignedKind::item, item.encoded(), id, 1'700'000'000'456ULL)),
              g.at("signed_item"));
    GossipItem to{9, GossipItem::Scope::durable, 3, Bytes(32, 0xAB), toBytes("x")};
    EXPECT_EQ(hex(to.encoded()), g.at("item_to"));

    const auto link =
        Wire::seal(Wire::LinkKind::gossip, view("payload"), 0xDEADBEEF, 7, secretWithKey(0x11, true));
    ASSERT_TRUE(link);
    // The last 12 bytes are the code and everything before them is what the code covers. Comparing
    // the two apart shows whether a mismatch lies in the layout or in the keyed code.
    EXPECT_EQ(hex(ByteView(*link).first(link->size() - 12)), g.at("link_covered"));
    EXPECT_EQ(hex(ByteView(*link).last(12)), g.at("link_code_dir1"));

    Bytes cookie(16);
    for (int i = 0; i < 16; ++i)
        cookie[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(hex(Wire::cookie(cookie, 0x0102030405060708ULL)), g.at("cookie"));

    // Sets the optional parts as well, with one IPv4 and one IPv6 address, so the golden bytes pin
    // where each part goes. The position 1.5 is exact in binary and can be compared for equality
    // after reading back.
    Handshake hs;
    hs.card = NodeCard{NodeRole::relay, "main", "Rovan", 12345, toBytes("card")};
    hs.exchange = Bytes(32, 7);
    hs.linkSalt = 0x01020304;
    hs.channel = 5;
    hs.position = 1.5f;
    hs.relays = true;
    hs.addresses = {ep("1.2.3.4:6881"), ep("[2001:db8::1]:46881")};
    hs.echo = 99;
    hs.seen = ep("127.0.0.1:9");
    hs.cookie = Bytes(16, 0xCC);
    hs.archives = true;
    EXPECT_EQ(hex(hs.encoded()), g.at("handshake_full"));
    auto back = Handshake::fromBytes(*fromHex(g.at("handshake_full")));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, hs);
    // Only the exchange key is set; with the other fields at their defaults the handshake is 64
    // bytes long.
    Handshake minimal;
    minimal.exchange = Bytes(32, 0);
    EXPECT_EQ(hex(minimal.encoded()), g.at("handshake_min"));
    EXPECT_EQ(minimal.encoded().size(), 64u);

    PeerEntry e{Bytes(32, 0x42), NodeRole::relay, true, 4, -2.25f, {ep("10.0.0.7:80"), ep("[fd00::1]:443")}};
    EXPECT_EQ(hex(PeerEntry::encode({e}, 1200).data), g.at("peer_list"));

    Bytes linkID;
    // The id is a number, so it is written out big-endian to compare it with the golden hex.
    appendBE(linkID, Handshake::linkID(0x0A0B0C0D, Bytes(32, 1), Bytes(32, 2)));
    EXPECT_EQ(hex(linkID), g.at("link_id"));
}

TEST(Wire, SignedPacketBoundsAndTampering) {
    const Identity id = wireIdentity();
    // With no payload a signed packet is 108 bytes: 4 for the magic, version and kind, 32 for the
    // sender, 8 for the time and 64 for the signature. One byte less cannot be parsed.
    const Bytes empty = *Wire::seal(Wire::SignedKind::hello, {}, id, 5);
    EXPECT_EQ(empty.size(), 108u);
    auto parsed = Wire::peek(empty);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->payload.empty());
    EXPECT_EQ(parsed->raw, empty);
    EXPECT_TRUE(Wire::verify(*parsed));
    EXPECT_FALSE(Wire::peek(ByteView(empty).first(107)));

    // The limit of 65536 counts the whole packet, so the largest payload is 65536 - 108 = 65428
    // bytes. A single byte more is refused by peek, before any signature check.
    const Bytes big = *Wire::seal(Wire::SignedKind::item, Bytes(65536 - 108, 1), id, 5);
    EXPECT_EQ(big.size(), 65536u);
    EXPECT_TRUE(Wire::open(big));
    Bytes tooBig = big;
    tooBig.push_back(0);
    EXPECT_FALSE(Wire::peek(tooBig));

    // Offset 2 is the version, where the values on both sides of 2 are refused. Offset 3 is the
    // kind, where 0 and 4 lie outside the range.
    for (auto [offset, value] : {std::pair{2, 1}, {2, 3}, {3, 0}, {3, 4}}) {
        Bytes bad = empty;
        bad[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
        EXPECT_FALSE(Wire::peek(bad)) << offset << "=" << value;
    }

    // Every single-byte change of a signed packet fails verification.
    const Bytes packet = *Wire::seal(Wire::SignedKind::hello, view("some payload"), id, 77);
    // Starts at 4 because peek itself judges the first four bytes. A change after them still
    // parses, so only verify can notice it.
    for (std::size_t i = 4; i < packet.size(); ++i) {
        Bytes bad = packet;
        bad[i] ^= 0x01;
        auto p = Wire::peek(bad);
        ASSERT_TRUE(p) << i;
        EXPECT_FALSE(Wire::verify(*p)) << i;
    }
    // The loop left out the kind byte, so it is checked here: a hello relabelled as kind 2 must
    // not open, because the signature covers the kind.
    Bytes kindSwap = packet;
    kindSwap[3] = 2;
    EXPECT_FALSE(Wire::open(kindSwap));
    // A parsed packet can be altered by its holder; verify must answer false for a 31-byte sender
    // key.
    auto p = *Wire::peek(packet);
    p.sender.pop_back();
    EXPECT_FALSE(Wire::verify(p));
}

TEST(Wire, LinkFramesAndCodes) {
    auto a = LinkExchange::generate(), b = LinkExchange::generate();
    const Bytes idA(32, 1), idB(32, 2);
    // Each side passes its own exchange and id first and the other's second. The two secrets then
    // match but differ in direction, so what sa seals only sb accepts.
    auto sa = *LinkSecret::fromExchange(a, b.publicKey(), idA, idB);
    auto sb = *LinkSecret::fromExchange(b, a.publicKey(), idB, idA);
    // An empty payload gives the smallest frame: 11 header bytes and 12 code bytes, 23 in all.
    // That is why 22 bytes are refused below.
    const Bytes f = *Wire::seal(Wire::LinkKind::presence, {}, 9, 1, sa);
    EXPECT_EQ(f.size(), 23u);
    auto parsed = Wire::frame(f);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->covered, Bytes(f.begin(), f.end() - 12));
    EXPECT_EQ(parsed->link, 9u);
    EXPECT_EQ(parsed->counter, 1u);
    EXPECT_TRUE(parsed->isGenuine(sb));
    EXPECT_FALSE(parsed->isGenuine(sa)); // a frame sent back to its sender
    // A different key exchange under the same two ids does not produce a matching secret, so
    // knowing the ids is not enough.
    auto other = *LinkSecret::fromExchange(LinkExchange::generate(), a.publicKey(), idB, idA);
    EXPECT_FALSE(parsed->isGenuine(other));
    EXPECT_FALSE(Wire::frame(ByteView(f).first(22)));
    // Kinds 0 and 26 lie just outside the accepted range, so the frame is refused before its code
    // matters.
    for (int kind : {0, 26}) {
        Bytes bad = f;
        bad[2] = static_cast<std::uint8_t>(kind);
        EXPECT_FALSE(Wire::frame(bad));
    }
    const Bytes g = *Wire::seal(Wire::LinkKind::gossip, view("abc"), 5, 6, sa);
    // Starts at 3, after the magic and the kind: flipping the top bit of the kind would put it out
    // of range and the frame would not parse. Later changes do parse and must fail on the code,
    // both for the copying reader and the in-place one.
    for (std::size_t i = 3; i < g.size(); ++i) {
        Bytes bad = g;
        bad[i] ^= 0x80;
        auto fr = Wire::frame(bad);
        ASSERT_TRUE(fr);
        EXPECT_FALSE(fr->isGenuine(sb)) << i;
        auto inPlace = Wire::frameView(bad);
        ASSERT_TRUE(inPlace);
        EXPECT_FALSE(inPlace->isGenuine(sb)) << i;
    }
    // Read in place, the frame's parts are views into the datagram itself.
    auto inPlace = Wire::frameView(g);
    ASSERT_TRUE(inPlace);
    EXPECT_TRUE(inPlace->isGenuine(sb));
    EXPECT_EQ(inPlace->payload.data(), g.data() + Wire::linkHeader);
    EXPECT_TRUE(std::ranges::equal(inPlace->payload, view("abc")));
    EXPECT_EQ(inPlace->code.data(), g.data() + g.size() - Wire::codeSize);
    EXPECT_FALSE(Wire::frameView(ByteView(f).first(22)));
    // A payload given in two pieces seals to the same frame as the pieces joined.
    for (const auto& [head, tail] :
         {std::pair{Bytes(32, 4), view("packet")}, {Bytes{}, view("abc")}, {Bytes(3, 1), ByteView{}}}) {
        Bytes joined = head;
        joined.insert(joined.end(), tail.begin(), tail.end());
        EXPECT_EQ(*Wire::seal(Wire::LinkKind::relayed, head, tail, 5, 7, sa),
                  *Wire::seal(Wire::LinkKind::relayed, joined, 5, 7, sa));
    }
    // Sealed over a buffer that held a longer frame, then a shorter one, then a longer one again:
    // each time exactly the frame, nothing of the one before.
    Bytes reused(2000, 0xEE);
    // The frames are 323, 23, 1223 and 63 bytes long, each 23 more than its payload. The fill byte
    // is the size modulo 256, so 300 gives 44.
    for (std::size_t size : {300, 0, 1200, 40}) {
        const Bytes payload(size, static_cast<std::uint8_t>(size));
        ASSERT_TRUE(Wire::sealInto(reused, Wire::LinkKind::relay, payload, {}, 5, 8, sa));
        EXPECT_EQ(reused, *Wire::seal(Wire::LinkKind::relay, payload, 5, 8, sa)) << size;
    }
    EXPECT_FALSE(Wire::isLedger(Wire::LinkKind::relayDenied));
    EXPECT_TRUE(Wire::isLedger(Wire::LinkKind::ledgerOffer));
    EXPECT_TRUE(Wire::isLedger(Wire::LinkKind::ledgerBusy));
}

TEST(Wire, CookiesAndClassification) {
    const Bytes c = Wire::cookie(Bytes(16, 3), 42);
    // A cookie packet is 3 header bytes, 16 cookie bytes and 8 echo bytes. The length must be
    // exactly 27, so 26 and 28 are both refused, unlike messages that tolerate trailing bytes.
    EXPECT_EQ(c.size(), 27u);
    auto read = Wire::readCookie(c);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cookie, Bytes(16, 3));
    EXPECT_EQ(read->echo, 42u);
    EXPECT_FALSE(Wire::readCookie(ByteView(c).first(26)));
    Bytes longer = c;
    longer.push_back(0);
    EXPECT_FALSE(Wire::readCookie(longer));
    Bytes v1 = c;
    v1[2] = 1;
    EXPECT_FALSE(Wire::readCookie(v1));
    // The writer does not refuse an 8-byte cookie, but the resulting packet is too short for the
    // reader.
    EXPECT_FALSE(Wire::readCookie(Wire::cookie(Bytes(8, 1), 1)));

    // Classification needs the two magic bytes and a third one after them. That third byte is not
    // judged here: 0x00 still counts as signed, and the full parser checks the version.
    const std::uint8_t two[] = {0xD7, 0x4B}, three[] = {0xD7, 0x4B, 0x00};
    EXPECT_FALSE(Wire::isSigned(two));
    EXPECT_TRUE(Wire::isSigned(three));
    const std::uint8_t link[] = {0xD7, 0x4C, 0x01}, cookie[] = {0xD7, 0x43, 0x02};
    EXPECT_TRUE(Wire::isLink(link));
    EXPECT_TRUE(Wire::isCookie(cookie));
    EXPECT_FALSE(Wire::isLink(cookie));
}

TEST(Messages, PeerEntries) {
    PeerEntry five{
        Bytes(32, 1), NodeRole::peer,
        false,        1,
        0.5f,         {ep("1.1.1.1:1"), ep("1.1.1.2:1"), ep("1.1.1.3:1"), ep("1.1.1.4:1"), ep("1.1.1.5:1")}};
    // The writer keeps the first three endpoints of an entry and drops the rest, without refusing
    // the entry.
    auto list = PeerEntry::decode(PeerEntry::encode({five}, 1200).data);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].endpoints.size(), 3u);

    // Hand-made entries: port 0 is skipped, family 5 spoils the entry and the rest of the list.
    auto entryBytes = [](std::uint8_t flags, Bytes endpoints, std::uint8_t count) {
        Bytes b(32, 9);
        b.push_back(flags);
        b.push_back(1);
        appendBE<std::uint32_t>(b, 0x3F800000);
        b.push_back(count);
        b.insert(b.end(), endpoints.begin(), endpoints.end());
        return b;
    };
    const Bytes port0 = *fromHex("040a000001"
                                 "0000"),
                good = *fromHex("040a000002"
                                "0050"),
                fam5 = *fromHex("050a000001"
                                "0050");
    Bytes two = {2};
    // Flags 0x82 hold the role in the low bits (2, relay) and the relaying mark in the top bit.
    // Losing its only endpoint does not cost the entry its place in the list.
    auto e1 = entryBytes(0x82, port0, 1);
    two.insert(two.end(), e1.begin(), e1.end());
    auto e2 = entryBytes(0x00, good, 1);
    two.insert(two.end(), e2.begin(), e2.end());
    auto decoded = PeerEntry::decode(two);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_TRUE(decoded[0].endpoints.empty());
    EXPECT_EQ(decoded[0].role, NodeRole::relay);
    EXPECT_TRUE(decoded[0].relays);

    // The list announces two entries, but only the good one before the unknown family comes back.
    // The reader cannot tell how long an address of an unknown family is, so it has no place to
    // resume.
    Bytes bad = {2};
    bad.insert(bad.end(), e2.begin(), e2.end());
    auto e3 = entryBytes(0x00, fam5, 1);
    bad.insert(bad.end(), e3.begin(), e3.end());
    EXPECT_EQ(PeerEntry::decode(bad).size(), 1u);

    // The low bits of 0x83 give role 3, which does not exist, so the entry is refused.
    Bytes role3 = entryBytes(0x83, {}, 0);
    ByteReader r(role3);
    EXPECT_FALSE(PeerEntry::fromReader(r));

    // The position starts at 32 + 1 + 1 = 34. The three patterns are a NaN, plus infinity and
    // minus infinity, none of which may reach code that works with positions.
    for (std::uint32_t bits : {0x7FC00000u, 0x7F800000u, 0xFF800000u}) {
        Bytes nan = entryBytes(0, {}, 0);
        nan[34] = static_cast<std::uint8_t>(bits >> 24);
        nan[35] = static_cast<std::uint8_t>(bits >> 16);
        nan[36] = 0;
        nan[37] = 0;
        ByteReader rn(nan);
        EXPECT_FALSE(PeerEntry::fromReader(rn));
    }
    for (float f : {-0.0f, std::numeric_limits<float>::max()}) {
        PeerEntry pe{Bytes(32, 1), NodeRole::observer, false, 0, f, {}};
        auto out = PeerEntry::decode(PeerEntry::encode({pe}, 1200).data);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].position, f);
    }

    // 300 entries: 255 written; a limit stops at the first entry that overflows it.
    std::vector<PeerEntry> many(300, PeerEntry{Bytes(32, 1), NodeRole::peer, false, 0, 0, {}});
    auto all = PeerEntry::encode(many, 100000);
    EXPECT_EQ(all.count, 255);
    EXPECT_EQ(all.data[0], 255);
    std::vector<PeerEntry> sized = {
        many[0], many[0],
        PeerEntry{Bytes(32, 1), NodeRole::peer, false, 0, 0, {ep("1.2.3.4:5"), ep("1.2.3.4:6")}}, many[0]};
    // The limit has room for the count and three entries of 39 bytes, 118 in all. The third
    // carries two IPv4 endpoints of 7 bytes each and needs 53, so writing stops at two; the fourth
    // would fit but is not tried.
    auto cut = PeerEntry::encode(sized, 1 + 39 * 2 + 39);
    EXPECT_EQ(cut.count, 2);
    // Even a limit of 0 yields the count byte, so the result is still a readable empty list.
    EXPECT_EQ(PeerEntry::encode(many, 0).data, Bytes{0});

    // A key of the wrong size is left out rather than shifting the list.
    std::vector<PeerEntry> withBadKey = {PeerEntry{Bytes(31, 1), NodeRole::peer, false, 0, 0, {}}, many[0]};
    auto skipped = PeerEntry::encode(withBadKey, 1200);
    EXPECT_EQ(skipped.count, 1);
    EXPECT_EQ(PeerEntry::decode(skipped.data).size(), 1u);
}

TEST(Messages, GossipItems) {
    GossipItem plain{1, 0, 2, std::nullopt, {}};
    EXPECT_EQ(plain.encoded(), (Bytes{1, 0, 2}));
    EXPECT_FALSE(GossipItem::fromBytes(Bytes{1, 0}));
    // Flags 0x06 announce a recipient, so 32 more bytes must follow the three header bytes: 31 are
    // refused, and exactly 32 leave an empty body.
    Bytes header = {1, 0x06, 2};
    Bytes short31 = header;
    short31.resize(3 + 31);
    EXPECT_FALSE(GossipItem::fromBytes(short31));
    Bytes full32 = header;
    full32.resize(3 + 32, 0x55);
    auto item = GossipItem::fromBytes(full32);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->to, Bytes(32, 0x55));
    EXPECT_TRUE(item->body.empty());
    EXPECT_EQ(item->scope, GossipItem::Scope::durable);

    // A recipient of the wrong size is written as 32 zero bytes, which keeps the body at its usual
    // offset. The writer does not fail, so callers must ask hasValidRecipient first.
    GossipItem shortTo{1, 0, 2, Bytes(20, 9), {}};
    EXPECT_FALSE(shortTo.hasValidRecipient());
    const Bytes encodedTo = shortTo.encoded();
    EXPECT_EQ(Bytes(encodedTo.begin() + 3, encodedTo.end()), Bytes(32, 0));

    const Identity id = wireIdentity();
    // The hello has a valid signature and a readable item inside; open still refuses it because
    // the packet kind must be item.
    const Bytes hello = *Wire::seal(Wire::SignedKind::hello, plain.encoded(), id, 1);
    EXPECT_FALSE(GossipItem::open(hello));
    Bytes packet = *Wire::seal(Wire::SignedKind::item, plain.encoded(), id, 1);
    packet.back() ^= 1;
    // peek only reads the item and does not notice the changed byte. Whoever acts on an item needs
    // open, which also verifies it.
    EXPECT_TRUE(GossipItem::peek(packet));
    EXPECT_FALSE(GossipItem::open(packet));
}

TEST(Messages, Handshakes) {
    Handshake hs;
    hs.exchange = Bytes(32, 1);
    // Six addresses are given and four are sent: the writer cuts the list.
    hs.addresses = {ep("1.1.1.1:1"), ep("1.1.1.2:1"), ep("1.1.1.3:1"),
                    ep("1.1.1.4:1"), ep("1.1.1.5:1"), ep("1.1.1.6:1")};
    auto four = Handshake::fromBytes(hs.encoded());
    ASSERT_TRUE(four);
    EXPECT_EQ(four->addresses.size(), 4u);

    // The address with port 0 is dropped and the remaining one is kept.
    hs.addresses = {ep("1.1.1.1:0"), ep("1.1.1.2:1")};
    auto dropped = Handshake::fromBytes(hs.encoded());
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->addresses, std::vector<Endpoint>{ep("1.1.1.2:1")});

    hs.addresses.clear();
    Bytes five = hs.encoded();
    // The sum is 53, the offset of the count. Where the writer cuts to four, the reader refuses a
    // count of five outright.
    five[1 + 8 + 1 + 1 + 32 + 4 + 1 + 1 + 4] = 5; // the address count
    EXPECT_FALSE(Handshake::fromBytes(five));

    Bytes nan = hs.encoded();
    // The position occupies the four bytes before the address count, from offset 49. With 0x7FC0
    // on top it is a NaN whatever the two lower bytes hold.
    nan[1 + 8 + 1 + 1 + 32 + 4 + 1 + 1] = 0x7F;
    nan[1 + 8 + 1 + 1 + 32 + 4 + 1 + 1 + 1] = 0xC0;
    EXPECT_FALSE(Handshake::fromBytes(nan));

    hs.cookie = Bytes(16, 2);
    Bytes withCookie = hs.encoded();
    withCookie.push_back(0xEE); // trailing bytes are ignored
    EXPECT_TRUE(Handshake::fromBytes(withCookie));
    // Removes the extra 0xEE and one byte of the handshake itself, so a part cut short is refused
    // even though trailing bytes are not.
    withCookie.resize(withCookie.size() - 2);
    EXPECT_FALSE(Handshake::fromBytes(withCookie));

    hs.card.profile = toBytes("a profile");
    // With withheld set, the writer leaves the profile out and sends the mark instead, so the
    // receiver can tell a withheld profile from an empty one.
    hs.withheld = true;
    auto withheld = Handshake::fromBytes(hs.encoded());
    ASSERT_TRUE(withheld);
    EXPECT_TRUE(withheld->card.profile.empty());
    EXPECT_TRUE(withheld->withheld);

    // Over-long texts are cut on a character boundary, so the handshake still reads back.
    std::string name(254, 'n');
    name += "\xC3\xA9";
    hs.card.network = name;
    auto cut = Handshake::fromBytes(hs.encoded());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->card.network, std::string(254, 'n'));

    const Bytes a(32, 1), b(32, 2);
    // Swapping the two values gives another id, so both ends must pass them in the same order.
    EXPECT_NE(Handshake::linkID(5, a, b), Handshake::linkID(5, b, a));
}

// Presence, relay grants and pongs: the bytes written out by hand, and what each reader refuses.
TEST(Messages, PresenceRelayGrantAndPong) {
    const Bytes presence = *fromHex("07449a50006869"); // channel 7, 1234.5, "hi"
    EXPECT_EQ(Presence::encode(7, 1234.5F, toBytes("hi")), presence);
    EXPECT_EQ(Presence::fromBytes(presence), (Presence{7, 1234.5F, toBytes("hi")}));
    EXPECT_EQ(Presence::fromBytes(*fromHex("0000000000")), (Presence{0, 0.0F, {}}));
    // Two inputs are shorter than the five bytes of channel and position; the others carry an
    // infinity or a NaN as position.
    for (const char* bad : {"", "07449a50", "077f800000", "07ff800001", "077fc00000aa"})
        EXPECT_FALSE(Presence::fromBytes(*fromHex(bad))) << bad;

    // Four bytes of rate, 0xC8 = 200, then two of duration, 0x5A = 90. Extra bytes are ignored,
    // but five bytes are too few.
    const Bytes grant = *fromHex("000000c8005a"); // 200 frames a second for 90 seconds
    EXPECT_EQ((RelayGrant{200, 90}).encoded(), grant);
    EXPECT_EQ(RelayGrant::fromBytes(grant), (RelayGrant{200, 90}));
    EXPECT_EQ(RelayGrant::fromBytes(*fromHex("000000c8005aff")), (RelayGrant{200, 90}));
    EXPECT_FALSE(RelayGrant::fromBytes(*fromHex("000000c800")));

    // The first 8 bytes of the ping come back unchanged, followed by the answering time in 8
    // bytes. What the ping holds beyond that, here ffff, is not echoed.
    const Bytes pong = *fromHex("01020304050607080000018bcfe56800");
    EXPECT_EQ(Pong::answering(*fromHex("0102030405060708ffff"), 1'700'000'000'000ULL), pong);
    EXPECT_EQ(Pong::fromBytes(pong), (Pong{0x0102030405060708ULL, 1'700'000'000'000ULL}));
    // A short ping is echoed whole, and its pong is too short to be read.
    EXPECT_EQ(Pong::answering(*fromHex("0102"), 1), *fromHex("01020000000000000001"));
    EXPECT_FALSE(Pong::fromBytes(*fromHex("01020000000000000001")));
}

TEST(Wire, SignedTimeIsTheStampPeekReads) {
    const Identity id = wireIdentity();
    // All eight bytes of the time differ, so a wrong offset or byte order in signedTime or peek
    // would change the value.
    const auto packet = Wire::seal(Wire::SignedKind::item, toBytes("body"), id, 0x0123456789ABCDEFULL);
    ASSERT_TRUE(packet);
    EXPECT_EQ(Wire::signedTime(*packet), 0x0123456789ABCDEFULL);
    EXPECT_EQ(Wire::peek(*packet)->time, 0x0123456789ABCDEFULL);
    EXPECT_TRUE(Wire::isLedger(Wire::LinkKind::ledgerOffer));
    EXPECT_TRUE(Wire::isLedger(Wire::LinkKind::ledgerBusy));
    EXPECT_FALSE(Wire::isLedger(Wire::LinkKind::relayDenied));
}
