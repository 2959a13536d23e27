// One memory budget, in bytes, for what other nodes make the monitor hold: every store that peers
// feed reports each of its slots here (a race's crossings from one writer, a result, a rating...)
// with an estimate of its bytes and the holders it is charged to: its writer and, for a writer we
// have not seen riding, the linked node that passed it on. A writer may hold at most
// 1/writerPart of the budget and a linked node 1/linkPart; past either, that holder's oldest slots
// go. When the whole budget is reached, the oldest slots of the largest holders go first. Stores
// bounded by rules of their own report their bytes as reserved and are never asked to drop.
//
// A plain value on the model's main queue. The budget never touches the stores itself: settle()
// names each slot to drop through a callback, after the slot has left the budget.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace monitor {

class PeerDataBudget {
public:
    enum class Store : std::uint8_t { crossings, results, firstOver, finishTimes, ratings };

    // One slot of one store: the race (0 where a store has none) and the store's own key.
    struct Slot {
        Store store = Store::crossings;
        std::uint64_t race = 0;
        std::string key;
        auto operator<=>(const Slot&) const = default;
    };

    // Whom a slot is charged to: its writer's key in hex and, when not empty, a linked node's key.
    struct Holders {
        std::string writer;
        std::string link;
    };

    static constexpr std::int64_t megabyte = 1 << 20;
    static constexpr std::int64_t defaultMegabytes = 64;
    static constexpr std::int64_t writerPart = 128; // a writer holds at most 1/128 of the budget
    static constexpr std::int64_t linkPart = 16;    // a linked node at most 1/16
    // The stores that keep bounds of their own get theirs from the budget: each of the server's two
    // gossip stores 1/gossipPart, the ledger archive's records of strangers 1/strangersPart (and a
    // stranger 1/writerPart of that). What they hold counts as reserved.
    static constexpr std::int64_t gossipPart = 4;
    static constexpr std::int64_t strangersPart = 8;
    // What the budget's own books cost per slot (its tree node, the copy of its key, its holders'
    // ids and their age-order nodes) and per holder (its hash node, id, orders), counted with them.
    static constexpr std::int64_t slotOverhead = 448;
    static constexpr std::int64_t holderOverhead = 512;

    explicit PeerDataBudget(std::int64_t limit = defaultMegabytes * megabyte);

    std::int64_t limit() const { return limit_; }
    void setLimit(std::int64_t bytes);
    // Everything held: the slots, the budget's own books and the reserved bytes.
    std::int64_t held() const { return held_ + reserved_; }
    std::int64_t heldIn(Store store) const;
    // The bytes charged to a writer or a linked node (by its key in hex).
    std::int64_t heldBy(std::string_view holder) const;
    std::size_t slots() const { return slots_.size(); }
    bool holds(const Slot& slot) const { return slots_.contains(slot); }

    // The bytes of the stores that keep their own bounds.
    void setReserved(std::int64_t bytes);

    // A new slot, charged to its holders, or a slot's new size (its holders stay those it was made
    // with, and so does its age).
    void charge(const Slot& slot, const Holders& holders, std::int64_t bytes);
    // A slot its store dropped on its own.
    void release(const Slot& slot);
    // Releases every slot of the store that `keep` refuses.
    void retain(Store store, const std::function<bool(const Slot&)>& keep);
    void clear(Store store);

    // What one settle dropped to keep the whole budget (not the holders' shares): per holder, as a
    // writer's or node's short key, the bytes that went.
    struct Dropped {
        std::map<std::string, std::int64_t> byHolder;
        std::int64_t slots = 0;
        bool operator==(const Dropped&) const = default;
    };
    // Drops the oldest slots of the holders over their share, then of the largest holders while the
    // whole is over the budget, each through `drop`.
    Dropped settle(const std::function<void(const Slot&)>& drop);

private:
    struct Holder {
        bool link = false;
        std::int64_t bytes = 0;
        std::set<std::pair<std::uint64_t, const Slot*>> oldest; // by age
    };
    struct Held {
        std::int64_t bytes = 0;
        std::uint64_t age = 0;
        std::string writer; // holder ids
        std::string link;
    };

    std::int64_t share(const Holder& holder) const;
    void add(const std::string& id, bool link, std::int64_t bytes, std::uint64_t age, const Slot* slot);
    void take(const std::string& id, std::int64_t bytes, std::uint64_t age, const Slot* slot);
    void resize(const std::string& id, std::int64_t change);
    void erase(std::map<Slot, Held>::iterator held);
    // Drops the holder's oldest slot; gives its bytes.
    std::int64_t dropOldest(const std::string& id, const std::function<void(const Slot&)>& drop);

    std::int64_t limit_;
    std::int64_t held_ = 0;
    std::int64_t reserved_ = 0;
    std::uint64_t nextAge_ = 0;
    std::map<Slot, Held> slots_;
    std::unordered_map<std::string, Holder> holders_;
    // Holders by size, and among holders of one size the one with the oldest slot last.
    using SizeKey = std::tuple<std::int64_t, std::uint64_t, std::string>;
    static SizeKey sizeKey(const std::string& id, const Holder& holder);
    std::set<SizeKey> bySize_;
    std::unordered_set<std::string> touched_; // holders grown since the last settle
    std::map<Store, std::int64_t> perStore_;
};

} // namespace monitor
