// Zones weighed along a lap and blended into what a client draws.
#include "RovanCore/Maps/ThemeZones.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// Below this a zone is taken as absent from the sky and the atmosphere.
constexpr double unseen = 0.0005;
// Above this an indoor zone asks for its clear room.
constexpr double present = 0.02;

// The distance on from `start` to `s` round a lap, 0 included to `lap` excluded.
double onLap(double s, double start, double lap) {
    const double d = std::fmod(s - start, lap);
    return d < 0 ? d + lap : d;
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

// t within 0 to 1; NaN is 0.
double unit(double t) {
    return t > 0 ? (t < 1 ? t : 1) : 0;
}

// A lap that zones can lie on: above 0 and finite (NaN fails too).
bool isLap(double lap) {
    return lap > 0 && std::isfinite(lap);
}

// Where a zone lies on a lap: its start and its length in metres, and how far on from its start
// a position is.
struct Stretch {
    double start, length, from;

    Stretch(const MapTheme::Zone& zone, double s, double lap) {
        start = zone.from * lap;
        const double end = zone.to * lap;
        length = start <= end ? end - start : end + lap - start;
        from = onLap(s, start, lap);
    }
};

} // namespace

double MapTheme::Zone::weight(double s, double lap) const {
    if (!isLap(lap)) return 0;
    if (isWholeLap()) return 1;
    const Stretch z(*this, s, lap);
    // Past the end, the first half of the way round to the start counts as after the end, the
    // rest as before the start.
    const double x = z.from <= z.length + (lap - z.length) * 0.5 ? z.from : z.from - lap;
    if (blend > 0) {
        const double u = unit(x / blend + 0.5);
        const double v = unit((z.length - x) / blend + 0.5);
        return smooth(u) * smooth(v);
    }
    return 0 <= x && x <= z.length ? 1 : 0;
}

bool MapTheme::Zone::contains(double s, double lap) const {
    if (!isLap(lap)) return false;
    if (isWholeLap()) return true;
    const Stretch z(*this, s, lap);
    return z.from < z.length;
}

std::optional<ThemeZones> ThemeZones::make(const MapTheme* theme, std::string_view route, double length) {
    if (!theme || !isLap(length)) return std::nullopt;
    ThemeZones out;
    for (const MapTheme::Zone& zone : theme->zones)
        if (zone.route == route) out.zones_.push_back(zone);
    if (out.zones_.empty()) return std::nullopt;
    out.length_ = length;
    out.skyPicture_ = theme->sky.texture;
    for (std::size_t i = 0; i < out.zones_.size() && out.placing_.size() < MapTheme::maxPlacingZones; ++i)
        if (out.zones_[i].placesGround()) out.placing_.push_back(i);
    for (const MapTheme::Zone& zone : out.zones_) {
        std::size_t slot = 0;
        if (zone.placesRoad()) {
            const auto known = std::find(out.roads_.begin(), out.roads_.end(), zone.look.road);
            if (known != out.roads_.end()) {
                slot = static_cast<std::size_t>(known - out.roads_.begin()) + 1;
            } else if (out.roads_.size() < maxRoads) {
                out.roads_.push_back(zone.look.road);
                slot = out.roads_.size();
            }
            // A road beyond the last slot keeps the theme's own road.
        }
        out.roadSlots_.push_back(slot);
    }
    return out;
}

double ThemeZones::wrap(double s) const {
    return onLap(s, 0, length_);
}

std::vector<double> ThemeZones::weights(double s) const {
    const double at = wrap(s);
    std::vector<double> out;
    out.reserve(zones_.size());
    for (const MapTheme::Zone& zone : zones_)
        out.push_back(zone.weight(at, length_));
    return out;
}

Atmosphere ThemeZones::atmosphere(const Atmosphere& base, std::span<const double> weights) const {
    Atmosphere result = base;
    const std::size_t count = std::min(zones_.size(), weights.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!(weights[i] > unseen)) continue;
        // Over the result so far, so a later zone is drawn over the earlier ones.
        Atmosphere inZone = result;
        zones_[i].apply(inZone);
        result = Atmosphere::mix(result, inZone, static_cast<float>(weights[i]));
    }
    result.water = base.water;
    result.waterGlow = base.waterGlow;
    result.waterFlow = base.waterFlow;
    return result;
}

