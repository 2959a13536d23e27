// Expanding placements into copies. Every peer and every run must lay the same world from the same
// file, so the draws, their order and which of them a copy spends are fixed, and each value is
// rounded operation by operation in 32-bit floats (the build keeps contraction off).
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/PropCopy.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <stdexcept>

namespace rovancore {

namespace {

constexpr float twoPi = 6.283185f;     // one unit in the last place below the float nearest 2π
constexpr float belowPi = 3.1415925f;  // likewise below π: a heading above it turns back once
constexpr float smallestF = 0.000001f; // world units per metre at the least

using Placement = MapProps::Placement;

// Degrees to radians, in doubles, rounded once to a float.
float radians(double degrees) {
    return static_cast<float>(degrees * std::numbers::pi / 180);
}

float angle(SeededRNG& rng) {
    return rng.uniformFloat(0, twoPi);
}

std::span<const float> multipliers(MapProps::Side side) {
    static constexpr float left[] = {-1};
    static constexpr float right[] = {1};
    static constexpr float both[] = {1, -1};
    switch (side) {
    case MapProps::Side::left:
        return left;
    case MapProps::Side::right:
        return right;
    case MapProps::Side::both:
        return both;
    }
    return right;
}

// What every copy of one placement shares, and the list they go to.
class Expansion {
public:
    Expansion(std::vector<PropCopy>& out, std::int64_t limit, float f) : out_(out), limit_(limit), f_(f) {}

    bool full() const { return static_cast<std::int64_t>(out_.size()) >= limit_; }

    void begin(const Placement& placement, std::int64_t index) {
        placement_ = &placement;
        index_ = index;
    }

    void add(Simd2<float> at, float yaw, float scale, decltype(PropCopy::tints) tints = {},
             std::optional<PropCopy::Bend> bend = std::nullopt) {
        out_.push_back({.thing = placement_->thing,
                        .at = at,
                        .yaw = yaw,
                        .scale = scale,
                        .lift = static_cast<float>(placement_->lift),
                        .clear = static_cast<float>(placement_->clear) * f_,
                        .tints = std::move(tints),
                        .bend = std::move(bend),
                        .placement = index_});
    }

