/*
 * Turns an archive's raw records into the messages a trusted node has yet to sign. tallyRecords
 * filters and decodes the bytes; work then splits the outcome into this node's own records and
 * those of other writers. It tallies the due day first, if needed, and afterwards judges the other
 * writers' day tallies against a Count of the same day. That order matters: the fresh count of the
 * due day joins the known ones and is reused by the attestations. Nothing is signed or stored
 * here, so the caller has to act on the returned Work.
 */
#include "RovanCore/Ledger/TallyDuty.hpp"

#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/GameTopic.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

const std::uint8_t tallyTopic = rovanwire::toRaw(rovanwire::GameTopic::tally);

bool sameBytes(ByteView a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

TallyDuty::Count TallyDuty::Count::of(const LedgerTally::Result& result) {
    // Root and totals become hex text because attest compares them with the text fields of a
    // DayTally.
    return Count{result.day, voveravu::hex(result.root), static_cast<std::int64_t>(result.counted.size()),
                 voveravu::hex(result.totals), result.issued};
}

AttestTally TallyDuty::Count::attest(const DayTally& theirs, ByteView id, ByteView signer) const {
    // The issued figure is sent along but does not affect agreement. The message carries this
    // node's own figures even when they differ, so a reader can see both sides.
    const bool agrees =
        theirs.day == day && theirs.root == root && theirs.records == records && theirs.totals == totals;
    return AttestTally{
        day, TallySubject::shortKey(signer), voveravu::hex(id), agrees, root, records, totals, issued};
}

JSONValue TallyDuty::Count::toJSON() const {
    return JSONValue::makeObject({{"day", JSONValue(day)},
                                  {"root", JSONValue(root)},
                                  {"records", JSONValue(records)},
                                  {"totals", JSONValue(totals)},
                                  {"issued", JSONValue(issued)}});
}

TallyDuty::Count TallyDuty::Count::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    Count count;
    count.day = fields.int64("day");
    count.root = fields.string("root");
    count.records = fields.int64("records");
    count.totals = fields.string("totals");
    count.issued = fields.int64("issued");
    return count;
}

std::int64_t TallyDuty::dueDay(double now) noexcept {
    // With today as day 100, a time 899 seconds after midnight gives day 98, and 900 seconds gives
    // day 99.
    const std::int64_t today = LedgerDay::of(now);
    // A time LedgerDay reads as day 0 is compared as it stands.
    return now - LedgerDay::start(today) >= after ? today - 1 : today - 2;
}

std::vector<TallyRecord> TallyDuty::tallyRecords(std::span<const ByteView> records) {
    std::vector<TallyRecord> out;
    for (const ByteView raw : records) {
        const auto envelope = voveravu::Wire::peekView(raw);
        if (!envelope || envelope->kind != voveravu::Wire::SignedKind::item) continue;
        const auto item = voveravu::GossipItem::view(envelope->payload);
        if (!item || item->topic != tallyTopic) continue;
        auto msg = TallyMsg::read(item->body);
        // Other kinds of tally message are dropped, so work only has to tell day tallies from
        // attestations.
        if (!msg || !(std::holds_alternative<DayTally>(msg->record) ||
                      std::holds_alternative<AttestTally>(msg->record)))
            continue;
        // Sender and raw bytes are copied into the record, which therefore does not depend on the
        // views it was read from.
        out.push_back(TallyRecord{voveravu::toBytes(envelope->sender), envelope->time, std::move(*msg),
                                  voveravu::toBytes(raw)});
    }
    return out;
}

TallyDuty::Work TallyDuty::work(const std::vector<Bytes>& records, ByteView me, const TallyTrust& trust,
                                double now, const RatingWitness& witness,
                                const std::map<std::string, std::string>& authors,
                                const std::map<std::int64_t, Count>& counts, std::optional<std::int64_t> day,
                                bool checkSignatures, std::int64_t ratingWorkBits) {
    // The views borrow from the caller's vector, which must stay unchanged during the call.
    // Passing views rather than Bytes also selects the span overload below.
    const std::vector<ByteView> views(records.begin(), records.end());
    return work(views, me, trust, now, witness, authors, counts, day, checkSignatures, ratingWorkBits);
}

