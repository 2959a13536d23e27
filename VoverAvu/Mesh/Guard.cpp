/*
 * Decides by token buckets, rate tables and timed memories which greetings are answered or sent,
 * which link frames and items are taken, and who is banned or muted. A direct greeting must pass
 * the limits on its address; then a valid cookie or the greeting budget admits it, and otherwise
 * it may get a cookie to send back. penalise and overAllowance add up misbehaviour into the bans
 * and mutes that isBanned and isMuted report. Callers pass in `now`, and much of what has expired
 * is ignored when read and removed later by upkeep, which has to be called regularly.
 */
#include "VoverAvu/Mesh/Guard.hpp"

#include "VoverAvu/Mesh/MeshTuning.hpp"

#include <algorithm>

namespace voveravu {

namespace {

template <typename Key, typename Hash = std::hash<Key>> RateTable<Key, Hash> table(const RateSetting& s) {
    return RateTable<Key, Hash>(s.rate, s.burst, s.capacity);
}

// The factor scales the rate and the burst alike: rate 10 and burst 20 with factor 4 give 40 and
// 80.
TokenBucket bucket(const RateSetting& s, double factor, double now) {
    return TokenBucket(s.rate * factor, s.burst * factor, now);
}

} // namespace

Guard::Guard(const MeshTuning& tuning, Random random)
    : tuning_(tuning), random_(std::move(random)),
      greetFromEndpoint_(table<Endpoint>(tuning.greetFromEndpoint)),
      greetFromHost_(table<Endpoint>(tuning.greetFromSite)),
      greetFromKey_(table<Bytes, BytesHash>(tuning.greetFromKey)),
      greetBudget_(bucket(tuning.greetBudget, 1, 0)), cookieBudget_(bucket(tuning.cookieBudget, 1, 0)),
      greetTo_(table<Endpoint>(tuning.greetTo)), greetToSite_(table<Endpoint>(tuning.greetToSite)),
      answers_(table<Bytes, BytesHash>(tuning.answers)), checkBudget_(bucket(tuning.checkBudget, 1, 0)),
      greetOutBudget_(bucket(tuning.greetOutBudget, 1, 0)),
      linkPackets_(table<Bytes, BytesHash>(tuning.linkPackets)),
      linkGossip_(table<Bytes, BytesHash>(tuning.linkGossip)),
      linkItems_(table<Bytes, BytesHash>(tuning.linkItems)),
      relayedFrom_(table<Bytes, BytesHash>(tuning.relayedFrom)),
      relayedVia_(table<Bytes, BytesHash>(tuning.relayedVia)),
      relayGreetings_(table<Bytes, BytesHash>(tuning.relayGreetings)),
      relayReplies_(table<Bytes, BytesHash>(tuning.relayReplies)),
      itemChecks_(bucket(tuning.itemChecks, 1, 0)), writers_(table<Bytes, BytesHash>(tuning.writers)),
      refusedItems_(static_cast<std::size_t>(std::max<std::int64_t>(tuning.refusedKept, 0)),
                    tuning.dropWindow) {
    // The fallback must be set before the keys are drawn, because freshKey calls `random_`. Both
    // keys are drawn here since cookieHolds tries both from the first greeting on.
    if (!random_) random_ = [](std::span<std::uint8_t> out) { randomBytes(out); };
    cookieKey_ = freshKey();
    oldCookieKey_ = freshKey();
}

Key32 Guard::freshKey() {
    Key32 k;
    random_(k);
    return k;
}

// Replaces the buckets built for time 0 with full ones that start at `now`, larger for a server,
// and counts the life of the cookie key from `now`.
void Guard::reset(bool server, double now) {
    const double f = server ? tuning_.serverBudgetFactor : 1;
    greetBudget_ = bucket(tuning_.greetBudget, f, now);
    cookieBudget_ = bucket(tuning_.cookieBudget, f, now);
    greetOutBudget_ = bucket(tuning_.greetOutBudget, f, now);
    itemChecks_ = bucket(tuning_.itemChecks, f, now);
    cookieKeyAt_ = now;
}

bool Guard::isBanned(const Bytes& key, double now) const {
    auto it = banned_.find(key);
    // A ban set to end at 500 holds at 499.9 and not at 500, even while its entry is still in the
    // map.
    return it != banned_.end() && it->second > now;
}

bool Guard::isMuted(const Bytes& writer, double now) const {
    auto it = muted_.find(writer);
    return it != muted_.end() && it->second > now;
}

// Only looks at the allowance; the token is taken by chargeGreeting, so a caller can refuse early
// and charge the key at a later point.
bool Guard::keyMayGreet(const Bytes& sender, double now) {
    if (greetFromKey_.peek(sender, now)) return true;
    stats_.greetingsRefused += 1;
    return false;
}

void Guard::chargeGreeting(const Bytes& sender, double now) {
    greetFromKey_.take(sender, 1, now);
}

// A relayed greeting is measured against the shared budget alone: it is either admitted or
// refused, never challenged with a cookie.
bool Guard::admitRelayedGreeting(double now) {
    if (greetBudget_.take(1, now)) {
        stats_.greetingsAnswered += 1;
        return true;
    }
    stats_.greetingsRefused += 1;
    return false;
}

Guard::GreetingAnswer Guard::admitDirectGreeting(const Endpoint& from, const Bytes& sender,
                                                 const std::optional<Bytes>& cookie,
                                                 const std::function<bool()>& welcomeFits, double now) {
    // The endpoint is charged first, so one that is over its own rate does not use up the
    // allowance of its site.
    if (!greetFromEndpoint_.take(from, 1, now) || !greetFromHost_.take(from.site(), 1, now)) {
        stats_.greetingsRefused += 1;
        return {};
    }
    // A valid cookie shows that the sender receives what is sent to `from`, so it is admitted
    // without drawing on the greeting budget, even while the node is busy.
    if (cookie && cookieHolds(*cookie, from, sender)) {
        stats_.greetingsAnswered += 1;
        return {Greeting::admit, {}};
    }
    // Once the budget runs dry, it is left alone for `busyFor` seconds: if that is 5 and it
    // happens at 100, greetings without a valid cookie go straight to the challenge until 105.
    // When the welcome does not fit, the token is spent all the same and the greeting falls
    // through to the challenge.
    if (busyUntil_ <= now) {
        if (greetBudget_.take(1, now)) {
            if (welcomeFits()) {
                stats_.greetingsAnswered += 1;
                return {Greeting::admit, {}};
            }
        } else {
            busyUntil_ = now + tuning_.busyFor;
        }
    }
    // Challenges have a budget of their own, so a flood of greetings cannot make the node send
    // cookies without limit.
    if (!cookieBudget_.take(1, now)) return {};
    auto made = cookieFor(from, sender);
    if (!made) return {};
    stats_.cookiesSent += 1;
    return {Greeting::challenge, std::move(*made)};
}

namespace {

// The address and the key both go into the HMAC, so a cookie fails from another address or with
// another key. Nothing is stored per greeter; the check computes the cookie again.
std::optional<Bytes> makeCookie(const Endpoint& from, ByteView key, const Key32& cookieKey) {
    ByteWriter w(19 + key.size());
    from.write(w);
    w.bytes(key);
    auto mac = hmacSha256(cookieKey, w.data());
    if (!mac) return std::nullopt;
    return Bytes(mac->begin(), mac->begin() + Wire::cookieLength);
}

} // namespace

std::optional<Bytes> Guard::cookieFor(const Endpoint& from, ByteView key) const {
    return makeCookie(from, key, cookieKey_);
}

// Trying the old key as well lets a cookie made just before a key turn hold until the turn after
// it.
bool Guard::cookieHolds(const Bytes& cookie, const Endpoint& from, const Bytes& key) const {
    // An absent cookie (the HMAC failed) matches none.
    return cookie == makeCookie(from, key, cookieKey_) || cookie == makeCookie(from, key, oldCookieKey_);
}

bool Guard::mayGreet(const Endpoint& to, double now) {
    // The limit per site holds only for strangers, meaning sites that have not answered and are
    // not loopback. The tests below stop at the first refusal, but tokens taken before it stay
    // spent.
    const bool stranger = !to.isLoopback() && !answeredSites_.count(to.site());
    if (greetTo_.take(to, 1, now) && (!stranger || greetToSite_.take(to.site(), 1, now)) &&
        greetOutBudget_.take(1, now))
        return true;
    stats_.greetingsHeld += 1;
    return false;
}

bool Guard::outgoingSpent(double now) const {
    return greetOutBudget_.available(now) < 1;
}

void Guard::noteAnswered(const Endpoint& from, double now) {
    auto& sites = answeredSites_;
    const Endpoint site = from.site();
    // Every frame from a proven address lands here: a site already held takes one look-up.
    if (auto held = sites.find(site); held != sites.end()) {
        held->second = now;
        return;
    }
    // When the table is full, old sites go first, and if that frees nothing the whole table is
    // emptied. Those sites then count as strangers in mayGreet until their next frame.
    const auto limit = static_cast<std::size_t>(tuning_.maxAnsweredSites);
    if (sites.size() >= limit) {
        std::erase_if(sites, [&](const auto& kv) { return now - kv.second > tuning_.answeredSiteFor; });
        if (sites.size() >= limit) sites.clear();
    }
    sites.emplace(site, now);
}

void Guard::holdCookie(const Endpoint& from, Bytes cookie, double now) {
    if (static_cast<std::int64_t>(cookiesHeld_.size()) > tuning_.maxCookiesHeld)
        std::erase_if(cookiesHeld_,
                      [&](const auto& kv) { return !(now - kv.second.at < tuning_.cookieHeldFor); });
    cookiesHeld_[from] = HeldCookie{std::move(cookie), now};
}

std::optional<Bytes> Guard::heldCookie(const Endpoint& to, double now) const {
    auto it = cookiesHeld_.find(to);
    if (it == cookiesHeld_.end() || !(now - it->second.at < tuning_.cookieHeldFor)) return std::nullopt;
    return it->second.cookie;
}

bool Guard::answeredCookieLately(const Endpoint& from, double now) const {
    auto it = cookieAnswered_.find(from);
    return it != cookieAnswered_.end() && now - it->second <= tuning_.cookieAnswerGap;
}

void Guard::noteCookieAnswered(const Endpoint& from, double now) {
    cookieAnswered_[from] = now;
}

// Notes or refreshes a key and, when more than `limit` are held, returns the oldest one. It is not
// removed here; that takes a call to forgetProvisional. With a limit of 3, noting a fourth key
// names the one noted longest ago.
std::optional<Bytes> Guard::noteProvisional(const Bytes& key, std::size_t limit, double now) {
    auto [it, made] = provisional_.try_emplace(key);
    // The old index entry is found by its time and order, so it must go before both are
    // overwritten. The running order keeps keys noted at the same `now` apart.
    if (!made) provisionalByAge_.erase({it->second.at, it->second.order});
    it->second = {now, ++provisionalNoted_};
    provisionalByAge_.emplace(std::pair{now, it->second.order}, &it->first);
    if (provisional_.size() <= limit) return std::nullopt;
    return *provisionalByAge_.begin()->second;
}

void Guard::forgetProvisional(const Bytes& key) {
    const auto it = provisional_.find(key);
    if (it == provisional_.end()) return;
    // The index points at the key inside `provisional_`, so its entry is erased first.
    provisionalByAge_.erase({it->second.at, it->second.order});
    provisional_.erase(it);
}

Guard::Link Guard::admitLinkFrame(const Bytes& from, Wire::LinkKind kind, ByteView payload,
                                  bool ledgerAllowed, double now) {
    if (isBanned(from, now)) return Link::refuse;
    using K = Wire::LinkKind;
    if (kind == K::relayed) {
        // The first 32 bytes name whom the relay rate is charged to, and at least one byte must
        // follow them. The link is charged first, so a link over its rate cannot use up the
        // allowance of the sender it names.
        if (payload.size() < 33) return Link::refuse;
        return relayedVia_.take(from, 1, now) &&
                       relayedFrom_.take(Bytes(payload.begin(), payload.begin() + 32), 1, now)
                   ? Link::admit
                   : Link::refuse;
    }
    if (kind == K::gossip) return linkGossip_.take(from, 1, now) ? Link::admit : Link::refuse;
    // Refused before the packet rate is charged, so a ledger frame that is not allowed costs the
    // link no token.
    if (Wire::isLedger(kind) && !ledgerAllowed) return Link::refuse;
    // Only here does an exceeded rate give `overRate`, which lets the caller tell it from a plain
    // refusal.
    return linkPackets_.take(from, 1, now) ? Link::admit : Link::overRate;
}

bool Guard::mayAnswer(const Bytes& to, double cost, double now) {
    return answers_.take(to, cost, now);
}

bool Guard::mayCheckPath(double now) {
    return checkBudget_.take(1, now);
}

bool Guard::mayCheckItem(const Bytes& from, double now) {
    // The link's own rate comes first, so one busy link cannot drain the budget of checks that all
    // links share.
    if (linkItems_.take(from, 1, now) && itemChecks_.take(1, now)) return true;
    stats_.itemsRefused += 1;
    return false;
}

bool Guard::writerAllowed(const Bytes& writer, double now) {
    return writers_.take(writer, 1, now);
}

// Returns true only on the call that mutes the writer. With `dropsToMute` at 3, the first two
// counted items return false and the third mutes. An item that is not recent adds to the
// statistics but never toward a mute.
bool Guard::overAllowance(const Bytes& writer, std::uint64_t item, bool recent, double now) {
    stats_.itemsRefused += 1;
    if (!recent) return false;
    if (!refusedItems_.note(item, now)) return false;
    auto it = writerDrops_.find(writer);
    // The window runs from the first drop and does not slide: once `dropWindow` has passed since
    // then, counting starts again at zero.
    Drops drops =
        it == writerDrops_.end() || now - it->second.since > tuning_.dropWindow ? Drops{0, now} : it->second;
    drops.count += 1;
    if (drops.count < tuning_.dropsToMute) {
        writerDrops_[writer] = drops;
        return false;
    }
    // Erased so that the count starts afresh once the mute has run out.
    writerDrops_.erase(writer);
    muted_[writer] = now + tuning_.muteFor;
    stats_.writersMuted += 1;
    return true;
}

bool Guard::penalise(const Bytes& key, double points, double now) {
    auto it = scores_.find(key);
    const Score score = it == scores_.end() ? Score{0, now} : it->second;
    // Points fade by one a second and never below zero: 10 points at time 100 and 4 more at 106
    // make 10 - 6 + 4 = 8. A long quiet spell therefore earns no credit.
    const double total = std::max(0.0, score.points - (now - score.at)) + points;
    if (total < tuning_.banAt) {
        scores_[key] = Score{total, now};
        return false;
    }
    scores_.erase(key);
    banned_[key] = now + tuning_.banFor;
    stats_.peersBanned += 1;
    return true;
}

bool Guard::mayRelayGreeting(const Bytes& from, const Bytes& target, double now) {
    Bytes pair = from;
    // The sender and target joined form the table key, so each direction between two peers has an
    // allowance of its own.
    pair.insert(pair.end(), target.begin(), target.end());
    return relayGreetings_.take(pair, 1, now);
}

bool Guard::mayRelayReply(const Bytes& from, double now) {
    return relayReplies_.take(from, 1, now);
}

std::vector<Bytes> Guard::upkeep(double now) {
    // Checked on each call, ahead of the tidy interval. The turn overwrites the old key, so
    // cookies made two keys ago stop holding.
    if (now - cookieKeyAt_ > tuning_.cookieKeyTurn) {
        oldCookieKey_ = cookieKey_;
        cookieKey_ = freshKey();
        cookieKeyAt_ = now;
    }
    std::vector<Bytes> stale;
    if (now - lastTidy_ <= tuning_.guardTidyEvery) return stale;
    lastTidy_ = now;
    // Stale keys are only reported and stay in the table until forgetProvisional is called for
    // them. Between tidies the returned list is empty.
    for (const auto& [key, noted] : provisional_)
        if (now - noted.at > tuning_.provisionalFor) stale.push_back(key);
    std::erase_if(banned_, [now](const auto& kv) { return !(kv.second > now); });
    std::erase_if(muted_, [now](const auto& kv) { return !(kv.second > now); });
    // A score that has faded to zero weighs the same as none, so dropping it changes no later
    // penalty.
    std::erase_if(scores_, [now](const auto& kv) { return !(kv.second.points - (now - kv.second.at) > 0); });
    std::erase_if(writerDrops_,
                  [&](const auto& kv) { return !(now - kv.second.since < tuning_.dropWindow); });
    refusedItems_.tidy(now);
    std::erase_if(cookiesHeld_,
                  [&](const auto& kv) { return !(now - kv.second.at < tuning_.cookieHeldFor); });
    std::erase_if(cookieAnswered_,
                  [&](const auto& kv) { return !(now - kv.second < tuning_.cookieAnswerKept); });
    // Two loops are needed because tables keyed by endpoint and tables keyed by bytes are
    // different types, which one list of pointers cannot hold.
    for (auto* t : {&greetFromEndpoint_, &greetFromHost_, &greetTo_, &greetToSite_})
        t->tidy(now);
    for (auto* t : {&greetFromKey_, &linkPackets_, &linkGossip_, &relayedFrom_, &relayedVia_,
                    &relayGreetings_, &relayReplies_, &linkItems_, &writers_, &answers_})
        t->tidy(now);
    return stale;
}

} // namespace voveravu
