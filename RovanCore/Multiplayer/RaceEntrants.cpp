/*
 * Holds race messages back until their sender has been seen in the same race. admit and note both
 * run track first, so whichever call brings a new race number wipes the old riders and their held
 * events. admit then files events of unseen senders in `waiting`, and note moves them out again.
 * waitingCount must stay equal to the sum of the list sizes, so a step that adds or removes events
 * changes it too.
 */
#include "RovanCore/Multiplayer/RaceEntrants.hpp"

#include <optional>

namespace rovancore {

namespace {

// `from` points into the examined event, so it is valid only as long as that event is.
struct Examined {
    const voveravu::Bytes* from;
    std::uint64_t race;
};

// The sender and race of a crossing, result or start; none for every other kind.
std::optional<Examined> examined(const NetEvent& event) {
    if (const auto* e = std::get_if<NetEvent::Crossing>(&event.value)) return Examined{&e->from, e->msg.race};
    if (const auto* e = std::get_if<NetEvent::Result>(&event.value)) return Examined{&e->from, e->msg.race};
    if (const auto* e = std::get_if<NetEvent::Start>(&event.value)) return Examined{&e->from, e->msg.race};
    return std::nullopt;
}

} // namespace

static_assert(sizeof(NetEvent) < 512, "the entrants' bound in bytes counts on small events");

void RaceEntrants::track(std::uint64_t next) {
    if (next == race) return;
    race = next;
    seen.clear();
    waiting.clear();
    waitingCount = 0;
}

bool RaceEntrants::admit(const NetEvent& event, std::uint64_t next) {
    track(next);
    const auto e = examined(event);
    if (!e || race == 0 || e->race != race) return true;
    if (seen.contains(*e->from)) return true;
    // Both limits are tested before the emplace, so a refused event leaves no empty list behind.
    if (waitingCount >= maxWaiting) return false;
    auto held = waiting.find(*e->from);
    if (held != waiting.end() && static_cast<std::int64_t>(held->second.size()) >= maxWaitingEach)
        return false;
    if (held == waiting.end()) held = waiting.emplace(*e->from, std::vector<NetEvent>{}).first;
    held->second.push_back(event);
    ++waitingCount;
    return false;
}

std::vector<NetEvent> RaceEntrants::note(const std::vector<PeerSnapshot>& peers, std::uint64_t next) {
    track(next);
    std::vector<NetEvent> released;
    if (race == 0) return released;
    for (const PeerSnapshot& peer : peers) {
        if (!peer.card || !peer.state || peer.state->race != race) continue;
        // A rider already seen has nothing waiting, since admit lets such a rider's events
        // straight through.
        if (!seen.insert(peer.key).second) continue;
        const auto held = waiting.find(peer.key);
        if (held == waiting.end()) continue;
        waitingCount -= static_cast<std::int64_t>(held->second.size());
        for (NetEvent& event : held->second)
            released.push_back(std::move(event));
        waiting.erase(held);
    }
    return released;
}

bool RaceEntrants::contains(voveravu::ByteView key) const {
    return seen.contains(voveravu::Bytes(key.begin(), key.end()));
}

} // namespace rovancore
