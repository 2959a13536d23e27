/*
 * Keeps two generations of verdicts: a lookup moves an older one into the current map, and a sweep
 * drops whatever no lookup moved.
 */
#include "Monitor/NameVerdicts.hpp"

namespace monitor {

const NameVerdicts::Verdict& NameVerdicts::of(const std::string& name) {
    if (auto it = used_.find(name); it != used_.end()) return it->second;
    if (auto it = kept_.find(name); it != kept_.end()) {
        // The map node itself moves, so neither name nor verdict is copied.
        auto moved = kept_.extract(it);
        return used_.insert(std::move(moved)).position->second;
    }
    return used_.emplace(name, Verdict::of(name)).first->second;
}

void NameVerdicts::sweep() {
    kept_ = std::move(used_);
    used_.clear();
}

} // namespace monitor
