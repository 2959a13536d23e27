// Reads untrusted bytes as a props.json and runs its check. Nothing may crash and the only failure
// is a MapDecodeError with a message; what reads must keep the reader's promises (valid model references, a
// place per placement within its bounds, counts within the limits, variation only on a model in many copies),
// and a check agrees with its reader.
#include "RovanCore/Models/MapProps.hpp"

#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <cstdlib>
#include <span>
#include <variant>

using namespace rovancore;

namespace {

void check(const MapProps& props, const MapProps::Limits& limits) {
    if (props.props.size() > limits.placements) std::abort();
    std::int64_t copies = 0;
    for (const MapProps::Placement& p : props.props) {
        if (const auto* model = std::get_if<MapProps::Thing::Model>(&p.thing.value);
            model && !MapProps::validRef(model->ref))
            std::abort();
        if (!(std::fabs(p.yaw) <= 3600 && p.scale >= 0.01 && p.scale <= 100 && p.clear >= 0 &&
              p.clear <= 500 && std::fabs(p.lift) <= 1000))
            std::abort();
        if (p.vary && (!std::holds_alternative<MapProps::Thing::Model>(p.thing.value) ||
                       std::holds_alternative<MapProps::Point>(p.place)))
            std::abort();
        if (const auto* along = std::get_if<MapProps::Along>(&p.place)) {
            if (!along->every && !along->bend) std::abort();
            if (along->bend && std::holds_alternative<MapProps::Billboard>(p.thing.value)) std::abort();
        }
        const auto* scatter = std::get_if<MapProps::Scatter>(&p.place);
        if (scatter && (scatter->count < 1 || scatter->count > limits.scatter)) std::abort();
        copies += scatter ? scatter->count : 1;
    }
    if (copies > limits.copies) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    // Small limits, so the fuzzer reaches the count refusals.
    const MapProps::Limits limits{.bytes = 1 << 20, .placements = 8, .scatter = 50, .copies = 100};
    std::optional<MapProps> read;
    try {
        read = MapProps::read(bytes, limits);
        check(*read, limits);
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const MapProps::Checked checked = MapProps::check(bytes, {"gate"}, {"inn"}, {"main"}, {}, limits);
    if (checked.props != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    return 0;
}
