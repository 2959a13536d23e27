/*
 * Runs a catch-up round as queues of asks that turn into flights. begin queues the root digest
 * ask, next moves one queued ask into flights, and both answered overloads take the matching
 * flight out and queue the next deeper asks. arrived strikes fetched slots off, while busy and
 * expire put unanswered asks back in their source's queues. The round ends in finishIfDone once
 * neither flights nor queues hold anything, so an ask must sit in one of the two or be given up.
 */
#include "VoverAvu/Archive/ArchiveSync.hpp"

#include "VoverAvu/Wire/ArchiveMessages.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <algorithm>

namespace voveravu {

namespace {

bool hasWork(const ArchiveSync::Source& s) {
    return !s.gets.empty() || !s.entries.empty() || !s.digests.empty() || !s.gather.empty();
}

template <typename Pred>
std::optional<ArchiveSync::Flight> takeFlight(std::vector<ArchiveSync::Flight>& flights, Pred matches) {
    auto it = std::find_if(flights.begin(), flights.end(), matches);
    if (it == flights.end()) return std::nullopt;
    ArchiveSync::Flight flight = std::move(*it);
    flights.erase(it);
    return flight;
}

} // namespace

// The bucket's second argument is the smaller of rate and window, but at least 1, as next spends
// whole tokens: 0.5 per second gives 1, and 50 per second with a window of 8 gives 8.
ArchiveSync::ArchiveSync(double now, double firstSync, double perSecond, std::int64_t window)
    : nextRound(now + firstSync),
      rate(perSecond, std::max(1.0, std::min(perSecond, static_cast<double>(window))), now) {}

// A gather list counts as one ask whatever its length, since next sends it as a single get: two
// gets, one listing and 30 gathered slots make 4.
std::int64_t ArchiveSync::queued() const {
    std::int64_t n = 0;
    for (const auto& [key, s] : sources)
        n += static_cast<std::int64_t>(s.gets.size() + s.entries.size() + s.digests.size()) +
             (s.gather.empty() ? 0 : 1);
    return n;
}

// Clearing flights means that a late answer to an earlier round's ask finds no match, unless the
// same ask has been sent again.
void ArchiveSync::begin(const Key& peer) {
    running = true;
    primary = peer;
    differed = false;
    pulled = 0;
    sources.clear();
    order.clear();
    flights.clear();
    add(peer);
    sources[peer].digests.push_back({Ask::digests(0, 0), 0});
}

// sources and order must name the same peers: the map has no stable order, so next takes its turns
// from the vector.
void ArchiveSync::add(const Key& peer) {
    if (sources.count(peer)) return;
    sources.emplace(peer, Source{});
    order.push_back(peer);
}

// Hands out at most one ask per call, so the owner calls again until it gets nothing. Sources are
// tried in turn, starting after the one served last; a busy or idle source is passed over without
// using a token.
std::optional<ArchiveSync::Next> ArchiveSync::next(double now, std::int64_t window, TokenBucket& intake) {
    if (!running || static_cast<std::int64_t>(flights.size()) >= window || order.empty()) return std::nullopt;
    const double level = rate.available(now);
    if (level < 1) return std::nullopt;

    const std::size_t count = order.size();
    const std::size_t start = static_cast<std::size_t>(turn < 0 ? 0 : turn) % count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = (start + i) % count;
        auto it = sources.find(order[index]);
        if (it == sources.end()) continue;
        Source& source = it->second;
        if (now < source.busyUntil || !hasWork(source)) continue;

        // Gathered slots become a get only if this source is the one chosen.
        const bool fromGather = source.gets.empty() && source.entries.empty() && source.digests.empty();
        std::optional<Pending> chosen;
        std::vector<Pending>* list = nullptr;
        const std::size_t getSlots = fromGather
                                         ? source.gather.size()
                                         : (source.gets.empty() ? 0 : source.gets.back().ask.slots.size());
        if (fromGather || !source.gets.empty()) {
            // The cost is one intake token per slot, capped at the burst. Without the cap a get of
            // 200 slots could never be paid from a bucket that holds 100.
            const double cost = std::min(intake.burst, static_cast<double>(getSlots));
            const double intakeLevel = intake.available(now);
            if (intakeLevel >= cost) {
                intake.tokens = intakeLevel - cost;
                intake.at = now;
                chosen = fromGather ? Pending{Ask::get(source.gather), 0} : source.gets.back();
                if (!fromGather) list = &source.gets;
            }
        }
        // When intake is short, listings and digests still go out. Taking the deepest kind first,
        // and from the back, finishes one branch before opening others and keeps the queues short.
        if (!chosen && !source.entries.empty()) {
            chosen = source.entries.back();
            list = &source.entries;
        } else if (!chosen && !source.digests.empty()) {
            chosen = source.digests.back();
            list = &source.digests;
        }
        if (!chosen) continue;

        // No list means the ask was copied from gather, which must be emptied now or the same
        // slots would be sent twice.
        if (list)
            list->pop_back();
        else
            source.gather.clear();
        rate.tokens = level - 1;
        rate.at = now;
        turn = static_cast<std::int64_t>((index + 1) % count);
        Flight flight{order[index], chosen->ask, now, {}, chosen->tries};
        // Only a get waits slot by slot; the other kinds are done with one matching answer.
        if (chosen->ask.kind == Ask::Kind::get)
            flight.waiting.insert(chosen->ask.slots.begin(), chosen->ask.slots.end());
        flights.push_back(std::move(flight));
        mostInFlight = std::max(mostInFlight, static_cast<std::int64_t>(flights.size()));
        ++sent;
        return Next{order[index], std::move(chosen->ask)};
    }
    return std::nullopt;
}

