/*
 * Works out which cast members fill a race's empty places, so that peers with the same cast, race
 * key and category reach the same answer without asking each other. The key seeds a shuffle and a
 * starting phase, which give a fixed list of numbered slots with strengths. From that list open()
 * offers the slots still free, while kept() settles rival claims in the pen and isGenuine() checks
 * a rider's claim against its slot. A pen without a person keeps and opens no slots.
 */
#include "RovanCore/Bots/FieldFill.hpp"

#include "RovanCore/Support/LockedBox.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace rovancore {

namespace {

using SlotList = std::shared_ptr<const std::vector<FieldFill::Slot>>;

// Race key to that race's slots. Lists are built outside the lock; two threads building the same
// race store equal lists, and the later store wins.
LockedBox<std::unordered_map<std::uint64_t, SlotList>>& slotCache() {
    static LockedBox<std::unordered_map<std::uint64_t, SlotList>> cache;
    return cache;
}

// The golden-ratio step that spreads the slots' strengths evenly over the band.
constexpr double strengthStep = 0.61803398875;

std::vector<FieldFill::Slot> buildSlots(std::uint64_t key, std::optional<RiderCategory> category) {
    const auto all = BotCast::all();
    std::vector<const CastMember*> cast;
    cast.reserve(all.size());
    for (const CastMember& member : all)
        cast.push_back(&member);
    // Every peer must shuffle alike: a plain remainder of each draw, from the back.
    SeededRNG rng(key);
    // With k at 5 a draw of 13 gives 13 % 5 = 3, so the entries at 4 and 3 trade places. A draw is
    // made even when nothing moves. The loop ends at 2, since a single entry has nothing to trade
    // with.
    for (std::size_t k = cast.size(); k >= 2; --k) {
        const std::size_t other = static_cast<std::size_t>(rng.next() % k);
        if (other != k - 1) std::swap(cast[k - 1], cast[other]);
    }
    // Taken from the same generator after the shuffle; drawing it earlier would change both the
    // order and the strengths of every race.
    const double phase = rng.unit();
    const FieldFill::Band band = FieldFill::band(category);
    const std::size_t count = std::min(cast.size(), static_cast<std::size_t>(FieldFill::places));
    std::vector<FieldFill::Slot> slots;
    slots.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        // Only the fractional part counts: with a phase of 0.25 the first three slots get about
        // 0.25, 0.868 and 0.486. Even a field cut short after a few slots is therefore spread over
        // the band.
        const double spread = static_cast<double>(j) * strengthStep + phase;
        const double t = spread - std::floor(spread);
        // In category B, 0.25 gives 3.22 + 0.25 * 0.72 = 3.40 W/kg, and 0.868 gives 3.84 after
        // rounding to hundredths.
        const double wkg = std::round((band.low + t * (band.high - band.low)) * 100) / 100;
        // A weight of 1 kg makes the power itself the W/kg.
        const RiderCategory slotCategory = category.value_or(riderCategoryOf(wkg, 1));
        // Slot numbers start at 1, while the loop counts from 0.
        slots.push_back({static_cast<std::int64_t>(j) + 1, *cast[j], wkg, slotCategory});
    }
    return slots;
}

std::int64_t serverSize(const EventSpec& event) {
    return FieldFill::size(event, true);
}

bool hasPerson(std::span<const FieldFill::PenRider> pen) {
    return std::any_of(pen.begin(), pen.end(),
                       [](const FieldFill::PenRider& rider) { return rider.isPerson; });
}

// Goes by the missing slot and not by isPerson, so a bot that claims no slot takes up a place as
// well.
std::int64_t slotless(std::span<const FieldFill::PenRider> pen) {
    return std::count_if(pen.begin(), pen.end(),
                         [](const FieldFill::PenRider& rider) { return !rider.slot; });
}

} // namespace

std::size_t FieldFill::Slot::hash() const {
    ValueHash h;
    h.field(index).field(member).field(wkg).field(category);
    return h.value;
}

std::size_t FieldFill::PenRider::hash() const {
    ValueHash h;
    h.add(voveravu::BytesHash{}(key)).field(isPerson).field(slot).field(cast);
    return h.value;
}

// A private race is filled only when it is a practice.
bool FieldFill::fills(const EventSpec& event) {
    return isRace(event.mode) && (!event.isPrivate || event.isPractice());
}

std::int64_t FieldFill::size(const EventSpec& event, bool server) {
    if (!server) return deviceField;
    return event.category ? serverField : openField;
}

// The four category bands leave gaps, such as 3.94 to 4.02 between B and A, so a rounded strength
// never lands in a neighbour's band.
FieldFill::Band FieldFill::band(std::optional<RiderCategory> category) {
    if (!category) return {1.8, 4.6};
    switch (*category) {
    case RiderCategory::a:
        return {4.02, 4.8};
    case RiderCategory::b:
        return {3.22, 3.94};
    case RiderCategory::c:
        return {2.52, 3.14};
    case RiderCategory::d:
        break;
    }
    return {1.7, 2.44};
}

// Sixteen digits and the closing null fill the 17 characters. Key 255 gives "00000000000000ff";
// isGenuine() compares the whole text, so padding and letter case matter.
std::string FieldFill::tag(std::uint64_t key) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

std::vector<FieldFill::Slot> FieldFill::slots(const EventSpec& event) {
    const std::uint64_t key = event.race64();
    // The shared pointer is copied out under the lock, so the list stays alive if another thread
    // clears the cache meanwhile. The caller gets its own copy of the vector, which open() relies
    // on when it moves slots out.
    if (SlotList cached = slotCache().withLock([&](auto& cache) {
            const auto found = cache.find(key);
            return found == cache.end() ? SlotList{} : found->second;
        }))
        return *cached;
    auto built = std::make_shared<const std::vector<Slot>>(buildSlots(key, event.category));
    slotCache().withLock([&](auto& cache) {
        // The whole cache is dropped rather than single races, which costs only a rebuild. The
        // test comes before the store, so the map can reach cachedRaces + 1 entries.
        if (cache.size() > cachedRaces) cache.clear();
        cache[key] = built;
    });
    return *built;
}

