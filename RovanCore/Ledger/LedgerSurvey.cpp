/*
 * Reads the raw archive records in one pass, sets aside the tallies among them, and answers later
 * questions from what that pass kept. The constructor fills the counters, `days`, `attests` and
 * the book of trusted writers' tallies; the queries change nothing and work out their answer
 * afresh at each call. `attestations` and `isChecked` match `attests` against one day tally,
 * `chains` walks `days` in the order the constructor left them, and `courses` and `maps` pick the
 * newest entries from the trusted book.
 */
#include "RovanCore/Ledger/LedgerSurvey.hpp"

#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

const std::uint8_t tallyTopic = rovanwire::toRaw(rovanwire::GameTopic::tally);

// Writer keys are 32 bytes on the wire; the table holds them without a heap block each.
struct KeyHash {
    // A key's first eight bytes serve as its hash. Keys that share them only meet in one bucket,
    // as the set still compares whole keys.
    std::size_t operator()(const voveravu::Key32& key) const noexcept {
        std::uint64_t word;
        std::memcpy(&word, key.data(), sizeof word);
        return static_cast<std::size_t>(word);
    }
};

bool sameBytes(ByteView a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Newest by `issued`, the first met on equal ones, from records in the book's order.
template <typename Tally, typename Key>
std::map<Key, Tally> newestOf(const std::vector<TallyRecord>& records, Key (*keyOf)(const Tally&)) {
    std::map<Key, Tally> held;
    for (const TallyRecord& record : records) {
        const auto* tally = std::get_if<Tally>(&record.msg.record);
        if (!tally) continue;
        // `try_emplace` leaves a tally already held alone, and `fresh` is then false. Tallies
        // issued at 100, 300 and 300 under one key leave the first of the two 300s.
        auto [at, fresh] = held.try_emplace(keyOf(*tally), *tally);
        if (!fresh && tally->issued > at->second.issued) at->second = *tally;
    }
    return held;
}

} // namespace

// The temporary list of views lives until the other constructor has returned, which is long enough
// because that one copies what it keeps.
LedgerSurvey::LedgerSurvey(const std::vector<Bytes>& raws, TallyTrust trust, bool verify)
    : LedgerSurvey(std::vector<ByteView>(raws.begin(), raws.end()), std::move(trust), verify) {}

LedgerSurvey::LedgerSurvey(std::span<const ByteView> raws, TallyTrust trust, bool verify)
    : trust_(std::move(trust)) {
    // Set before the first `take`, so that the whole pass runs under this limit.
    trusted.maxRecords = bookRecords;
    std::unordered_set<voveravu::Key32, KeyHash> seen;
    for (const ByteView raw : raws) {
        const auto envelope = voveravu::Wire::peekView(raw);
        // Whatever does not read as a signed item is skipped before the counters, so records,
        // bytes, topics and writers all cover the same records.
        if (!envelope || envelope->kind != voveravu::Wire::SignedKind::item) continue;
        const auto item = voveravu::GossipItem::view(envelope->payload);
        if (!item) continue;
        records += 1;
        bytes += static_cast<std::int64_t>(raw.size());
        byTopic[item->topic] += 1;
        voveravu::Key32 key{}; // a signed envelope's sender is always 32 bytes
        std::copy_n(envelope->sender.begin(), std::min(key.size(), envelope->sender.size()), key.begin());
        seen.insert(key);

        if (item->topic != tallyTopic) continue;
        auto msg = TallyMsg::read(item->body);
        // Rider tallies are counted above but not kept. Parsing comes before the signature check,
        // so that only a tally worth keeping costs a verification.
        if (!msg || std::holds_alternative<RiderTally>(msg->record)) continue;
        if (verify && !voveravu::Wire::verify(*envelope)) {
            // A forged tally joins no list and no book, though it stays in the counts already
            // made.
            forged += 1;
            continue;
        }
        // Sender and raw bytes are copied because the envelope only points into the caller's
        // buffers. `msg` is moved from here on; use `record.msg`.
        TallyRecord record{voveravu::toBytes(envelope->sender), envelope->time, std::move(*msg),
                           voveravu::toBytes(raw)};
        const bool trustedWriter = trust_.trusts(record.writer);
        if (std::holds_alternative<AttestTally>(record.msg.record)) {
            attests.push_back(record);
        } else if (std::holds_alternative<DayTally>(record.msg.record)) {
            days.push_back(record);
        }
        // Day and attest tallies are listed above whoever wrote them, whereas a course or map
        // tally is kept only here, and so only from a trusted writer.
        if (trustedWriter) trusted.take(record);
    }
    writers = static_cast<std::int64_t>(seen.size());
    // Being stable, the sort keeps archive order for equal day and time, which settles full ties
    // in `latestDay` and `chains`.
    std::stable_sort(days.begin(), days.end(), [](const TallyRecord& a, const TallyRecord& b) {
        const auto da = a.day(), db = b.day();
        return da != db ? da < db : a.time < b.time;
    });
}