// Takes the digests under one node and queues an ask for each child that differs. The flight is
// removed first, so a repeated answer returns false; true only says that the answer was expected,
// even if nothing differs.
bool ArchiveSync::answered(std::uint8_t level, std::uint16_t node,
                           const std::vector<ArchiveStore::Digest>& digests, const Key& from,
                           const ArchiveStore& store, const std::vector<Key>& helpers,
                           std::int64_t maxSources) {
    const Ask asked = Ask::digests(level, node);
    auto flight = takeFlight(flights, [&](const Flight& f) { return f.peer == from && f.ask == asked; });
    if (!flight) return false;

    const std::vector<int> children = store.differing(level, node, digests);
    // Without the source check, the sources[from] lookups below would create a source that order
    // doesn't know, and its queue would never drain.
    if (children.empty() || !sources.count(from)) return true;

    if (level == 0) {
        if (primary && *primary == from) differed = true;
        std::vector<Key> askers{from};
        // Helpers join only when there are at least two branches to share, and only up to
        // maxSources.
        if (children.size() >= 2) {
            std::int64_t room =
                std::max<std::int64_t>(0, maxSources - static_cast<std::int64_t>(sources.size()));
            for (const Key& helper : helpers) {
                if (room <= 0) break;
                if (helper == from || sources.count(helper)) continue;
                add(helper);
                askers.push_back(helper);
                --room;
            }
        }
        // Branches are dealt round the askers: with children 2, 5, 9 and two askers, the first
        // gets 2 and 9, the second 5.
        for (std::size_t j = 0; j < children.size(); ++j)
            sources[askers[j % askers.size()]].digests.push_back(
                {Ask::digests(1, static_cast<std::uint16_t>(children[j])), 0});
    } else if (level == 1) {
        Source& source = sources[from];
        // Child c of node n is 16 * n + c one level down: child 5 of node 3 is node 53, and child
        // 5 of that is leaf 853.
        for (int c : children)
            source.digests.push_back({Ask::digests(2, static_cast<std::uint16_t>(16 * node + c)), 0});
    } else if (level == 2) {
        Source& source = sources[from];
        for (int c : children)
            source.entries.push_back(
                {Ask::entries(static_cast<std::uint16_t>(16 * node + c), ArchiveSlot::zero), 0});
    }
    return true;
}

