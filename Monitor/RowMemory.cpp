/*
 * Keeps derived texts in two maps and stamps each entry asked for with the current round, so that
 * a sweep can tell which to drop.
 */
#include "Monitor/RowMemory.hpp"

#include "VoverAvu/Crypto/Identity.hpp"

namespace monitor {

const RowMemory::Verdict& RowMemory::verdict(const std::string& name) {
    auto [it, fresh] = verdicts_.try_emplace(name);
    if (fresh) it->second.value = Verdict::of(name);
    it->second.round = round_;
    // The reference survives later insertions, but not a sweep that erases the entry.
    return it->second.value;
}

const RowMemory::KeyTexts& RowMemory::keyTexts(const voveravu::Bytes& key) {
    auto [it, fresh] = keys_.try_emplace(key);
    if (fresh) it->second.value = {voveravu::hex(key), voveravu::Identity::shortID(key)};
    it->second.round = round_;
    return it->second.value;
}

// The round advances only after both erasures; advanced first, it would match no entry and empty
// both maps.
void RowMemory::sweep() {
    std::erase_if(verdicts_, [&](const auto& entry) { return entry.second.round != round_; });
    std::erase_if(keys_, [&](const auto& entry) { return entry.second.round != round_; });
    ++round_;
}

} // namespace monitor
