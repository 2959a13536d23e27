// The one memory budget of what peers make the monitor hold: the slots of the crossings, results,
// first-over and finish times and ratings charged to their writers (and linked nodes), what the
// stores with bounds of their own hold, what a slot costs, and the "[limits]" line.
#include "Monitor/MonitorModel.hpp"

#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace monitor {

using Store = PeerDataBudget::Store;

namespace {

// A red-black tree node's links and colour, and a hash node's link and hash.
constexpr std::int64_t treeNode = 32;
constexpr std::int64_t hashNode = 16;
// What the main queue's task and its closure add to an event.
constexpr std::int64_t taskBytes = 128;

// The heap bytes of a text beyond the inline buffer of short ones.
std::int64_t textBytes(const std::string& text) {
    return text.capacity() > 15 ? static_cast<std::int64_t>(text.capacity()) + 1 : 0;
}

std::int64_t textBytes(const std::optional<std::string>& text) {
    return text ? textBytes(*text) : 0;
}

std::int64_t bytesOf(const voveravu::Bytes& bytes) {
    return static_cast<std::int64_t>(bytes.capacity());
}

std::int64_t resultBytes(const rovanwire::ResultMsg& msg) {
    return static_cast<std::int64_t>(sizeof msg) + textBytes(msg.map) + textBytes(msg.mode) +
           textBytes(msg.name) + textBytes(msg.flag) + textBytes(msg.category) + textBytes(msg.series) +
           textBytes(msg.ageBand) + textBytes(msg.gender);
}

std::int64_t ratingBytes(const rovancore::RatingMsg& msg) {
    return static_cast<std::int64_t>(sizeof msg) + textBytes(msg.map) + textBytes(msg.route) +
           textBytes(msg.proof.samples);
}

// A rating slot's key: the writer's 64 hex digits, then the map.
constexpr std::size_t keyDigits = 64;

// The bytes the allocator keeps free in its heaps, whether or not their pages went back already.
std::int64_t freeHeapBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return static_cast<std::int64_t>(mallinfo2().fordblks);
#else
    return 0;
#endif
}

} // namespace

void MonitorModel::releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MonitorModel::boundArenas() {
#if defined(__GLIBC__)
    // glibc gives each thread that finds the heaps busy an arena of its own, up to eight a core.
    // Under a flood every queue's thread keeps one, and what each frees stays scattered among its
    // small blocks, where a trim finds few whole pages to return. Two arenas keep the queues'
    // threads out of each other's way and the free space together. Large blocks keep glibc's own
    // threshold: mapping each on its own made every one-second refresh fault its pages in anew.
    static const bool bounded = [] { return mallopt(M_ARENA_MAX, arenas) == 1; }();
    (void)bounded;
#endif
}

std::int64_t MonitorModel::eventBytes(const rovancore::NetEvent& event) {
    using rovancore::NetEvent;
    const std::int64_t own = static_cast<std::int64_t>(sizeof event) + taskBytes + bytesOf(event.via);
    return own + std::visit(
                     [](const auto& e) -> std::int64_t {
                         using E = std::decay_t<decltype(e)>;
                         if constexpr (std::is_same_v<E, NetEvent::Result>) {
                             return bytesOf(e.from) + resultBytes(e.msg);
                         } else if constexpr (std::is_same_v<E, NetEvent::Lap>) {
                             return bytesOf(e.from) + textBytes(e.msg.map) + textBytes(e.msg.name) +
                                    textBytes(e.msg.flag) + textBytes(e.msg.category) +
                                    (e.raw ? static_cast<std::int64_t>(e.raw->size()) : 0);
                         } else if constexpr (std::is_same_v<E, NetEvent::Rating>) {
                             return bytesOf(e.from) + ratingBytes(e.msg) +
                                    (e.raw ? static_cast<std::int64_t>(e.raw->size()) : 0);
                         } else if constexpr (std::is_same_v<E, NetEvent::Report>) {
                             return bytesOf(e.from) + textBytes(e.msg.target);
                         } else if constexpr (std::is_same_v<E, NetEvent::HideList>) {
                             // Signed by a maintainer; a rough size is enough.
                             return static_cast<std::int64_t>(e.list.entries.size() +
                                                              (e.list.maps ? e.list.maps->size() : 0)) *
                                    128;
                         } else if constexpr (std::is_same_v<E, NetEvent::Archived>) {
                             return bytesOf(e.writer) + static_cast<std::int64_t>(e.item.body.size()) +
                                    (e.raw ? static_cast<std::int64_t>(e.raw->size()) : 0);
                         } else if constexpr (std::is_same_v<E, NetEvent::Delivered>) {
                             return static_cast<std::int64_t>(e.ids.size()) * 32 + bytesOf(e.by);
                         } else if constexpr (std::is_same_v<E, NetEvent::Joined> ||
                                              std::is_same_v<E, NetEvent::Left>) {
                             return bytesOf(e.key);
                         } else if constexpr (std::is_same_v<E, NetEvent::Thumbs>) {
                             return bytesOf(e.from) + textBytes(e.msg.to);
                         } else {
                             return bytesOf(e.from);
                         }
                     },
                     event.value);
}