TallyDuty::Work TallyDuty::work(std::span<const ByteView> records, ByteView me, const TallyTrust& trust,
                                double now, const RatingWitness& witness,
                                const std::map<std::string, std::string>& authors,
                                const std::map<std::int64_t, Count>& counts, std::optional<std::int64_t> day,
                                bool checkSignatures, std::int64_t ratingWorkBits) {
    Work work;
    // A node outside the trust gets an empty Work before anything is decoded or opened.
    if (!trust.trusts(me)) return work;
    // A working copy: it gains the counts made below, while work.counts receives only the new
    // ones, which the caller may want to save.
    std::map<std::int64_t, Count> known = counts;

    // The archive is opened at most once, however many days are tallied.
    std::optional<LedgerTally::Opened> opened;
    // Opening waits for the first day that really needs counting, so a run whose counts are all
    // known never opens the ledger.
    const auto tallyOf = [&](std::int64_t d) {
        if (!opened) opened = LedgerTally::open(records, checkSignatures, ratingWorkBits);
        return LedgerTally::tally(*opened, witness, d, std::nullopt, authors);
    };

    // The two maps below hold pointers into this vector, so it must not change once they are being
    // filled.
    const std::vector<TallyRecord> tallies = tallyRecords(records);
    std::set<std::string> attestedIDs;
    std::map<std::int64_t, const TallyRecord*> ownDays;
    for (const TallyRecord& record : tallies) {
        if (!sameBytes(record.writer, me)) continue;
        if (const auto* attest = std::get_if<AttestTally>(&record.msg.record)) {
            // The attested record's id in hex, the same form the candidate filter looks up.
            attestedIDs.insert(attest->of);
        } else if (const auto* d = std::get_if<DayTally>(&record.msg.record)) {
            // Of several own tallies for one day the latest signed is kept, since the next day
            // tally chains to it; at equal times the first in archive order stays.
            auto [at, fresh] = ownDays.try_emplace(d->day, &record);
            if (!fresh && record.time > at->second->time) at->second = &record;
        }
    }

    const std::int64_t due = day.value_or(dueDay(now));
    // True only when this node has no day tally for the due day or any later one. With own days 97
    // and 98 and due day 99 it tallies; with an own day 100 it does not, because the chain only
    // moves forward.
    if (ownDays.lower_bound(due) == ownDays.end()) {
        LedgerTally::Result result = tallyOf(due);
        std::optional<Bytes> prev;
        // No own day reaches the due day here, so the entry before this position is the newest own
        // day: 98 in that example, even if days between were missed. Without own tallies prev
        // stays empty and the chain starts.
        if (const auto below = ownDays.lower_bound(due); below != ownDays.begin())
            prev = std::prev(below)->second->id();
        for (const TallyMsg& message : result.tallies)
            work.records.push_back(message);
        // The day tally goes after the other messages of its result, and the caller signs in this
        // order.
        work.records.push_back(TallyMsg{result.dayTally(prev)});
        const Count count = Count::of(result);
        // Replaces a saved count of the same day, so the attestations below use the figures just
        // tallied. The count has to be taken before result is moved away.
        known[due] = count;
        work.counts[due] = count;
        work.tallied = std::move(result);
    }

    // Other trusted writers' day tallies of the window not yet attested: the newest of each
    // writer and day.
    std::map<std::pair<std::int64_t, std::string>, const TallyRecord*> candidates;
    for (const TallyRecord& record : tallies) {
        const auto* d = std::get_if<DayTally>(&record.msg.record);
        if (!d || sameBytes(record.writer, me) || !trust.trusts(record.writer)) continue;
        // With due day 100 this keeps days 94 to 100; day 93 is already outside.
        if (d->day <= due - attestWithin || d->day > due) continue;
        // The match is by record id, so a writer's replacement tally for a day counts as
        // unattested even if the earlier one was answered.
        if (attestedIDs.contains(voveravu::hex(record.id()))) continue;
        auto [at, fresh] = candidates.try_emplace({d->day, voveravu::hex(record.writer)}, &record);
        if (!fresh && record.time > at->second->time) at->second = &record;
    }

    // By day, then by writer.
    for (const auto& [key, record] : candidates) {
        const DayTally& theirs = std::get<DayTally>(record->msg.record);
        // A day without a count is tallied once and remembered: if two writers sent day 96, the
        // second is judged by the count made for the first.
        auto known_ = known.find(theirs.day);
        if (known_ == known.end()) {
            const Count count = Count::of(tallyOf(theirs.day));
            known_ = known.emplace(theirs.day, count).first;
            work.counts[theirs.day] = count;
        }
        const AttestTally attest = known_->second.attest(theirs, record->id(), record->writer);
        work.attested.push_back(Attested{record->writer, theirs.day, attest.agrees});
        work.records.push_back(TallyMsg{attest});
    }
    return work;
}

} // namespace rovancore
