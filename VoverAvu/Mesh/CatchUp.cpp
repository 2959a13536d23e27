/*
 * Matches each arriving item first against the ids asked for, then against the id ranges sent to
 * that link. A match uses up part of what it matched, and ranges older than `catchUpFor` no longer
 * count. `offerCount_` is the sum of the ranges over all links, so code that adds or removes one
 * must change it too.
 */
#include "VoverAvu/Mesh/CatchUp.hpp"

#include "VoverAvu/Mesh/MeshTuning.hpp"

#include <algorithm>

namespace voveravu {

// Keeps a reference to `tuning`, which must outlive this object.
CatchUp::CatchUp(const MeshTuning& tuning)
    : tuning_(tuning),
      asked_(static_cast<std::size_t>(std::max<std::int64_t>(tuning.catchUpAsked, 0)), tuning.catchUpFor) {}

void CatchUp::asked(const std::vector<GossipStore::ID>& ids, std::size_t limit, double now) {
    for (std::size_t i = 0; i < ids.size() && i < limit; ++i)
        asked_.note(ids[i], now);
}

void CatchUp::offered(const Bytes& link, std::uint8_t channel, const GossipStore::IDRange& range,
                      double now) {
    // Must come before `offers` is bound, since tidy erases links whose list is empty and would
    // leave the reference dangling.
    if (offerCount_ >= static_cast<std::size_t>(tuning_.catchUpOffers)) tidy(now);
    auto& offers = offers_[link];
    // The newest ranges sent to a link are the ones its answers are for.
    if (static_cast<std::int64_t>(offers.size()) >= tuning_.catchUpOffersPerLink && !offers.empty()) {
        offers.erase(offers.begin());
        --offerCount_;
    }
    if (offerCount_ >= static_cast<std::size_t>(tuning_.catchUpOffers)) {
        // The look-up above creates an entry for an unknown link; it is removed again so that
        // refused links do not fill the map.
        if (offers.empty()) offers_.erase(link);
        return;
    }
    offers.push_back(Offer{now, range.bucket, channel, range.from, range.upTo, tuning_.idsAnswerItems});
    ++offerCount_;
}

bool CatchUp::answers(const Bytes& link, GossipStore::ID id, std::uint32_t bucket, std::uint8_t channel,
                      bool everywhere, double now) {
    if (asked_.take(id, now)) return true;
    const auto it = offers_.find(link);
    if (it == offers_.end()) return false;
    for (Offer& offer : it->second) {
        if (offer.bucket != bucket || offer.left <= 0 || !(now - offer.at < tuning_.catchUpFor)) continue;
        if (!everywhere && offer.channel != channel) continue;
        const GossipStore::IDRange range{bucket, offer.from, offer.upTo, {}};
        if (!range.covers(id)) continue;
        // A range sent with `left` at 3 answers for three items, and the fourth must match another
        // range.
        --offer.left;
        return true;
    }
    return false;
}

void CatchUp::tidy(double now) {
    asked_.tidy(now);
    for (auto it = offers_.begin(); it != offers_.end();) {
        auto& offers = it->second;
        const auto before = offers.size();
        std::erase_if(offers,
                      [&](const Offer& o) { return !(now - o.at < tuning_.catchUpFor) || o.left <= 0; });
        offerCount_ -= before - offers.size();
        it = offers.empty() ? offers_.erase(it) : std::next(it);
    }
}

void CatchUp::clear() {
    asked_ = RecentIDs(static_cast<std::size_t>(std::max<std::int64_t>(tuning_.catchUpAsked, 0)),
                       tuning_.catchUpFor);
    offers_.clear();
    offerCount_ = 0;
}

} // namespace voveravu
