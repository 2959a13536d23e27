// What the rider rows work out from texts that seldom change, kept from one refresh to the next: the
// name rules' verdict on each name ridden under (the rules never change while the program runs, so a
// name is checked, tidied and hashed when first met) and each rider key's hex and short code (a hash).
// What a refresh did not ask for goes at its sweep. Main thread only.
#pragma once

#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace monitor {

class RowMemory {
public:
    using Verdict = rovancore::ModerationBook::NameVerdict;
    struct KeyTexts {
        std::string hex;     // 64 lower-case hex digits
        std::string shortID; // Identity::shortID
    };

    // The verdict on `name`, worked out only when it is not kept.
    const Verdict& verdict(const std::string& name);
    // The key's texts, worked out only when they are not kept.
    const KeyTexts& keyTexts(const voveravu::Bytes& key);
    // Forgets what was not asked for since the last sweep: what is kept never outgrows the names
    // and keys of one refresh.
    void sweep();

    std::size_t names() const { return verdicts_.size(); }
    std::size_t keys() const { return keys_.size(); }

private:
    template <typename Value> struct Kept {
        Value value;
        std::uint64_t round = 0; // the last round that asked for it
    };

    std::unordered_map<std::string, Kept<Verdict>> verdicts_;
    std::unordered_map<voveravu::Bytes, Kept<KeyTexts>, voveravu::BytesHash> keys_;
    std::uint64_t round_ = 0;
};

} // namespace monitor
