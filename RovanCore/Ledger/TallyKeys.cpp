/*
 * Keeps one replaceable TallyTrust behind a mutex, so an archive policy built once follows later
 * replacements through its callback.
 */
#include "RovanCore/Ledger/TallyKeys.hpp"

#include "RovanCore/Ledger/LedgerRules.hpp"

#include <utility>

namespace rovancore {

TallyTrust TallyKeys::trust() const {
    std::lock_guard guard(lock_);
    return held_;
}

void TallyKeys::setTrust(TallyTrust trust) {
    std::lock_guard guard(lock_);
    held_ = std::move(trust);
}

bool TallyKeys::trusts(voveravu::ByteView key) const {
    std::lock_guard guard(lock_);
    return held_.trusts(key);
}

std::function<bool(voveravu::ByteView)> TallyKeys::exemption(std::shared_ptr<const TallyKeys> keys) {
    // Without keys the result is an empty function, which policy hands on as it is.
    if (!keys) return {};
    // The callback shares ownership, so the keys live at least as long as it does.
    return [keys = std::move(keys)](voveravu::ByteView writer) { return keys->trusts(writer); };
}

voveravu::ArchivePolicy TallyKeys::policy(std::shared_ptr<const TallyKeys> keys,
                                          std::int64_t ratingWorkBits) {
    return LedgerRules::policy(ratingWorkBits, exemption(std::move(keys)));
}

} // namespace rovancore
