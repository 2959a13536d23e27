// A node's public card in the game, published as the JSON profile of its mesh node card: who
// rides or watches (name, flag, kit colours, category, mass), which application and network it
// belongs to, its identity's proof-of-work nonce and, for bots and server nodes, what kind of
// participant it is. Receivers drop a card that does not read or is not plausible.
// Colours hold 0xRRGGBB in the low bits. Text limits count UTF-8 bytes.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanwire {

struct PeerCard {
    enum class Role : std::uint8_t { rider, observer, node };

    static constexpr std::size_t maxWorldClaims = 8;

    // Required on the wire.
    std::string name{}; // at most 64 bytes
    std::string flag{}; // at most 16 bytes; empty on observer cards
    Role role = Role::rider;
    std::uint32_t jersey = 0;
    std::uint32_t accent = 0;
    std::uint32_t helmet = 0;
    std::string pattern{};   // at most 64 bytes; "solid" on observer cards
    std::string category{};  // category letter, at most 8 bytes; empty on observer cards
    std::int64_t massKg = 0; // 0...500
    std::string app{};       // sender's application tag: at most 64 bytes
    std::string network{};   // at most 64 bytes
    std::uint64_t pow = 0;   // proof-of-work nonce of the node's identity
    double nameSince = 0;    // seconds the name has been in use from: finite, -1...1e11

    // Optional: absent ones are left out of the JSON.
    std::optional<std::uint32_t> shorts{};
    std::optional<std::uint32_t> socks{};
    std::optional<std::uint32_t> shoes{};
    std::optional<std::uint32_t> bike{};
    std::optional<std::uint32_t> skin{};
    std::optional<bool> bot{};                        // true on a simulated rider's card
    std::optional<std::string> botOperator{};         // short id of the server running the bot: 64 bytes
    std::optional<std::string> botStyle{};            // 32 bytes
    std::optional<double> botWkg{};                   // finite, 0...30
    std::optional<std::int64_t> categoryPoints{};     // 0...1000000
    std::optional<std::string> ageBand{};             // raw AgeBand text: 16 bytes
    std::optional<std::string> gender{};              // 16 bytes
    std::optional<std::string> botCast{};             // 32 bytes
    std::optional<std::string> botFill{};             // what a field-filling bot fills: 32 bytes
    std::optional<std::int64_t> botSlot{};            // 0...1000
    std::optional<bool> hosts{};                      // kept for the fill bots
    std::optional<std::vector<std::string>> worlds{}; // at most maxWorldClaims entries of 16 bytes
    std::optional<std::string> node{};                // on a node card: "server" and the like; 16 bytes

    bool operator==(const PeerCard&) const = default;

    // A watching node's card: no flag, kit or category, pattern "solid", this program's app tag.
    static PeerCard observer(std::string name, std::string network, std::uint64_t pow);

    // On a node card: `node` when present, else "relay" or "server" by the name's exact prefix
    // ("Rovan relay", "Rovan Server"). None on rider and observer cards.
    std::optional<std::string> nodeKind() const;
    // A bot that fills a race field.
    bool isFill() const { return bot == true && botFill.has_value(); }
    bool isPlausible() const;

    rovancore::JSONValue toJSON() const;
    static PeerCard fromJSON(const rovancore::JSONValue& value);
};

// "rider", "observer", "node"; the reader takes these exact texts only.
std::string_view toRaw(PeerCard::Role role);
std::optional<PeerCard::Role> peerCardRoleFromRaw(std::string_view raw);

} // namespace rovanwire

template <> struct std::hash<rovanwire::PeerCard> {
    std::size_t operator()(const rovanwire::PeerCard& card) const noexcept;
};