ThemeZones::Indoors ThemeZones::indoors(std::span<const double> weights) const {
    Indoors out;
    std::optional<double> strongest;
    const std::size_t count = std::min(zones_.size(), weights.size());
    for (std::size_t i = 0; i < count; ++i) {
        const double w = weights[i];
        const std::optional<MapTheme::Indoors>& room = zones_[i].indoors;
        if (!room) {
            // Out in the open again over an earlier covered stretch.
            out.weight = out.weight * (1 - w);
            continue;
        }
        out.weight = out.weight + (1 - out.weight) * w;
        if (!strongest || w > *strongest) {
            strongest = w;
            out.ceiling = room->ceiling;
            out.width = room->width;
        }
    }
    return out;
}

std::optional<MapTheme::Music> ThemeZones::music(std::span<const double> weights) const {
    std::optional<MapTheme::Music> out;
    const std::size_t count = std::min(zones_.size(), weights.size());
    for (std::size_t i = 0; i < count; ++i)
        if (weights[i] > 0.5 && zones_[i].look.music) out = zones_[i].look.music;
    return out;
}

std::map<std::string, double, std::less<>> ThemeZones::skyPictures(std::span<const double> weights) const {
    // A handful of pictures at most: kept in a list while the zones are laid over each other.
    std::vector<std::pair<std::string_view, double>> shares{
        {skyPicture_ ? std::string_view(*skyPicture_) : std::string_view(), 1.0}};
    const std::size_t count = std::min(zones_.size(), weights.size());
    for (std::size_t i = 0; i < count; ++i) {
        const double w = weights[i];
        if (!(w > unseen)) continue;
        const MapTheme::Zone& zone = zones_[i];
        // Indoors there is no sky: the empty name.
        if (!zone.indoors && !zone.look.sky.texture) continue;
        const std::string_view picture =
            zone.indoors ? std::string_view() : std::string_view(*zone.look.sky.texture);
        for (auto& [name, share] : shares)
            share *= 1 - w;
        const auto own = std::find_if(shares.begin(), shares.end(),
                                      [&](const auto& entry) { return entry.first == picture; });
        if (own != shares.end())
            own->second += w;
        else
            shares.emplace_back(picture, w);
    }
    std::map<std::string, double, std::less<>> out;
    for (const auto& [name, share] : shares)
        if (share > unseen) out.emplace(name, share);
    return out;
}

std::vector<std::string> ThemeZones::allSkyPictures() const {
    std::vector<std::string> out;
    if (skyPicture_) out.push_back(*skyPicture_);
    for (const MapTheme::Zone& zone : zones_) {
        const std::optional<std::string>& picture = zone.look.sky.texture;
        if (picture && std::find(out.begin(), out.end(), *picture) == out.end()) out.push_back(*picture);
    }
    return out;
}

std::vector<float> ThemeZones::placedWeights(double s) const {
    std::vector<float> out(placing_.size(), 0.0f);
    const double at = wrap(s);
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        if (!zones_[i].placesGround()) continue;
        const float w = static_cast<float>(zones_[i].weight(at, length_));
        if (w > 0)
            for (float& entry : out)
                entry *= 1 - w;
        // A ground or water zone beyond the first two fades the others but has no entry.
        const auto own = std::find(placing_.begin(), placing_.end(), i);
        if (own != placing_.end()) out[static_cast<std::size_t>(own - placing_.begin())] += w;
    }
    return out;
}

std::size_t ThemeZones::roadSlot(double s) const {
    std::size_t out = 0;
    for (std::size_t i = 0; i < zones_.size(); ++i)
        if (roadSlots_[i] > 0 && zones_[i].contains(s, length_)) out = roadSlots_[i];
    return out;
}

std::vector<double> ThemeZones::roadEdges() const {
    std::vector<double> out;
    for (std::size_t i = 0; i < zones_.size(); ++i)
        if (roadSlots_[i] > 0) {
            out.push_back(zones_[i].from * length_);
            out.push_back(zones_[i].to * length_);
        }
    return out;
}

std::vector<ThemeZones::Gate> ThemeZones::gates() const {
    std::vector<Gate> out;
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const std::optional<MapTheme::Gate>& gate = zones_[i].gate;
        if (!gate) continue;
        if (gate->at != MapTheme::Gate::At::end) out.push_back({wrap(zones_[i].from * length_), i, true});
        if (gate->at != MapTheme::Gate::At::start) out.push_back({wrap(zones_[i].to * length_), i, false});
    }
    std::stable_sort(out.begin(), out.end(), [](const Gate& a, const Gate& b) { return a.s < b.s; });
    return out;
}

double ThemeZones::clear(double s) const {
    double out = 0;
    for (const MapTheme::Zone& zone : zones_)
        if (zone.indoors && (zone.isWholeLap() || zone.weight(s, length_) > present))
            out = std::max(out, zone.indoors->clear);
    return out;
}

} // namespace rovancore
