// A theme's zones on one route, prepared for a lap of known length: for a position along the lap,
// how much each zone counts and what follows from it (the atmosphere, indoor light, music, sky
// pictures, placed ground and water, the road in use, gates and room kept clear). The drawing
// client's view of a theme along a lap. A plain value, made once and never changed; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapTheme.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class ThemeZones {
public:
    // A gate along the lap: `into` for one at its zone's start, which a rider passes going in.
    struct Gate {
        double s = 0;
        std::size_t zone = 0;
        bool into = false;
        bool operator==(const Gate&) const = default;
    };

    // How far the rider is indoors, and the shape of the covered space that counts most.
    struct Indoors {
        double weight = 0;
        double ceiling = 6;
        double width = 14;
        bool operator==(const Indoors&) const = default;
    };

    static constexpr std::size_t maxRoads = MapTheme::maxRoadZones;

    // None without a theme, when `length` is not above 0 and finite (NaN too), or when no zone
    // lies on `route`.
    static std::optional<ThemeZones> make(const MapTheme* theme, std::string_view route, double length);

    // The theme's zones on the route, in the theme's order; the indices below index this list.
    const std::vector<MapTheme::Zone>& zones() const { return zones_; }
    double length() const { return length_; }
    // The theme's own sky picture.
    const std::optional<std::string>& skyPicture() const { return skyPicture_; }
    // The first two zones that give the ground or the water.
    const std::vector<std::size_t>& placing() const { return placing_; }
    // The distinct roads the zones give, at most maxRoads, in order of first appearance.
    const std::vector<MapTheme::Surface>& roads() const { return roads_; }
    // Per zone: 0 for the theme's own road, else the 1-based index of its road in roads().
    const std::vector<std::size_t>& roadSlots() const { return roadSlots_; }

    // `s` onto the lap: 0 included to length() excluded.
    double wrap(double s) const;
    // One weight per zone at `s`; the queries below that take weights take this list, so that it
    // is worked out once per position. A shorter list leaves the zones beyond it out.
    std::vector<double> weights(double s) const;

    // `base` with each weighed zone blended over what the zones before it made; the water stays
    // base's (placedWeights() weighs the zones that give it).
    Atmosphere atmosphere(const Atmosphere& base, std::span<const double> weights) const;
    Indoors indoors(std::span<const double> weights) const;
    // The music of the last zone that counts more than half, if it gives one.
    std::optional<MapTheme::Music> music(std::span<const double> weights) const;
    // Each sky picture in view and its share; "" is no sky (indoors).
    std::map<std::string, double, std::less<>> skyPictures(std::span<const double> weights) const;
    // Every sky picture the route can show: the theme's, then the zones' in order, each once.
    std::vector<std::string> allSkyPictures() const;
    // One weight per entry of placing(): how much each ground or water zone shows at `s`, later
    // ones fading the earlier.
    std::vector<float> placedWeights(double s) const;
    // The road in use at `s`: the slot of the last zone with a road that contains it, else 0.
    std::size_t roadSlot(double s) const;
    // The start and end, in metres, of every zone with a road slot; not wrapped, so a zone over
    // the start line ends before it starts.
    std::vector<double> roadEdges() const;
    // Every gate in order along the lap; at one place, zone order and a start before an end.
    std::vector<Gate> gates() const;
    // The room to keep clear at `s`: the most any indoor zone present there asks for.
    double clear(double s) const;

private:
    ThemeZones() = default;

    std::vector<MapTheme::Zone> zones_;
    double length_ = 0;
    std::optional<std::string> skyPicture_;
    std::vector<std::size_t> placing_;
    std::vector<MapTheme::Surface> roads_;
    std::vector<std::size_t> roadSlots_;
};

} // namespace rovancore
