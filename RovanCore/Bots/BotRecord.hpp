// One bot of the server's fleet as the roster keeps it: its node identity (a secret: never log
// `key`), name, flag, style and seed, and what it plays. A plain value; any thread.
#pragma once

#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct BotRecord {
    std::string key; // standard Base64 of the 40-byte identity export
    std::string name;
    std::string flag;
    BotStyle style = BotStyle::allRounder;
    double seed = 0; // in 0 ... 1, drawn when the bot is made; places it in the W/kg range
    std::optional<std::string> profile{};
    std::optional<RiderGender> gender{};
    std::optional<std::string> cast{};

    bool operator==(const BotRecord&) const = default;

    // The key read as an identity; none when it is not Base64 of an export.
    std::optional<voveravu::Identity> identity() const;
    // The member named by `cast`, else the one whose bot name is `name` when it rides this style.
    const CastMember* castMember() const;
    // The stored gender, else the profile's, else the name's, else from the stable hash of the key.
    std::optional<RiderGender> resolvedGender() const;

    // "key", "name", "flag", "style", "seed", and "profile", "gender", "cast" when present.
    JSONValue toJSON() const;
    // Throws MapDecodeError at `path` for a missing required key or a style or gender that is not a
    // raw value. Messages never quote the key.
    static BotRecord fromJSON(const JSONValue& value, std::string_view path);
};

} // namespace rovancore
