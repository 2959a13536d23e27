// The trusted tally writers of a ledger-keeping relay, shared by the ledger runner (which replaces
// them when the gallery names new ones), the archive's intake on the node's queue (which exempts
// them from the per-writer limit) and the ledger server. Any thread: each read, replacement or
// membership test takes the lock for that one step and nothing else.
#pragma once

#include "RovanCore/Ledger/TallyTrust.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace rovancore {

class TallyKeys {
public:
    explicit TallyKeys(TallyTrust trust) : held_(std::move(trust)) {}
    TallyKeys(const TallyKeys&) = delete;
    TallyKeys& operator=(const TallyKeys&) = delete;

    TallyTrust trust() const;
    void setTrust(TallyTrust trust);
    bool trusts(voveravu::ByteView key) const;

    // The archive's exemption of trusted writers. It holds the keys themselves, not a copy of the
    // trust, so a replaced trust counts from the next record on.
    static std::function<bool(voveravu::ByteView writer)> exemption(std::shared_ptr<const TallyKeys> keys);
    // The ledger's archive policy with that exemption: configure the relay's archive with it
    // before the node starts.
    static voveravu::ArchivePolicy policy(std::shared_ptr<const TallyKeys> keys, std::int64_t ratingWorkBits);

private:
    mutable std::mutex lock_;
    TallyTrust held_;
};

} // namespace rovancore
