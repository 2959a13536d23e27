// The archive in memory: at most one live record per slot, per-writer and total quotas, a digest tree
// of 16 top nodes, 256 mid nodes and 4096 leaves for catch-up, and the client's delivery tracking.
// A plain value owned by the node's archive and used only on the node's queue; records share their
// raw packet (one immutable buffer each) with every other holder and are never deep-copied here.
#pragma once

#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"

#include <climits>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace voveravu {

class ArchiveStore {
public:
    static constexpr int leafCount = ArchiveTree::leafCount;
    static constexpr int midCount = ArchiveTree::midCount;
    static constexpr int topCount = ArchiveTree::topCount;
    static constexpr int fanOut = ArchiveTree::fanOut;

    // A signed item packet as the archive holds it. `id` is the first 8 bytes of SHA-256 of `raw`
    // as a big-endian number (the gossip store's id form); `time` is the signer's stamp in
    // milliseconds and the record's version.
    struct Record {
        SharedBytes raw;
        std::uint64_t id = 0;
        Key32 writer{};
        std::uint8_t topic = 0;
        std::uint64_t time = 0;

        Record() = default;
        Record(SharedBytes raw, const Key32& writer, std::uint8_t topic, std::uint64_t time);

        ByteView bytes() const { return raw ? ByteView(*raw) : ByteView(); }
        std::int64_t size() const { return raw ? static_cast<std::int64_t>(raw->size()) : 0; }
        Bytes idBytes() const;
        // Later time wins; equal times go to the greater id. Never newer than itself.
        bool isNewer(const Record& other) const {
            return time != other.time ? time > other.time : id > other.id;
        }
        // Compares the packet's bytes, not the buffer's address.
        bool operator==(const Record& other) const;
    };

    using Entry = ArchiveEntry;
    using Digest = ArchiveDigest;

    struct Delivery {
        // Archive key -> wall-clock seconds when it became known that the archive holds the record.
        std::map<Bytes, double> takenBy;
        // Wall-clock seconds of the last offer; 0 when never offered.
        double lastOffered = 0;
        bool operator==(const Delivery&) const = default;
    };

    struct Outcome {
        enum class Kind : std::uint8_t { stored, held, writerFull, full };
        Kind kind = Kind::held;
        bool replaced = false; // with `stored`: an older record of the slot was displaced

        static Outcome stored(bool replaced) { return {Kind::stored, replaced}; }
        static Outcome held() { return {Kind::held, false}; }
        static Outcome writerFull() { return {Kind::writerFull, false}; }
        static Outcome full() { return {Kind::full, false}; }
        bool isStored() const { return kind == Kind::stored; }
        bool operator==(const Outcome&) const = default;
    };

    struct Page {
        std::vector<Entry> entries;
        bool more = false;
    };

    struct Comparison {
        std::vector<ArchiveSlot> want; // theirs, newer or missing here
        std::vector<Entry> offer;      // ours, newer or missing there
    };

    using ExemptRule = std::function<bool(ByteView writer)>;
    // Whether a writer has done more than write records (the owner knows it by other means).
    using KnownRule = std::function<bool(ByteView writer)>;

    // What a held record costs beside its bytes: its place in a chunk, its index entry and leaf
    // slot, and the shared buffer's control block and allocation.
    static constexpr std::int64_t recordOverhead = 208;
    // What a writer costs in the books of strangers' bytes.
    static constexpr std::int64_t strangerOverhead = 80;

    // Quotas; the owner sets them before filling the store.
    std::int64_t maxPerWriter = 5'000;
    std::int64_t maxRecords = 20'000'000;
    ExemptRule exempt; // empty: no writer is exempt
    std::int64_t maxPerExempt = 2'000'000;
    std::int64_t maxBytes = 8'000'000'000;
    bool tracksDeliveries = false;
    // Records of strangers, writers neither `known` nor exempt, are held within these bounds of
    // their bytes with recordOverhead each, in all and per writer. An empty rule knows every writer.
    KnownRule known;
    std::int64_t maxStrangerBytes = INT64_MAX;
    std::int64_t maxPerStrangerBytes = INT64_MAX;
    // Off while a server loads its own log: those records were admitted once already.
    bool boundsStrangers = true;

    ArchiveStore();

    Outcome insert(Record record, const ArchiveSlot& slot);
    std::optional<Record> remove(const ArchiveSlot& slot);
    // Valid until the store next changes.
    const Record* record(const ArchiveSlot& slot) const;

    std::int64_t count() const { return static_cast<std::int64_t>(count_); }
    std::int64_t writerCount() const { return static_cast<std::int64_t>(perWriter_.size()); }
    bool isEmpty() const { return count_ == 0; }
    std::int64_t bytes() const { return bytes_; }
    // What strangers' records hold in memory, with their overheads.
    std::int64_t strangerBytes() const { return strangerBytes_; }
    std::int64_t strangerBytes(const Key32& writer) const;
    const std::map<std::uint8_t, std::int64_t>& perTopic() const { return perTopic_; }
    // In slot order, so what is saved from it comes out the same on every run.
    const std::map<ArchiveSlot, Delivery>& deliveries() const { return deliveries_; }
    std::vector<ArchiveSlot> slots() const;
    std::vector<Record> records() const;
    // Answers only for records inserted while delivery tracking was on.
    std::optional<ArchiveSlot> slot(std::uint64_t id) const;

