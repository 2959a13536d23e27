// The rankings of one race: the whole field and each age band's field, cut from the race's
// standings, and the rider's places in them phrased for the results and the race story ("5th of
// 12", the place among people, the points place without one's own host's bots). Pure functions of
// the standings passed in; any thread may call them.
#pragma once

#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// Which ranking of a race: the whole field, or one age band's riders.
struct Ranking {
    using SelfHashed = void;
    enum class Kind : std::uint8_t { race, age };
    Kind kind = Kind::race;
    AgeBand band = AgeBand::under30; // age only

    static Ranking race() { return {}; }
    static Ranking age(AgeBand band) { return {Kind::age, band}; }

    bool operator==(const Ranking& other) const {
        return kind == other.kind && (kind == Kind::race || band == other.band);
    }
    // A form mark (0 race, 1 age), then the band's text for age.
    std::size_t hash() const;

    // Always for race; for age only a rider of that band.
    bool includes(std::optional<AgeBand> ageBand) const;
    // The band's title; for race "Overall" without a category, else "Cat <letter>".
    std::string title(std::optional<RiderCategory> category) const;
};

struct RaceRankings {
    RaceRankings() = delete;

    struct Place {
        Ranking ranking;
        std::int64_t place = 0;
        std::int64_t field = 0;
        bool operator==(const Place&) const = default;
    };
    struct FieldPlace {
        std::int64_t place = 0;
        std::int64_t field = 0;
        bool operator==(const FieldPlace&) const = default;
    };

    // [race], then the rider's band when there is one.
    static std::vector<Ranking> choices(std::optional<AgeBand> ageBand);
    // The standings of the ranking: stably by position, only the band's riders for age, then
    // renumbered from 1.
    static std::vector<Standing> ranking(const std::vector<Standing>& standings, const Ranking& ranking);
    // The rider's place and field in race, then in its band's ranking; empty for an unknown id.
    static std::vector<Place> places(std::string_view id, const std::vector<Standing>& standings);
    // "4th Cat B · 2nd 40–49"; none for an unknown id.
    static std::optional<std::string> summary(std::string_view id, const std::vector<Standing>& standings,
                                              std::optional<RiderCategory> category);
    // The place among people, bots left out; none for a bot or an unknown id.
    static std::optional<FieldPlace> peoplePlace(std::string_view id, const std::vector<Standing>& standings);
    // The place without the bots whose host is ownHost (nobody left out without one).
    static std::optional<FieldPlace> pointsPlace(std::string_view id, const std::vector<Standing>& standings,
                                                 const std::optional<std::string>& ownHost);
    // "5th of 12", or with people and bots in the field, for a person, "2nd of 3 people · 5th of 12".
    static std::optional<std::string> placesLine(std::string_view id, const std::vector<Standing>& standings);
};

} // namespace rovancore