std::string LedgerSurvey::topicName(std::uint8_t topic) {
    static constexpr std::array<std::string_view, 10> names{
        "crossing", "thumbs", "report", "hideList", "result", "lap", "start", "rating", "ridden", "tally"};
    // Topic 1 reads `names[0]`, "crossing", and topic 10 reads `names[9]`, "tally"; 0 and 11 fall
    // through to "topic 0" and "topic 11".
    if (topic >= 1 && topic <= names.size()) return std::string(names[topic - 1]);
    return "topic " + std::to_string(topic);
}

std::optional<TallyRecord> LedgerSurvey::latestDay() const {
    const TallyRecord* best = nullptr;
    for (const TallyRecord& record : days) {
        if (!trust_.trusts(record.writer)) continue;
        if (!best || record.day() > best->day() || (record.day() == best->day() && record.time > best->time))
            best = &record;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::vector<LedgerSurvey::Attestation> LedgerSurvey::attestations(const TallyRecord& day) const {
    const std::string signer = TallySubject::shortKey(day.writer);
    const std::string id = voveravu::hex(day.id());
    const std::int64_t dayNumber = day.day();
    std::vector<Attestation> out;
    for (const TallyRecord& record : attests) {
        // A writer's attestation of its own day tally confirms nothing, so it is left out.
        if (sameBytes(record.writer, day.writer)) continue;
        const auto* attest = std::get_if<AttestTally>(&record.msg.record);
        // Day, short signer key and record id must all match: a writer may have signed several
        // records for one day, and an attestation speaks for just one of them.
        if (!attest || attest->day != dayNumber || attest->signer != signer || attest->of != id) continue;
        out.push_back(Attestation{record, *attest});
    }
    return out;
}

// An attestation that disagrees does not undo the confirmation; one agreeing trusted writer is
// enough.
bool LedgerSurvey::isChecked(const TallyRecord& day) const {
    const auto all = attestations(day);
    return std::any_of(all.begin(), all.end(), [&](const Attestation& a) {
        return a.attest.agrees && trust_.trusts(a.record.writer);
    });
}

std::vector<LedgerSurvey::Chain> LedgerSurvey::chains() const {
    // `days` is already in day, then signing-time order; grouping keeps that order.
    std::map<Bytes, std::vector<const TallyRecord*>> byWriter;
    // The pointers lead into `days`, which stays unchanged during this const call.
    for (const TallyRecord& record : days)
        byWriter[record.writer].push_back(&record);

    std::vector<Chain> out;
    out.reserve(byWriter.size());
    for (const auto& [writer, records] : byWriter) {
        Chain chain{writer, {}};
        const TallyRecord* before = nullptr;
        std::string beforeID;
        for (const TallyRecord* record : records) {
            const auto* tally = std::get_if<DayTally>(&record->msg.record);
            const std::optional<std::string> prev = tally ? tally->prev : std::nullopt;
            Link link{record->day(), record->id(), prev, false, std::nullopt};
            if (!before) {
                // A writer's first record holds only if it names no predecessor, for there is
                // nothing here to check the name against.
                if (prev) link.problem = "names " + *prev + " as the day before, which isn't here";
            } else if (before->day() == link.day) {
                // Tested before `prev`, so a second record for a day is a fault whatever it names.
                link.problem = "a second record for this day";
            } else if (prev && *prev == beforeID) {
                // the link holds
            } else if (prev) {
                link.problem = "names " + *prev + " as the day before, not " +
                               LedgerDay::name(before->day()) + "'s " + beforeID;
            } else {
                link.problem =
                    "names no previous day, but " + LedgerDay::name(before->day()) + " came before";
            }
            link.holds = !link.problem;
            chain.links.push_back(std::move(link));
            // The record becomes the predecessor even when its own link fails. If day 5 has
            // records A and then B, day 6 must name B. Days may be skipped: day 8 naming day 6's
            // record holds.
            before = record;
            beforeID = voveravu::hex(record->id());
        }
        out.push_back(std::move(chain));
    }
    return out;
}

std::vector<CourseTally> LedgerSurvey::courses() const {
    using Key = std::tuple<std::string, std::string, std::string>;
    // Keyed by map, course and version: the subject, and the order of the output.
    const auto held = newestOf<CourseTally, Key>(
        trusted.records(), +[](const CourseTally& t) {
            return Key{t.map, t.course, t.version};
        });
    std::vector<CourseTally> out;
    out.reserve(held.size());
    for (const auto& [key, tally] : held)
        out.push_back(tally);
    return out;
}

std::vector<MapTally> LedgerSurvey::maps() const {
    const auto held = newestOf<MapTally, std::string>(
        trusted.records(), +[](const MapTally& t) { return t.map; });
    std::vector<MapTally> out;
    out.reserve(held.size());
    for (const auto& [key, tally] : held)
        out.push_back(tally);
    return out;
}

} // namespace rovancore