void MonitorModel::setPeerDataMB(std::int64_t megabytes) {
    if (megabytes < 1 || megabytes > maxPeerDataMB) megabytes = PeerDataBudget::defaultMegabytes;
    if (megabytes == peerDataMB_) return;
    peerDataMB_ = megabytes;
    try {
        settings_->setInteger(peerDataKey, megabytes);
    } catch (const std::exception&) {
        // A store that refuses the value leaves the setting for this run.
    }
    budget_.setLimit(megabytes * PeerDataBudget::megabyte);
    intake_->limit = budget_.limit() / PeerDataBudget::linkPart;
    settleBudget();
    changed();
}

PeerDataBudget::Holders MonitorModel::holdersOf(const voveravu::Bytes& writer,
                                                const voveravu::Bytes& via) const {
    PeerDataBudget::Holders holders;
    holders.writer = voveravu::hex(writer);
    const bool seen = names_.contains(holders.writer) || ratings_.witness.keys.contains(holders.writer);
    if (!seen) holders.link = via.empty() ? std::string("unknown") : voveravu::hex(via);
    return holders;
}

void MonitorModel::charge(Store store, std::uint64_t race, const std::string& key,
                          const PeerDataBudget::Holders& holders) {
    // The key of a per-race map: its node, the key's text and the race map's share.
    const std::int64_t keyed = treeNode + static_cast<std::int64_t>(sizeof(std::string)) + textBytes(key);
    std::int64_t bytes = 0;
    switch (store) {
    case Store::crossings: {
        const auto& list = crossings_.at(race).at(key);
        bytes =
            keyed + static_cast<std::int64_t>(sizeof list + list.capacity() * sizeof(rovanwire::CrossingMsg));
        break;
    }
    case Store::results:
        bytes = keyed + resultBytes(results_.at(race).at(key));
        break;
    case Store::firstOver:
    case Store::finishTimes:
        bytes = keyed + static_cast<std::int64_t>(sizeof(double));
        break;
    case Store::ratings: {
        const auto writer = voveravu::fromHex(key.substr(0, keyDigits));
        const auto entry = writer ? ratings_.book.rating(*writer, key.substr(keyDigits)) : std::nullopt;
        if (!entry) return;
        // The slot's copy of the key and map, the book's two orders and its hash node; and the
        // rating's part of the book's file, which is made whole in memory once a minute to be written.
        bytes = static_cast<std::int64_t>(sizeof *entry) + bytesOf(entry->key) + bytesOf(entry->raw) +
                ratingBytes(entry->rating) + bytesOf(entry->key) + textBytes(entry->rating.map) +
                2 * treeNode + hashNode + 64 +
                static_cast<std::int64_t>(rovancore::RatingBook::fileBytes(*entry));
        break;
    }
    }
    budget_.charge({store, race, key}, holders, bytes);
    settleBudget();
}