    float f() const { return f_; }

private:
    std::vector<PropCopy>& out_;
    std::int64_t limit_;
    float f_;
    const Placement* placement_ = nullptr;
    std::int64_t index_ = 0;
};

// The copies of one side of a straight row, each facing along the road (or against it on the left),
// drawing its variation anew from the placement's generator.
void straightRow(Expansion& expansion, const Placement& placement, const MapProps::Along& along,
                 const PropRoad& road, double start, double end, std::int64_t index) {
    const double length = road.length();
    SeededRNG rng(static_cast<std::uint64_t>(index) * 2654435769ULL + 17);
    const float yawOffset = radians(placement.yaw);
    const double every = along.every && *along.every >= 1 ? *along.every : 1;
    const double spacing = every * static_cast<double>(expansion.f());
    const double last = end + 0.000001;
    const float offset = static_cast<float>(along.offset);
    const float scale = static_cast<float>(placement.scale);
    for (const float m : multipliers(along.side)) {
        for (double s = start; s <= last; s += spacing) {
            if (expansion.full()) return;
            const double d = std::fmod(s, length);
            const Simd2<float> dir = road.direction(d);
            const Simd2<float> p = road.point(d);
            float yaw = MapProps::facing(m > 0 ? dir : Simd2<float>{-dir.x, -dir.y}) - yawOffset;
            if (yaw > belowPi) yaw -= twoPi;
            ModelVary::Copy drawn;
            if (placement.vary) drawn = placement.vary->draw(rng);
            const Simd2<float> at{p.x + -dir.y * m * offset * expansion.f(),
                                  p.y + dir.x * m * offset * expansion.f()};
            expansion.add(at, yaw, scale * drawn.scale, std::move(drawn.tints));
        }
    }
}

// Segments laid end to end along the road, each bent to its curve when drawn (bentPoint). Their
// spacing is a distance along the road as it stands, without the world scale.
void bentRow(Expansion& expansion, const Placement& placement, const MapProps::Along& along,
             const PropRoad& road, double start, double end, float segment) {
    const double length = road.length();
    const float yaw = radians(-placement.yaw);
    const float scale = static_cast<float>(placement.scale);
    double spacing = along.every ? *along.every : static_cast<double>(segment * scale);
    if (!(spacing >= 0.5)) spacing = 0.5;
    const float offset = static_cast<float>(along.offset) * expansion.f();
    for (const float m : multipliers(along.side)) {
        for (double s = start; end > s + 0.01; s += spacing) {
            if (expansion.full()) return;
            expansion.add(road.point(std::fmod(s, length)), yaw, scale, {},
                          PropCopy::Bend{.route = along.route, .s = s, .side = m, .offset = offset});
        }
    }
}

void row(Expansion& expansion, const Placement& placement, const MapProps::Along& along,
         const MapProps::Roads& routes, const MapProps::Segment& segment, std::int64_t index) {
    const auto found = routes.find(along.route);
    if (found == routes.end() || !found->second) return;
    const PropRoad& road = *found->second;
    // Written so that a NaN fails too; an endless road would make copies until the limit, each at
    // a distance of NaN.
    const double length = road.length();
    if (!(length > 1) || !std::isfinite(length)) return;
    const double start = along.from * length;
    double end = along.to * length;
    if (end <= start) end += length;
    if (!along.bend) {
        straightRow(expansion, placement, along, road, start, end, index);
        return;
    }
    const auto* model = std::get_if<MapProps::Thing::Model>(&placement.thing.value);
    if (!model) return;
    const std::optional<float> piece = segment(model->ref);
    if (!piece || !(*piece > 0.1f)) return;
    bentRow(expansion, placement, along, road, start, end, *piece);
}

// Random places inside the circle, keeping off the roads: an attempt that lands on one is lost
// with the draws it made, and count × 8 attempts are all a scatter gets.
void scatter(Expansion& expansion, const Placement& placement, const MapProps::Scatter& circle,
             const MapProps::World& world, const MapProps::OnRoad& onRoad) {
    SeededRNG rng(circle.seed);
    const Simd2<float> c = world(circle.centre);
    const float r0 = static_cast<float>(circle.radius) * expansion.f();
    const float scale = static_cast<float>(placement.scale);
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t attempts = circle.count > most / 8 ? most : circle.count * 8;
    std::int64_t placed = 0;
    for (std::int64_t attempt = 0; attempt < attempts && placed < circle.count; ++attempt) {
        const float theta = angle(rng);
        const float u = rng.uniformClosedFloat(0, 1);
        const float heading = angle(rng);
        const float s =
            circle.scale ? rng.uniformClosedFloat(circle.scale->smallest, circle.scale->largest) : 1.0f;
        float size = scale * s;
        ModelVary::Copy drawn;
        if (placement.vary) {
            drawn = placement.vary->draw(rng);
            size = size * drawn.scale;
        }
        const float reach = std::sqrt(u) * r0;
        const Simd2<float> at{c.x + reach * std::cos(theta), c.y + reach * std::sin(theta)};
        if (onRoad(at)) continue;
        expansion.add(at, heading, size, std::move(drawn.tints));
        ++placed;
    }
}

} // namespace

float MapProps::facing(Simd2<float> v) {
    return std::atan2(-v.x, -v.y);
}

std::vector<PropCopy> MapProps::copies(const World& world, const Roads& routes, const OnRoad& onRoad,
                                       const Segment& segment, std::int64_t limit) const {
    // A scale that isn't a number, or one below the floor (0 among them), would lay every row at one
    // spot: taking the floor for it, a row would make copies until the limit, all but stacked, and
    // leave nothing for the placements after it.
    const Simd2<float> east = world({1000, 0});
    const Simd2<float> origin = world({0, 0});
    const float metres = PortableSimd::distance(east, origin);
    if (!std::isfinite(metres))
        throw std::invalid_argument("the world's scale isn't a finite number: 1000 m along the map come to " +
                                    voveravu::shortestText(metres) + " world units");
    const float f = metres / 1000;
    if (!(f >= smallestF))
        throw std::invalid_argument(
            "the world's scale is below a millionth of a world unit a metre: 1000 m along the map come to " +
            voveravu::shortestText(metres) + " world units");
    // Points and scatters say how many copies they make: room for them up front keeps a large
    // expansion from moving every copy made so far each time the list grows.
    std::int64_t expected = 0;
    for (const Placement& placement : props) {
        if (expected >= limit) break;
        if (const auto* circle = std::get_if<Scatter>(&placement.place))
            expected += std::min(std::max<std::int64_t>(circle->count, 0), limit - expected);
        else if (std::holds_alternative<Point>(placement.place))
            expected += 1;
    }
    std::vector<PropCopy> out;
    out.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 0, 1'000'000)));
    Expansion expansion(out, limit, f);
    for (std::size_t i = 0; i < props.size(); ++i) {
        if (expansion.full()) break;
        const Placement& placement = props[i];
        const auto index = static_cast<std::int64_t>(i);
        expansion.begin(placement, index);
        if (const auto* point = std::get_if<Point>(&placement.place)) {
            expansion.add(world(*point), radians(-placement.yaw), static_cast<float>(placement.scale));
        } else if (const auto* along = std::get_if<Along>(&placement.place)) {
            row(expansion, placement, *along, routes, segment, index);
        } else {
            scatter(expansion, placement, std::get<Scatter>(placement.place), world, onRoad);
        }
    }
    return out;
}

Simd3<float> bentPoint(Simd3<float> p, const PropRoad& road, const PropCopy::Bend& bend, PropExtent z,
                       float scale, float lift) {
    const float a = bend.side > 0 ? (z.hi - p.z) * scale : (p.z - z.lo) * scale;
    const double length = road.length();
    double u = std::fmod(static_cast<double>(a) + bend.s, length);
    if (u < 0) u += length;
    const Simd2<float> dir = road.direction(u);
    const Simd2<float> q = road.point(u);
    const float h = road.height(u);
    const float w = bend.side * (p.x * scale + bend.offset);
    return {q.x - w * dir.y, h + p.y * scale + lift, q.y + w * dir.x};
}

} // namespace rovancore
