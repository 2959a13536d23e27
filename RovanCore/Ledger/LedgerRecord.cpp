/*
 * Opens raw signed messages as ledger records and picks the newest one for each slot. Opening goes
 * through a light view that checks the envelope, topic, body and, on request, the signature, and
 * derives the slot from writer, topic and subject; a full record is then copied out of the view.
 * Records and views share one selection routine, which relies on both types ordering by time first
 * and by id on a tie.
 */
#include "RovanCore/Ledger/LedgerRecord.hpp"

#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// The largest record an archive keeps by default.
const std::size_t maxRecord = static_cast<std::size_t>(voveravu::ArchiveLimits{}.maxRecord);

// Stirs each value into the running seed so that the order counts: the same bytes as writer or as
// subject lead to different seeds.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t LedgerRecord::Hash::operator()(const LedgerRecord& r) const noexcept {
    const voveravu::BytesHash bytes;
    std::size_t seed = bytes(r.raw);
    mix(seed, bytes(r.writer));
    mix(seed, std::hash<std::uint64_t>{}(r.time));
    mix(seed, r.topic);
    mix(seed, bytes(r.body));
    mix(seed, bytes(r.subject));
    mix(seed, voveravu::ArchiveSlot::Hash{}(r.slot));
    mix(seed, bytes(r.id));
    return seed;
}

Bytes LedgerRecord::entry() const {
    Bytes out = slot.data();
    voveravu::appendBE(out, time);
    return out;
}

// A later time wins; on equal times the bytewise greater id wins, so the choice doesn't depend on
// arrival order. A record is not newer than itself.
bool LedgerRecord::isNewer(const LedgerRecord& other) const {
    if (time != other.time) return time > other.time;
    return std::lexicographical_compare(other.id.begin(), other.id.end(), id.begin(), id.end());
}

// For callers that have no use for the decoded body: it is put in a local and dropped.
std::optional<LedgerRecord> LedgerRecord::open(ByteView raw, bool verify, std::int64_t ratingWorkBits) {
    LedgerRules::Kept kept;
    return open(raw, verify, ratingWorkBits, kept);
}

std::optional<LedgerRecord> LedgerRecord::open(ByteView raw, bool verify, std::int64_t ratingWorkBits,
                                               LedgerRules::Kept& kept) {
    Bytes subject;
    const auto view = peek(raw, verify, ratingWorkBits, kept, &subject);
    if (!view) return std::nullopt;
    return view->record(std::move(subject));
}

std::optional<LedgerRecord::View> LedgerRecord::peek(ByteView raw, bool verify, std::int64_t ratingWorkBits,
                                                     LedgerRules::Kept& kept, Bytes* subjectOut) {
    // Cleared before the first check, so a refused message can't leave the caller with the value
    // of an earlier call.
    kept = std::monostate{};
    // Oversized input is turned away before any parsing or hashing is spent on it.
    if (raw.size() > maxRecord) return std::nullopt;
    const auto envelope = voveravu::Wire::peekView(raw);
    if (!envelope || envelope->kind != voveravu::Wire::SignedKind::item) return std::nullopt;
    const auto item = voveravu::GossipItem::view(envelope->payload);
    if (!item) return std::nullopt;
    if (std::find(LedgerRules::topics.begin(), LedgerRules::topics.end(), item->topic) ==
        LedgerRules::topics.end())
        return std::nullopt;
    std::optional<Bytes> subject;
    // Tallies get their subject straight from the body bytes, outside the size limit and JSON
    // parse of the other branch, and leave the kept value empty.
    if (item->topic == rovanwire::toRaw(rovanwire::GameTopic::tally)) {
        subject = LedgerRules::subject(item->topic, item->body, envelope->sender, ratingWorkBits);
    } else if (item->body.size() <= LedgerRules::maxBody) {
        // One parse and one decode. The network draws the subject of these kinds from the same
        // fields, through the same decoders, as the ledger keeps the message under: a kept subject
        // is the network's as well, once it is within the network's bounds.
        try {
            const auto body = rovancore::JSONValue::parse(item->body, rovanwire::JSONWire::limits);
            // This may fill the kept value even when the message is refused further down, which is
            // why the refusal below clears it again.
            subject = LedgerRules::keptSubject(item->topic, body, envelope->sender, ratingWorkBits, kept);
            if (subject && !rovanwire::LedgerWire::fits(*subject)) subject.reset();
        } catch (const JSONError&) {
            subject.reset();
        }
    }
    // The signature comes last, after the cheaper checks have refused what they can. With verify
    // false it is not checked at all, so the caller must already have grounds to accept the
    // message.
    if (!subject || (verify && !voveravu::Wire::verify(*envelope))) {
        kept = std::monostate{};
        return std::nullopt;
    }

    View view;
    view.raw = raw;
    view.writer = envelope->sender;
    view.time = envelope->time;
    view.topic = item->topic;
    view.body = item->body;
    view.slot = voveravu::ArchiveSlot::derive(envelope->sender, item->topic, *subject);
    view.id = voveravu::GossipStore::id(raw);
    // The subject is moved out only after the slot has been derived from it. The view itself
    // doesn't hold it, so a caller who wants a full record has to ask for it here.
    if (subjectOut) *subjectOut = std::move(*subject);
    return view;
}

