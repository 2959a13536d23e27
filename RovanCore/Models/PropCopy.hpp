// What a renderer draws of props.json: one copy per thing placed, each positioned, turned and sized
// in world units, made by MapProps::copies from the placements and the roads the caller hands in.
// A bent segment's model is laid onto the road point by point with bentPoint. Plain values and pure
// functions; any thread (a PropRoad is called on the calling thread only).
#pragma once

#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelVary.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

#include <cstdint>
#include <string>

namespace rovancore {

struct PropCopy {
    // Where a segment of a bent row lies on its road.
    struct Bend {
        std::string route;
        double s = 0;     // road units from the start line where the segment starts, not wrapped
        float side = 0;   // +1 on the right of the road, -1 on the left
        float offset = 0; // the row's offset in world units
        bool operator==(const Bend&) const = default;
    };

    MapProps::Thing thing;
    Simd2<float> at; // world position on the ground plane
    float yaw = 0;   // heading in radians
    float scale = 0; // size factor
    float lift = 0;  // metres, as the placement gives it
    float clear = 0; // the placement's clearance in world units
    decltype(ModelVary::Copy::tints) tints;
    std::optional<Bend> bend;
    std::int64_t placement = 0; // index in MapProps::props of the placement that made the copy

    bool operator==(const PropCopy&) const = default;
};

// One route's road as the caller's world builder knows it. Distances along the road and world
// positions share their units (road units).
class PropRoad {
public:
    virtual ~PropRoad() = default;
    // Length of the lap.
    virtual double length() const = 0;
    // The road's middle line at a distance from 0 to length().
    virtual Simd2<float> point(double at) const = 0;
    // Unit vector of the direction of travel there.
    virtual Simd2<float> direction(double at) const = 0;
    // Height of the road there (bentPoint only).
    virtual float height(double at) const = 0;
};

// A model's extent along its own z axis, both ends included.
struct PropExtent {
    float lo = 0;
    float hi = 0;
    bool operator==(const PropExtent&) const = default;
};

// A point of a bent segment's model (x across, y up, z along the segment) moved onto its place
// along the road: the world point (x, height, y). A right-side segment runs with its z axis against
// the direction of travel, a left-side one with it; x points away from the middle line either side.
Simd3<float> bentPoint(Simd3<float> p, const PropRoad& road, const PropCopy::Bend& bend, PropExtent z,
                       float scale, float lift);

} // namespace rovancore