std::optional<std::vector<ArchiveStore::Entry>>
ArchiveSync::answered(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                      const std::vector<ArchiveStore::Entry>& entries, const Key& from,
                      const ArchiveStore& store, std::int64_t getSize,
                      const std::map<ArchiveSlot, std::uint64_t>& refused) {
    const Ask asked = Ask::entries(leaf, cursor);
    auto flight = takeFlight(flights, [&](const Flight& f) { return f.peer == from && f.ask == asked; });
    if (!flight) return std::nullopt;

    std::vector<ArchiveStore::Entry> theirs;
    // Entries of another leaf or from before the cursor are ignored, so an answer counts only for
    // the range that was asked.
    for (const auto& e : entries)
        if (e.slot.leaf() == leaf && !(e.slot < cursor)) theirs.push_back(e);
    const bool paging = more && !theirs.empty();

    ArchiveStore::Comparison comparison = store.compare(theirs, leaf, cursor, paging);
    std::vector<ArchiveSlot>& want = comparison.want;
    if (!refused.empty()) {
        // A slot refused before is skipped only at the very version refused: refused at 700 and
        // listed at 700 is dropped, listed at 701 is fetched. If a slot is listed twice, its
        // highest version decides.
        std::map<ArchiveSlot, std::uint64_t> listed;
        for (const auto& e : theirs) {
            auto [it, fresh] = listed.emplace(e.slot, e.version);
            if (!fresh) it->second = std::max(it->second, e.version);
        }
        std::erase_if(want, [&](const ArchiveSlot& slot) {
            auto r = refused.find(slot);
            auto l = listed.find(slot);
            return r != refused.end() && l != listed.end() && r->second == l->second;
        });
    }

    auto it = sources.find(from);
    if (it != sources.end()) {
        Source& source = it->second;
        if (paging) {
            // The greatest slot is searched for, not read from the end, so the peer's order
            // doesn't matter. The next page starts just past it, so the cursor moves forward with
            // each page.
            ArchiveSlot greatest = theirs.front().slot;
            for (const auto& e : theirs)
                greatest = std::max(greatest, e.slot);
            int& pages = source.leafPages[leaf];
            ++pages;
            auto following = greatest.next();
            if (following && pages < maxLeafPages)
                source.entries.push_back({Ask::entries(leaf, *following), 0});
        }
        // At least 1 and at most the wire's limit. With 100, a run of 250 wanted slots makes two
        // gets and leaves 50 in gather, where slots from later leaves can join them.
        const std::size_t n =
            static_cast<std::size_t>(std::clamp<std::int64_t>(getSize, 1, ArchiveWire::maxWant));
        for (const ArchiveSlot& slot : want) {
            source.gather.push_back(slot);
            if (source.gather.size() >= n) {
                source.gets.push_back({Ask::get(std::move(source.gather)), 0});
                source.gather.clear();
            }
        }
    }
    return std::move(comparison.offer);
}

// Stored records count as pulled during a round even if no flight waited for them. The slot is
// then struck from the flight that waits for it or, failing that, from a queued get.
bool ArchiveSync::arrived(const ArchiveSlot& slot, const Key& from, double now, bool stored) {
    auto sourceIt = sources.find(from);
    if (stored && running && sourceIt != sources.end()) {
        ++pulled;
        ++totalPulled;
    }
    for (auto it = flights.begin(); it != flights.end(); ++it) {
        if (it->peer != from || !it->waiting.count(slot)) continue;
        it->waiting.erase(slot);
        // Each arrival restarts the timeout, so a large get doesn't expire while its records are
        // still coming in.
        it->at = now;
        if (it->waiting.empty()) flights.erase(it);
        return true;
    }
    if (sourceIt != sources.end()) {
        auto& gets = sourceIt->second.gets;
        for (auto it = gets.rbegin(); it != gets.rend(); ++it) {
            auto& slots = it->ask.slots;
            auto found = std::find(slots.begin(), slots.end(), slot);
            if (found == slots.end()) continue;
            slots.erase(found);
            // base() of the following reverse iterator points at this same element. The erase
            // invalidates the iterators, hence the break.
            if (slots.empty()) gets.erase(std::next(it).base());
            break;
        }
    }
    return false;
}

