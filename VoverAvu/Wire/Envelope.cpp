/*
 * Builds and parses signed packets, link frames and cookie packets, told apart by their magic
 * bytes. Parsing and authentication are separate steps: peekView and frameView check only the
 * shape, and the caller must still use verify or isGenuine before relying on the contents, while
 * open does both for signed packets. The view types borrow the packet's memory and must not
 * outlive it; Signed and LinkFrame hold copies.
 */
#include "VoverAvu/Wire/Envelope.hpp"

#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"

namespace voveravu::Wire {

// The range test relies on the kinds being numbered without gaps from hello to item. A kind added
// past the end needs this bound moved, or it is refused.
std::optional<SignedKind> signedKindFromRaw(std::uint8_t raw) {
    if (raw < toRaw(SignedKind::hello) || raw > toRaw(SignedKind::item)) return std::nullopt;
    return static_cast<SignedKind>(raw);
}

std::optional<LinkKind> linkKindFromRaw(std::uint8_t raw) {
    if (raw < toRaw(LinkKind::ping) || raw > toRaw(LinkKind::ledgerBusy)) return std::nullopt;
    return static_cast<LinkKind>(raw);
}

std::optional<Bytes> seal(SignedKind kind, ByteView payload, const Identity& identity, std::uint64_t time) {
    ByteWriter w(payload.size() + signedOverhead);
    w.u8(magic0);
    w.u8(signedMagic1);
    w.u8(version);
    w.u8(toRaw(kind));
    w.bytes(identity.publicKey());
    w.u64(time);
    w.bytes(payload);
    // The signature covers everything written so far, header included, so it has to be appended
    // last.
    Bytes out = std::move(w).data();
    auto signature = identity.sign(out);
    if (!signature) return std::nullopt;
    out.insert(out.end(), signature->begin(), signature->end());
    return out;
}

std::optional<SignedView> peekView(ByteView p) {
    if (!isSigned(p)) return std::nullopt;
    // This size test comes before the indexing and subspans below, which rely on it.
    if (p.size() < signedOverhead || p.size() > maxDatagram) return std::nullopt;
    if (p[2] != version) return std::nullopt;
    auto kind = signedKindFromRaw(p[3]);
    if (!kind) return std::nullopt;
    return SignedView{*kind, p.subspan(4, signedTimeOffset - 4), signedTime(p),
                      p.subspan(signedHeader, p.size() - signedOverhead), p};
}

std::optional<Signed> peek(ByteView p) {
    const auto v = peekView(p);
    if (!v) return std::nullopt;
    Signed s;
    s.kind = v->kind;
    s.sender.assign(v->sender.begin(), v->sender.end());
    s.time = v->time;
    s.payload.assign(v->payload.begin(), v->payload.end());
    s.raw.assign(p.begin(), p.end());
    return s;
}

// Checks `raw` under the key in `sender`, not the other fields. Kind, time and payload are vouched
// for only if they were taken from that same `raw`, as peekView does.
bool verify(const SignedView& s) {
    if (s.raw.size() < signedOverhead) return false;
    return Identity::verify(s.raw.last(signatureSize), s.raw.first(s.raw.size() - signatureSize), s.sender);
}

bool verify(const Signed& s) {
    return verify(SignedView{s.kind, s.sender, s.time, s.payload, s.raw});
}

std::optional<Signed> open(ByteView packet) {
    auto s = peek(packet);
    if (!s || !verify(*s)) return std::nullopt;
    return s;
}

std::optional<Bytes> seal(LinkKind kind, ByteView payload, std::uint32_t link, std::uint32_t counter,
                          const LinkSecret& secret) {
    return seal(kind, payload, {}, link, counter, secret);
}

std::optional<Bytes> seal(LinkKind kind, ByteView head, ByteView tail, std::uint32_t link,
                          std::uint32_t counter, const LinkSecret& secret) {
    Bytes out;
    if (!sealInto(out, kind, head, tail, link, counter, secret)) return std::nullopt;
    return out;
}

// Neither head nor tail may point into `out`, which is cleared and refilled before they are
// copied. On failure `out` is left empty, so no frame without a code remains in it.
bool sealInto(Bytes& out, LinkKind kind, ByteView head, ByteView tail, std::uint32_t link,
              std::uint32_t counter, const LinkSecret& secret) {
    out.clear(); // keeps the buffer
    out.reserve(head.size() + tail.size() + linkOverhead);
    out.push_back(magic0);
    out.push_back(linkMagic1);
    out.push_back(toRaw(kind));
    appendBE(out, link);
    appendBE(out, counter);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), tail.begin(), tail.end());
    // Computed over header and payload before the code is appended; frameView's `covered` must
    // span these same bytes. Link and counter are thus protected along with the payload.
    const auto code = secret.code(out);
    if (!code) {
        out.clear();
        return false;
    }
    out.insert(out.end(), code->begin(), code->end());
    return true;
}

std::optional<LinkView> frameView(ByteView p) {
    if (!isLink(p)) return std::nullopt;
    if (p.size() < linkOverhead || p.size() > maxDatagram) return std::nullopt;
    auto kind = linkKindFromRaw(p[2]);
    if (!kind) return std::nullopt;
    LinkView f;
    f.kind = *kind;
    // Two magic bytes and the kind put the link at offset 3, and its four bytes put the counter at
    // 7, matching the order in sealInto.
    f.link = readBE<std::uint32_t>(p, 3);
    f.counter = readBE<std::uint32_t>(p, 7);
    f.payload = p.subspan(linkHeader, p.size() - linkHeader - codeSize);
    f.covered = p.first(p.size() - codeSize);
    f.code = p.last(codeSize);
    return f;
}

std::optional<LinkFrame> frame(ByteView p) {
    const auto view = frameView(p);
    if (!view) return std::nullopt;
    LinkFrame f;
    f.kind = view->kind;
    f.link = view->link;
    f.counter = view->counter;
    f.payload.assign(view->payload.begin(), view->payload.end());
    f.covered.assign(view->covered.begin(), view->covered.end());
    f.code.assign(view->code.begin(), view->code.end());
    return f;
}

// Tests the copied `covered` bytes, so later changes to the other fields do not affect the answer.
bool LinkFrame::isGenuine(const LinkSecret& secret) const {
    return secret.verify(code, covered);
}

bool LinkView::isGenuine(const LinkSecret& secret) const {
    return secret.verify(code, covered);
}

// A longer cookie is cut to cookieLength, but a shorter one is not padded, which would move the
// echo away from the offset where readCookie looks for it.
Bytes cookie(ByteView c, std::uint64_t echo) {
    ByteWriter w(cookiePacketSize);
    w.u8(magic0);
    w.u8(cookieMagic1);
    w.u8(version);
    w.bytes(c.first(std::min(c.size(), cookieLength)));
    w.u64(echo);
    return std::move(w).data();
}

std::optional<Cookie> readCookie(ByteView p) {
    // The exact size makes the fixed offsets valid: the cookie is bytes 3 to 18 and the echo
    // starts at 19.
    if (!isCookie(p) || p.size() != cookiePacketSize || p[2] != version) return std::nullopt;
    return Cookie{Bytes(p.begin() + 3, p.begin() + 19), readBE<std::uint64_t>(p, 19)};
}

} // namespace voveravu::Wire
