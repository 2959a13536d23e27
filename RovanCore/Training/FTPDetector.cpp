#include "RovanCore/Training/FTPDetector.hpp"

namespace rovancore {

std::size_t RideBests::hash() const {
    ValueHash h;
    h.field(date).add(bests.size());
    for (const auto& [seconds, watts] : bests)
        h.field(seconds).field(watts);
    h.field(id);
    return h.value;
}

} // namespace rovancore
