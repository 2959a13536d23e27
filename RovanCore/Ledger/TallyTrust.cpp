/*
 * Decides which signed records count and keeps one winner per subject and writer. TallyTrust
 * builds a sorted key list, and its open turns raw bytes into a TallyRecord only if every test
 * passes; TallyBook::take then files the record or turns it down. The saved form holds nothing but
 * the raw records, so restoring sends each one through open and take again, under the trust given
 * at that time.
 */
#include "RovanCore/Ledger/TallyTrust.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::size_t keySize = 32;
const std::uint8_t tallyTopic = rovanwire::toRaw(rovanwire::GameTopic::tally);

} // namespace

Bytes TallyRecord::id() const {
    return voveravu::GossipStore::idBytes(voveravu::GossipStore::id(raw));
}

std::int64_t TallyRecord::day() const {
    if (const auto* d = std::get_if<DayTally>(&msg.record)) return d->day;
    if (const auto* a = std::get_if<AttestTally>(&msg.record)) return a->day;
    // The second taken off makes a message issued exactly at midnight count for the day just
    // ended: issued at the start of day 100 it gives 99, one second later 100.
    return LedgerDay::of(static_cast<double>(msg.issued()) - 1);
}

TallyTrust TallyTrust::of(std::span<const std::string> maintainers, std::span<const std::string> tallies) {
    TallyTrust trust;
    for (const auto texts : {maintainers, tallies})
        for (const auto& text : texts)
            if (auto key = voveravu::fromHex(lowercased(text)); key && key->size() == keySize)
                trust.keys.push_back(std::move(*key));
    // Sorting comes first because unique removes only neighbouring duplicates, and trusts needs
    // the order for its search. A key named in both lists ends up here once.
    std::sort(trust.keys.begin(), trust.keys.end());
    trust.keys.erase(std::unique(trust.keys.begin(), trust.keys.end()), trust.keys.end());
    return trust;
}

TallyTrust TallyTrust::of(const MapGallery* gallery, std::span<const std::string> maintainers) {
    if (!gallery) return of(maintainers, {});
    return of(maintainers, gallery->tallies);
}

bool TallyTrust::trusts(ByteView key) const {
    const Bytes wanted(key.begin(), key.end());
    // Relies on ascending keys; code that fills the public keys member itself has to sort it, or
    // trusted writers may be missed.
    return std::binary_search(keys.begin(), keys.end(), wanted);
}

std::vector<Bytes> TallyTrust::slots(const TallySubject& subject) const {
    const std::string text = subject.description();
    std::vector<Bytes> out;
    out.reserve(keys.size());
    for (const auto& key : keys)
        out.push_back(voveravu::ArchiveSlot::derive(key, tallyTopic, voveravu::view(text)).data());
    return out;
}

std::optional<TallyRecord> TallyTrust::open(ByteView raw) const {
    // The size test comes first, so an oversized record is refused before any decoding.
    if (raw.size() > maxRecord) return std::nullopt;
    auto opened = voveravu::GossipItem::open(raw);
    // Topic and writer are settled before the body is read, so only trusted writers' bodies reach
    // the message parser.
    if (!opened || opened->item.topic != tallyTopic || !trusts(opened->writer)) return std::nullopt;
    auto msg = TallyMsg::read(opened->item.body);
    if (!msg) return std::nullopt;
    return TallyRecord{std::move(opened->writer), opened->time, std::move(*msg),
                       Bytes(raw.begin(), raw.end())};
}

