/*
 * Turns tally subjects into colon-separated text and back. The word before the first colon names
 * the kind; reading splits the whole text, then tests the kind together with its exact number of
 * pieces before looking at each piece. Writing checks nothing, so a subject built by hand can give
 * text that the reader refuses. The hash is taken from the written text.
 */
#include "RovanCore/Multiplayer/TallySubject.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

#include <vector>

namespace rovancore {

namespace {

// Empty pieces are kept, so "map::" gives "map", "" and "". Empty text gives one empty piece,
// which is why parse may take the front without a check. The views point into the caller's text
// and must not outlive it.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        if (colon == std::string_view::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
}

// Merges several lambdas into one callable, so that std::visit picks by alternative; an
// alternative without a lambda fails to compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

std::string TallySubject::description() const {
    return std::visit(Overloaded{
                          [](const Course& s) {
                              return "course:" + rovanwire::LedgerWire::riddenKey(s.map, s.course, s.version);
                          },
                          [](const Map& s) { return "map:" + s.map; },
                          [](const Rider& s) { return "rider:" + s.rider; },
                          [](const Day& s) { return "day:" + LedgerDay::name(s.day); },
                          [](const Attest& s) { return "attest:" + LedgerDay::name(s.day) + ":" + s.signer; },
                      },
                      value);
}

std::optional<TallySubject> TallySubject::parse(std::string_view text) {
    if (text.size() > maxText) return std::nullopt;
    const auto parts = pieces(text);
    const std::string_view kind = parts.front();
    // The count must match exactly: an extra colon inside a part makes a fifth piece and the text
    // is refused.
    if (kind == "course" && parts.size() == 4) {
        if (!RiddenMsg::isMap(parts[1]) || !MapText::isIdentifier(parts[2]) || !isShortKey(parts[3]))
            return std::nullopt;
        return TallySubject{Course{std::string(parts[1]), std::string(parts[2]), std::string(parts[3])}};
    }
    if (kind == "map" && parts.size() == 2) {
        if (!RiddenMsg::isMap(parts[1])) return std::nullopt;
        return TallySubject{Map{std::string(parts[1])}};
    }
    if (kind == "rider" && parts.size() == 2) {
        if (!isShortKey(parts[1])) return std::nullopt;
        return TallySubject{Rider{std::string(parts[1])}};
    }
    if (kind == "day" && parts.size() == 2) {
        const auto day = LedgerDay::parse(parts[1]);
        if (!day) return std::nullopt;
        return TallySubject{Day{*day}};
    }
    if (kind == "attest" && parts.size() == 3) {
        const auto day = LedgerDay::parse(parts[1]);
        if (!day || !isShortKey(parts[2])) return std::nullopt;
        return TallySubject{Attest{*day, std::string(parts[2])}};
    }
    return std::nullopt;
}

TallySubject TallySubject::rider(voveravu::ByteView key) {
    return TallySubject{Rider{shortKey(key)}};
}

TallySubject TallySubject::attest(std::int64_t day, voveravu::ByteView key) {
    return TallySubject{Attest{day, shortKey(key)}};
}

bool TallySubject::isShortKey(std::string_view text) noexcept {
    return voveravu::isLowerHex(text, 16);
}

std::string TallySubject::shortKey(voveravu::ByteView key) {
    // Eight bytes give 16 digits. A shorter key is used whole and gives fewer digits, which
    // isShortKey then refuses.
    return voveravu::hex(key.first(std::min<std::size_t>(key.size(), 8)));
}

} // namespace rovancore

std::size_t std::hash<rovancore::TallySubject>::operator()(const rovancore::TallySubject& s) const noexcept {
    // Equal subjects write equal text and hold the same alternative, so they hash alike.
    return std::hash<std::string>{}(s.description()) ^ s.value.index();
}
