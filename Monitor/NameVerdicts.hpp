// The name rules' verdicts on the names riders ride under, kept from one refresh to the next: the
// rules never change while the program runs, so a name is checked, tidied and hashed when it is first
// met and its verdict kept while a rider still rides under it. Main thread only.
#pragma once

#include "RovanCore/Multiplayer/ModerationBook.hpp"

#include <string>
#include <unordered_map>

namespace monitor {

class NameVerdicts {
public:
    using Verdict = rovancore::ModerationBook::NameVerdict;

    // The verdict on `name`, worked out only when it is not kept.
    const Verdict& of(const std::string& name);
    // Forgets the names not asked for since the last sweep: what is kept never outgrows the names of
    // one refresh.
    void sweep();

    std::size_t size() const { return kept_.size() + used_.size(); }

private:
    std::unordered_map<std::string, Verdict> kept_; // from before the last sweep
    std::unordered_map<std::string, Verdict> used_; // asked for since
};

} // namespace monitor