void MonitorModel::settleBudget() {
    const PeerDataBudget::Dropped dropped = budget_.settle([this](const auto& slot) { dropSlot(slot); });
    if (dropped.slots == 0) return;
    changed();
    const double at = now();
    if (at - limitsLineAt_ < limitsLineEvery) return;
    limitsLineAt_ = at;
    std::vector<std::pair<std::int64_t, std::string>> largest;
    for (const auto& [holder, bytes] : dropped.byHolder)
        largest.emplace_back(bytes, holder);
    std::sort(largest.rbegin(), largest.rend());
    std::string line =
        "[limits] peers' data at " + std::to_string(peerDataMB_) + " MB: dropping the oldest of ";
    for (std::size_t i = 0; i < largest.size() && i < 3; ++i)
        line += (i ? ", " : "") + largest[i].second;
    if (largest.size() > 3) line += " and " + std::to_string(largest.size() - 3) + " more";
    options_.print(line);
}

void MonitorModel::dropSlot(const PeerDataBudget::Slot& slot) {
    switch (slot.store) {
    case Store::crossings:
        if (auto race = crossings_.find(slot.race); race != crossings_.end()) {
            if (auto list = race->second.find(slot.key); list != race->second.end()) {
                crossingCount_ -= list->second.size();
                race->second.erase(list);
            }
            if (race->second.empty()) crossings_.erase(race);
        }
        break;
    case Store::results:
        if (auto race = results_.find(slot.race); race != results_.end()) {
            race->second.erase(slot.key);
            if (race->second.empty()) results_.erase(race);
        }
        break;
    case Store::firstOver:
    case Store::finishTimes:
        calls_.forget(slot.race, slot.key, slot.store == Store::finishTimes);
        break;
    case Store::ratings:
        if (const auto writer = voveravu::fromHex(slot.key.substr(0, keyDigits));
            writer && ratings_.book.erase(*writer, slot.key.substr(keyDigits)))
            ratingsDirty_ = true;
        break;
    }
}

void MonitorModel::syncBudget() {
    auto inRace = [](const auto& stores, const PeerDataBudget::Slot& slot) {
        const auto race = stores.find(slot.race);
        return race != stores.end() && race->second.contains(slot.key);
    };
    budget_.retain(Store::crossings, [&](const auto& slot) { return inRace(crossings_, slot); });
    budget_.retain(Store::results, [&](const auto& slot) { return inRace(results_, slot); });
    budget_.retain(Store::firstOver, [&](const auto& slot) { return inRace(calls_.firstOver(), slot); });
    budget_.retain(Store::finishTimes, [&](const auto& slot) { return inRace(calls_.finishTimes(), slot); });
    budget_.retain(Store::ratings, [&](const auto& slot) {
        const auto writer = voveravu::fromHex(slot.key.substr(0, keyDigits));
        return writer && ratings_.book.holds(*writer, slot.key.substr(keyDigits));
    });
}

std::int64_t MonitorModel::reservedBytes() const {
    // Commentary lines: at most maxLines for each of maxRaces races.
    std::int64_t bytes = 0;
    for (const auto& [race, lines] : commentary_.commentary()) {
        bytes += treeNode + static_cast<std::int64_t>(sizeof lines + lines.capacity() * sizeof(LogLine));
        for (const LogLine& line : lines)
            bytes += textBytes(line.symbol) + textBytes(line.text);
    }
    // The rider witness, trimmed to its own maxKeys.
    bytes += static_cast<std::int64_t>(ratings_.witness.keys.size()) *
             (hashNode +
              static_cast<std::int64_t>(sizeof(std::pair<std::string, rovancore::RatingWitness::Seen>)) +
              static_cast<std::int64_t>(keyDigits) + 1);
    // The reports, at most maxReports.
    for (const NameReport& report : reports_)
        bytes += static_cast<std::int64_t>(sizeof report) + textBytes(report.target) +
                 textBytes(report.reporter) + textBytes(report.reason);
    // The nodes' gossip stores and the archive's records of strangers, as their last snapshots
    // give them.
    bytes += snap_.itemBytesHeld + relaySnap_.itemBytesHeld + relaySnap_.archive.strangerBytes;
    return bytes + intake_->held.load();
}

void MonitorModel::giveMemoryBack() {
    const double at = now();
    if (at - trimmedAt_ < trimEvery) return;
    trimmedAt_ = at;
    // Not only what left the budget: the minute's work (the ratings file's bytes among it) frees
    // several MB that the budget never saw, and after a flood the stores shrink a little at a time.
    if (freeHeapBytes() > trimAbove) releaseFreeMemory();
}

} // namespace monitor