// A get goes back with just the slots still waiting: if 97 of 100 came, 3 are asked again.
void ArchiveSync::requeue(Source& source, const Ask& ask, std::int64_t tries,
                          const std::set<ArchiveSlot>& waiting) {
    switch (ask.kind) {
    case Ask::Kind::digests:
        source.digests.push_back({ask, tries});
        break;
    case Ask::Kind::entries:
        source.entries.push_back({ask, tries});
        break;
    case Ask::Kind::get:
        if (!waiting.empty())
            source.gets.push_back(
                {Ask::get(std::vector<ArchiveSlot>(waiting.begin(), waiting.end())), tries});
        break;
    }
}

void ArchiveSync::busy(std::uint8_t kind, const Key& from, double until) {
    auto it = sources.find(from);
    if (it == sources.end()) return;
    Source& source = it->second;
    // A later refusal can lengthen the pause but not shorten it.
    source.busyUntil = std::max(source.busyUntil, until);

    auto answersTo = [kind](const Ask& ask) {
        switch (ask.kind) {
        case Ask::Kind::digests:
            return kind == static_cast<std::uint8_t>(Wire::LinkKind::ledgerDigests);
        case Ask::Kind::entries:
            return kind == static_cast<std::uint8_t>(Wire::LinkKind::ledgerEntries);
        case Ask::Kind::get:
            return kind == static_cast<std::uint8_t>(Wire::LinkKind::ledgerWant);
        }
        return false;
    };
    // Refused asks keep their tries, so being turned away doesn't use up the resends that expire
    // allows.
    std::vector<Flight> kept;
    for (auto& flight : flights) {
        if (flight.peer == from && answersTo(flight.ask))
            requeue(source, flight.ask, flight.tries, flight.waiting);
        else
            kept.push_back(std::move(flight));
    }
    flights = std::move(kept);
}

void ArchiveSync::expire(double now, double timeout) {
    std::vector<Flight> expired, kept;
    for (auto& flight : flights)
        (now - flight.at > timeout ? expired : kept).push_back(std::move(flight));
    flights = std::move(kept);
    for (const auto& flight : expired) {
        auto it = sources.find(flight.peer);
        // Sent at most three times; after that the branch waits for a later round.
        if (flight.tries <= 1 && it != sources.end())
            requeue(it->second, flight.ask, flight.tries + 1, flight.waiting);
    }
}

void ArchiveSync::drop(const Key& peer) {
    sources.erase(peer);
    std::erase(order, peer);
    std::erase_if(flights, [&](const Flight& f) { return f.peer == peer; });
    // The order may now be shorter than turn; the empty case is split off because a modulo by zero
    // is undefined.
    turn = order.empty() ? 0 : turn % static_cast<std::int64_t>(order.size());
}

bool ArchiveSync::finishIfDone(double now, double every) {
    if (!running || !flights.empty() || queued() != 0) return false;
    running = false;
    ++rounds;
    // Another round is due at once only if this one stored something and the primary's root
    // differed. A round that stored nothing waits for `every`, which stops endless rounds over
    // records we don't take.
    nextRound = pulled > 0 && differed ? now : now + every;
    sources.clear();
    order.clear();
    turn = 0;
    return true;
}

} // namespace voveravu
