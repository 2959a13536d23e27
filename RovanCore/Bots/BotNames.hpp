// Names and flags for the fleet's bots: the given names new bots are named from, the name picker
// that walks the cast first, the gender a bot name suggests, and the flag code a computer rider
// rides under. The tables are built once on first use; any thread.
#pragma once

#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

struct BotNames final {
    BotNames() = delete;

    static constexpr std::string_view suffix = "Bot";
    // A plain name's flag is the entry (name's place + pass) modulo the count.
    static constexpr std::array<std::string_view, 25> flags{
        "GB", "GB-ENG", "GB-SCT", "GB-WLS", "IE", "FR", "DE", "NL", "BE", "IT", "ES", "PT", "US",
        "CA", "AU",     "NZ",     "JP",     "NO", "DK", "CO", "SE", "CH", "AT", "PL", "SI"};
    // Passes over the given names before the picker gives up on them: far more names than a
    // roster holds, and past them the numbers soon grow too long for the name rules anyway.
    static constexpr int maxPasses = 100;

    // The 70 given names in search order; 32 are women's names, 31 men's, 7 neither.
    static std::span<const std::string_view> firstNames();
    static std::span<const std::string_view> womensNames();
    static std::span<const std::string_view> mensNames();

    // A given name as a bot rides under it: "Tegan" gives "Tegan Bot".
    static std::string name(std::string_view first);

    struct Pick {
        std::string name;
        std::string flag;
        std::optional<std::string> profile;
        std::optional<std::string> cast;

        bool operator==(const Pick&) const = default;
    };
    using Taken = std::set<std::string, std::less<>>;

    // A free name for a new bot: the first fitting cast member (never for pace bots), else the
    // first free given name with " Bot", numbered from the second pass on. The caller adds the
    // name to `taken` before asking again. When every candidate of maxPasses passes is taken or
    // refused, "Bot " and the short id of `key` (the bot's public key).
    static Pick next(BotStyle style, std::optional<RiderGender> gender, const Taken& taken,
                     voveravu::ByteView key);

    // The gender a bot name suggests: a cast member's, a computer rider's by its short name, or
    // the given name's; none for the neutral names and unknown ones.
    static std::optional<RiderGender> gender(std::string_view name);

    // The code of the first flag choice whose emoji is the rider's emoji; "CHEQUERED" when none is.
    static std::string flagCode(const BotProfile& rider);
};

} // namespace rovancore