    Digest root() const;
    // The 16 digests under one node: level 0 node 0, level 1 nodes 0-15, level 2 nodes 0-255.
    std::optional<std::vector<Digest>> digests(int level, int node) const;
    // Indexes 0-15 where the peer's digests differ; all 16 when either side has no usable list.
    std::vector<int> differing(int level, int node, const std::vector<Digest>& theirs) const;

    Page entries(int leaf, const ArchiveSlot& from, std::int64_t limit) const;
    std::vector<ArchiveSlot> wanted(const std::vector<Entry>& theirs) const;
    // One page of a peer's listing of `leaf` from `from` on; with `more`, the page's last slot
    // bounds what we offer, since the rest of the leaf comes in the peer's next page.
    Comparison compare(const std::vector<Entry>& theirs, int leaf, const ArchiveSlot& from, bool more) const;

    // The slots beyond the `beyond` newest records (of one topic, or of all), newest of them first.
    std::vector<ArchiveSlot> oldest(std::uint8_t topic, std::int64_t beyond) const;
    std::vector<ArchiveSlot> oldest(std::int64_t beyond) const;

    // The record's slot when `by` is newly counted among its takers.
    std::optional<ArchiveSlot> noteTaken(std::uint64_t id, const Bytes& by, double at);
    // True when `by` is newly counted as holding our record (at our version or newer).
    bool noteHeld(const ArchiveSlot& slot, std::uint64_t version, const Bytes& by, double at);
    void noteOffered(const ArchiveSlot& slot, double at);
    // Puts back a saved delivery, only while the slot still holds the record it was saved for.
    void restore(const Delivery& delivery, const ArchiveSlot& slot, std::uint64_t id);
    bool isSettled(const ArchiveSlot& slot, double now, std::int64_t copies, double alone) const;

    // SHA-256 of the slot's 16 bytes and the big-endian version; the head 8 bytes, big-endian.
    static std::uint64_t mark(const ArchiveSlot& slot, std::uint64_t version);
    static std::size_t lowerBound(const std::vector<ArchiveSlot>& sorted, const ArchiveSlot& slot);

private:
    struct Held {
        ArchiveSlot slot;
        Record record;
        std::uint64_t mark = 0;
        bool stranger = false;
    };
    struct KeyHash {
        std::size_t operator()(const Key32& k) const noexcept;
    };

    // Held records sit densely in chunks, so a record costs no node of its own and growing the
    // store never moves more than one chunk; an open-addressing index (linear probing, entries of
    // hash head << 32 | position + 1, 0 for empty) finds a slot's position.
    static constexpr std::size_t chunkSize = 4096;
    static constexpr std::size_t absent = ~std::size_t{0};
    static constexpr std::size_t maxPositions = 0xFFFF'FFFEu;

    Held& at(std::size_t position) { return chunks_[position / chunkSize][position % chunkSize]; }
    const Held& at(std::size_t position) const { return chunks_[position / chunkSize][position % chunkSize]; }
    static std::uint32_t hashHead(const ArchiveSlot& slot) {
        return static_cast<std::uint32_t>(ArchiveSlot::Hash{}(slot) >> 32);
    }
    // The index entry of the slot, or the empty entry where it would go.
    std::size_t probe(const ArchiveSlot& slot, std::uint32_t head) const;
    std::size_t find(const ArchiveSlot& slot) const;
    const Held* held(const ArchiveSlot& slot) const;
    void growIndex();
    void eraseEntry(std::size_t entry);

    // The leaves and digests are made with the first record: a node that archives nothing (every
    // peer without an archive policy) holds none of them.
    void makeTree();
    const std::vector<ArchiveSlot>& leafList(int leaf) const;
    void addMark(int leaf, std::uint64_t mark);
    void removeMark(int leaf, std::uint64_t mark);
    bool writerHasRoom(const Key32& writer) const;
    bool isStranger(const Key32& writer) const;
    // Where a stranger's bytes would go by `change`: empty when it fits, else why not.
    std::optional<Outcome> strangerRoom(const Key32& writer, std::int64_t change) const;
    void chargeStranger(const Key32& writer, std::int64_t change);
    static std::vector<ArchiveSlot> newestFirst(std::vector<const Held*> chosen, std::int64_t beyond);

    std::vector<std::vector<Held>> chunks_;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> index_;
    std::unordered_map<Key32, std::int64_t, KeyHash> perWriter_;
    std::map<std::uint8_t, std::int64_t> perTopic_;
    std::int64_t bytes_ = 0;
    std::unordered_map<Key32, std::int64_t, KeyHash> strangers_; // bytes per stranger
    std::int64_t strangerBytes_ = 0;
    std::vector<std::vector<ArchiveSlot>> leaves_;
    std::vector<Digest> leafDigests_;
    std::vector<Digest> midDigests_;
    std::vector<Digest> topDigests_;
    std::unordered_map<std::uint64_t, ArchiveSlot> byID_;
    std::map<ArchiveSlot, Delivery> deliveries_;
};

} // namespace voveravu
