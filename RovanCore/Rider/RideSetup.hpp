// What the rider chose for the next ride: the course request (with its solo-ride plan), the
// computer riders to ride against, how strong they are, and the scenery. Plain values; the stored
// JSON form's reader upgrades setups saved by earlier versions.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// How strong the computer riders are.
enum class Difficulty : std::uint8_t { chill, matched, spicy, brutal };
inline constexpr std::array<Difficulty, 4> allDifficulties{Difficulty::chill, Difficulty::matched,
                                                           Difficulty::spicy, Difficulty::brutal};
// The case name, also the id.
std::string_view toRaw(Difficulty difficulty);
std::optional<Difficulty> difficultyFromRaw(std::string_view raw);
std::string title(Difficulty difficulty);
std::string blurb(Difficulty difficulty);
// The level's fixed factor on the computer riders: 0.92, 0.98, 1.03, 1.08.
double scale(Difficulty difficulty);

struct RideSetup {
    // The default opponents of earlier versions, which their stored setups still hold.
    static constexpr std::array<std::string_view, 4> oldDefault{"mara", "sven", "rocco", "camille"};

    // Every field at its default, with a default solo plan.
    CourseRequest request = defaultRequest();
    std::vector<std::string> opponentIDs = everyone();
    Difficulty difficulty = Difficulty::matched;
    SceneryChoice scenery;

    bool operator==(const RideSetup&) const = default;

    // The id of every computer rider of the roster, in roster order.
    static std::vector<std::string> everyone();
    // A CourseRequest at its defaults carrying a SoloPlan at its defaults.
    static CourseRequest defaultRequest();

    // {"request", "opponentIDs", "difficulty", "scenery"}, all four always.
    JSONValue toJSON() const;
    // Fails (MapDecodeError naming the key) on a value that is not an object, or on a "request",
    // "opponentIDs" or "difficulty" that cannot be read; missing or null they take their defaults.
    // A request without a readable plan gets the default plan; oldDefault, exactly, becomes
    // everyone(). "scenery" never fails: anything unreadable gives the default scenery. Other keys
    // are ignored.
    static RideSetup fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