std::size_t TallyBook::SlotHash::operator()(const Slot& slot) const noexcept {
    const std::size_t h = std::hash<std::string>{}(slot.subject);
    // The writer is mixed in because one subject has a slot for each writer; hashing the subject
    // alone would make all of them collide.
    return h ^ (voveravu::BytesHash{}(slot.writer) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
}

bool TallyBook::take(const TallyRecord& record) {
    Slot slot{record.msg.subject().description(), record.writer};
    if (const auto held = held_.find(slot); held != held_.end()) {
        const TallyRecord& old = held->second;
        if (old.time > record.time) return false;
        // A record offered a second time has the same id, not a smaller one, so the book stays as
        // it is and the answer is false.
        if (old.time == record.time && !(record.id() < old.id())) return false;
        held->second = record;
    } else {
        held_.emplace(slot, record);
    }
    // A loop, because maxRecords is public and may have been lowered by more than one since the
    // last call. A negative limit works like 0, which empties the book. Each pass scans all
    // records for the one to drop.
    while (!held_.empty() && count() > std::max<std::int64_t>(maxRecords, 0)) {
        // The record signed first goes; at equal times the smallest subject text.
        auto oldest = held_.begin();
        for (auto it = std::next(held_.begin()); it != held_.end(); ++it)
            if (it->second.time < oldest->second.time ||
                (it->second.time == oldest->second.time && it->first.subject < oldest->first.subject))
                oldest = it;
        held_.erase(oldest);
    }
    // The new record can itself be the oldest and be dropped at once, for instance when a full
    // book holds only later ones, so the slot is looked up again.
    return held_.contains(slot);
}

bool TallyBook::take(ByteView raw, const TallyTrust& trust) {
    const auto record = trust.open(raw);
    return record && take(*record);
}

std::vector<TallyRecord> TallyBook::records() const {
    // Sorting pointers avoids copying whole records; they stay valid because held_ is not changed
    // before the copies are made.
    std::vector<std::pair<const Slot*, const TallyRecord*>> order;
    order.reserve(held_.size());
    for (const auto& [slot, record] : held_)
        order.emplace_back(&slot, &record);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first->subject != b.first->subject) return a.first->subject < b.first->subject;
        if (a.second->time != b.second->time) return a.second->time < b.second->time;
        return a.first->writer < b.first->writer; // a fixed order for the saved form
    });
    std::vector<TallyRecord> out;
    out.reserve(order.size());
    for (const auto& [slot, record] : order)
        out.push_back(*record);
    return out;
}

std::optional<TallyRecord> TallyBook::latest(const TallySubject& subject) const {
    const std::string text = subject.description();
    const TallyRecord* best = nullptr;
    for (const auto& [slot, record] : held_) {
        if (slot.subject != text) continue;
        // Issue time outranks signing time: a record issued at 50 beats one issued at 40 even if
        // the latter was signed later.
        if (!best || record.msg.issued() > best->msg.issued() ||
            (record.msg.issued() == best->msg.issued() && record.time > best->time))
            best = &record;
    }
    if (!best) return std::nullopt;
    return *best;
}

bool TallyBook::isChecked(std::int64_t day) const {
    // Each day tally of the day is tried in turn, and one confirmed tally is enough; a day without
    // any gives false.
    for (const auto& [daySlot, dayRecord] : held_) {
        const auto* tally = std::get_if<DayTally>(&dayRecord.msg.record);
        if (!tally || tally->day != day) continue;
        const std::string signer = TallySubject::shortKey(dayRecord.writer);
        const std::string of = voveravu::hex(dayRecord.id());
        for (const auto& [slot, record] : held_) {
            // A writer cannot confirm its own tally.
            if (record.writer == dayRecord.writer) continue;
            const auto* attest = std::get_if<AttestTally>(&record.msg.record);
            // The id must match as well as the signer, so an attestation of a tally that was since
            // replaced in the book does not confirm its successor.
            if (attest && attest->day == day && attest->signer == signer && attest->of == of &&
                attest->agrees)
                return true;
        }
    }
    return false;
}

void TallyBook::keep(const TallyTrust& trusted) {
    std::erase_if(held_, [&](const auto& held) { return !trusted.trusts(held.first.writer); });
}

Bytes TallyBook::encoded() const {
    std::vector<JSONValue> raws;
    // Going through records() gives a fixed order, whereas the hash map's own order could differ
    // between equal books.
    for (const auto& record : records())
        raws.emplace_back(voveravu::base64Encode(record.raw));
    return rovanwire::JSONWire::write(JSONValue::makeObject(
        {{"format", JSONValue(savedFormat)}, {"records", JSONValue::makeArray(std::move(raws))}}));
}

TallyBook TallyBook::restored(ByteView saved, const TallyTrust& trust) {
    TallyBook book;
    std::vector<Bytes> raws;
    try {
        static constexpr JSONParseLimits limits{.depth = 4, .values = 1'000'000, .stringBytes = 65'536};
        const JSONValue value = JSONValue::parse(saved, limits);
        const JSONValue* format = value.isObject() ? value.find("format") : nullptr;
        const JSONValue* records = value.isObject() ? value.find("records") : nullptr;
        if (!format || !format->exactInt64() || !records || !records->isArray()) return book;
        for (const JSONValue& text : records->elements()) {
            auto raw = text.isString() ? voveravu::base64Decode(text.asString()) : std::nullopt;
            // One entry that is not Base64 text discards the whole saved form. Nothing has been
            // taken yet, so the book returned is still empty.
            if (!raw) return book;
            raws.push_back(std::move(*raw));
        }
    } catch (const JSONError&) {
        return book;
    }
    // From here on failures count singly: a record whose writer has lost trust is passed over and
    // the rest are kept.
    for (const auto& raw : raws)
        book.take(raw, trust);
    return book;
}

} // namespace rovancore
