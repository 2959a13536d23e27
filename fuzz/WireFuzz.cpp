// Every reader of the mesh wire over untrusted bytes: the three envelopes and each payload codec
// (handshakes, items, peer lists, presence, relay grants and pongs).
// What parses must re-encode to bytes that parse to the same value.
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <cstdlib>

using namespace voveravu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView in(data, size);
    if (auto s = Wire::peek(in)) {
        if (s->raw.size() != size) std::abort();
        (void)Wire::verify(*s);
    }
    if (auto f = Wire::frame(in)) {
        LinkSecret secret;
        (void)f->isGenuine(secret);
        if (f->covered.size() + f->code.size() != size) std::abort();
    }
    if (auto c = Wire::readCookie(in)) {
        if (Wire::cookie(c->cookie, c->echo) != Bytes(in.begin(), in.end())) std::abort();
    }
    if (auto hs = Handshake::fromBytes(in)) {
        // A withheld greeting is written with an empty profile, whatever the bytes carried.
        if (hs->withheld) hs->card.profile.clear();
        auto again = Handshake::fromBytes(hs->encoded());
        if (!again || !(*again == *hs)) std::abort();
    }
    if (auto item = GossipItem::fromBytes(in)) {
        if (item->encoded() != Bytes(in.begin(), in.end())) std::abort();
    }
    if (auto presence = Presence::fromBytes(in)) {
        if (presence->encoded() != Bytes(in.begin(), in.end())) std::abort();
    }
    if (auto grant = RelayGrant::fromBytes(in)) {
        if (grant->encoded() != Bytes(in.begin(), in.begin() + RelayGrant::size)) std::abort();
    }
    if (auto pong = Pong::fromBytes(in)) {
        if (pong->encoded() != Bytes(in.begin(), in.begin() + Pong::size)) std::abort();
        if (Pong::fromBytes(Pong::answering(in, pong->time)) != pong) std::abort();
    }
    const auto entries = PeerEntry::decode(in);
    const auto again = PeerEntry::decode(PeerEntry::encode(entries, 1 << 20).data);
    if (again != entries) std::abort();
    return 0;
}