// Copies the viewed ranges into byte strings the record owns. The subject is passed in because the
// view has none, and it must be the one that peek returned for this same view, or slot and subject
// would disagree.
LedgerRecord LedgerRecord::View::record(Bytes subject) const {
    LedgerRecord record;
    record.raw.assign(raw.begin(), raw.end());
    record.writer.assign(writer.begin(), writer.end());
    record.time = time;
    record.topic = topic;
    record.body.assign(body.begin(), body.end());
    record.subject = std::move(subject);
    record.slot = slot;
    record.id = voveravu::GossipStore::idBytes(id);
    return record;
}

Bytes LedgerRecord::View::entry() const {
    Bytes out;
    out.reserve(voveravu::ArchiveSlot::size + 8);
    entry(out);
    return out;
}

void LedgerRecord::View::entry(Bytes& out) const {
    // Emptying the buffer first lets a caller reuse one across many views without its entries
    // running together.
    out.clear();
    // Slot before time, each big-endian, makes plain byte order sort entries by slot and then from
    // old to new.
    voveravu::appendBE(out, slot.hi);
    voveravu::appendBE(out, slot.lo);
    voveravu::appendBE(out, time);
}

bool LedgerRecord::View::isNewer(const View& other) const {
    // Ids of equal length compare bytewise as their big-endian numbers do.
    if (time != other.time) return time > other.time;
    return id > other.id;
}

// Messages that do not open are dropped silently, so the result may be shorter than the input, or
// empty.
std::vector<LedgerRecord> LedgerRecord::live(const std::vector<Bytes>& raws, bool verify,
                                             std::int64_t ratingWorkBits) {
    std::vector<LedgerRecord> opened;
    opened.reserve(raws.size());
    for (const Bytes& raw : raws)
        if (auto record = open(raw, verify, ratingWorkBits)) opened.push_back(std::move(*record));
    return newestBySlot(std::move(opened));
}

namespace {

// Sorts indexes rather than records, which brings equal slots together without moving any data.
// For slots B, A, B with times 5, 3, 7 the order visits index 1, then 0 and 2, and the result is
// [1, 2]: one index per slot, in slot order.
template <typename Record> std::vector<std::size_t> newestOf(const std::vector<Record>& records) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return records[a].slot < records[b].slot; });
    std::vector<std::size_t> newest;
    for (const std::size_t i : order) {
        if (!newest.empty() && records[newest.back()].slot == records[i].slot) {
            // The sort leaves equal slots in no set order, so each one is compared with the best
            // so far.
            if (records[i].isNewer(records[newest.back()])) newest.back() = i;
        } else {
            newest.push_back(i);
        }
    }
    return newest;
}

} // namespace

std::vector<std::size_t> LedgerRecord::newestIndexes(const std::vector<LedgerRecord>& records) {
    return newestOf(records);
}

std::vector<std::size_t> LedgerRecord::newestIndexes(const std::vector<View>& records) {
    return newestOf(records);
}

std::vector<LedgerRecord> LedgerRecord::newestBySlot(const std::vector<LedgerRecord>& records) {
    std::vector<LedgerRecord> out;
    for (const std::size_t i : newestIndexes(records))
        out.push_back(records[i]);
    return out;
}

// Takes the records over instead of copying them. The indexes are worked out in full before the
// first move, and none occurs twice, so no moved-from record is read.
std::vector<LedgerRecord> LedgerRecord::newestBySlot(std::vector<LedgerRecord>&& records) {
    std::vector<LedgerRecord> out;
    for (const std::size_t i : newestIndexes(records))
        out.push_back(std::move(records[i]));
    return out;
}

} // namespace rovancore