std::vector<FieldFill::PenRider> FieldFill::kept(std::span<const PenRider> pen, std::int64_t size) {
    if (!hasPerson(pen)) return {};
    // Slot number to its claimant with the lowest key.
    std::map<std::int64_t, const PenRider*> claims;
    for (const PenRider& rider : pen) {
        if (!rider.slot) continue;
        const auto [at, added] = claims.emplace(*rider.slot, &rider);
        // The lowest key wins whatever the order of the pen, so peers that list the same riders
        // differently still agree.
        if (!added && rider.key < at->second->key) at->second = &rider;
    }
    // Riders without a slot come first. With a size of 10, three of them and claims on slots 1 to
    // 8, room is 7 and slot 8 is let go. A pen fuller than the size leaves 0, not a negative
    // number.
    const std::int64_t room = std::max<std::int64_t>(size - slotless(pen), 0);
    std::vector<PenRider> result;
    // The map is sorted by slot number, so the lowest slots are kept when room is short.
    for (const auto& [slot, rider] : claims) {
        if (static_cast<std::int64_t>(result.size()) >= room) break;
        result.push_back(*rider);
    }
    return result;
}

std::vector<FieldFill::PenRider> FieldFill::kept(std::span<const PenRider> pen, const EventSpec& race) {
    return kept(pen, serverSize(race));
}

bool FieldFill::keeps(voveravu::ByteView key, std::int64_t slot, std::span<const PenRider> pen,
                      const EventSpec& race) {
    const auto held = kept(pen, race);
    return std::any_of(held.begin(), held.end(), [&](const PenRider& rider) {
        return rider.slot == slot && std::equal(rider.key.begin(), rider.key.end(), key.begin(), key.end());
    });
}

std::vector<FieldFill::Slot> FieldFill::open(const EventSpec& event, std::span<const PenRider> pen,
                                             bool server) {
    if (!fills(event) || !hasPerson(pen)) return {};
    // Claims are judged by the server's size even when a device asks; only the number of free
    // places below depends on who asks.
    const auto held = kept(pen, serverSize(event));
    const std::int64_t taken = slotless(pen) + static_cast<std::int64_t>(held.size());
    // A size of 10 with two slotless riders and five kept claims leaves 3 places. Claims that
    // kept() turned down are not counted.
    const std::int64_t free = size(event, server) - taken;
    if (free < 1) return {};
    std::vector<Slot> result;
    for (Slot& slot : slots(event)) {
        if (static_cast<std::int64_t>(result.size()) >= free) break;
        const bool heldSlot = std::any_of(held.begin(), held.end(),
                                          [&](const PenRider& rider) { return rider.slot == slot.index; });
        // Searches the whole pen, not just the kept riders, so a cast member who is already there
        // in any role is not offered a second time.
        const bool present = std::any_of(pen.begin(), pen.end(),
                                         [&](const PenRider& rider) { return rider.cast == slot.member.id; });
        if (!heldSlot && !present) result.push_back(std::move(slot));
    }
    return result;
}

// Sorting the hosts by key lets devices with the same host list work out their turns alone. The
// first starts from deviceFrom, each later one deviceStep lower, and none goes below lastTurn. A
// device that is not among the hosts has no turn.
std::optional<double> FieldFill::deviceTurn(voveravu::ByteView me, std::span<const voveravu::Bytes> hosts) {
    // These are views into the hosts' keys, so sorting moves no key bytes and leaves the caller's
    // list as it was.
    std::vector<voveravu::ByteView> order(hosts.begin(), hosts.end());
    std::sort(order.begin(), order.end(), [](voveravu::ByteView x, voveravu::ByteView y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    const auto at = std::find_if(order.begin(), order.end(), [&](voveravu::ByteView key) {
        return std::equal(key.begin(), key.end(), me.begin(), me.end());
    });
    if (at == order.end()) return std::nullopt;
    const double position = static_cast<double>(at - order.begin());
    return std::max(lastTurn, deviceFrom - deviceStep * position);
}

bool FieldFill::isGenuine(const std::optional<std::string>& fill, std::optional<std::int64_t> slot,
                          const std::optional<std::string>& cast, const std::optional<std::string>& style,
                          std::optional<double> wkg, bool isBot, const EventSpec& race) {
    // Without a fill tag the rider claims no slot, so there is nothing to compare.
    if (!fill) return true;
    if (!isBot) return false;
    if (*fill != tag(race.race64()) || !slot) return false;
    const auto list = slots(race);
    // Searched by number instead of used as an index, so a slot of 0, a negative one or one past
    // the list finds nothing and is refused.
    const auto at = std::find_if(list.begin(), list.end(), [&](const Slot& s) { return s.index == *slot; });
    if (at == list.end()) return false;
    // An absent cast or style compares unequal to any text, so leaving one out fails the check.
    if (cast != at->member.id) return false;
    if (style != toRaw(at->member.style)) return false;
    // Absent never matches; neither does NaN.
    return std::fabs(wkg.value_or(-1) - at->wkg) <= wkgTolerance;
}

bool FieldFill::isGenuine(const rovanwire::PeerCard& card, const EventSpec& race) {
    return isGenuine(card.botFill, card.botSlot, card.botCast, card.botStyle, card.botWkg, card.bot == true,
                     race);
}

} // namespace rovancore
