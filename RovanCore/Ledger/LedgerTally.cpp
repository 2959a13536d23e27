/*
 * Recomputes the tallies of a day from raw ledger records, so that two nodes with the same
 * records, witness and authors can compare roots. `open` parses the records once and sorts them by
 * slot; `tally` then picks the newest record of each slot up to a cut-off, feeds them to the
 * course, map and rider tallies, and hashes both the records counted and the tallies made. One
 * `Opened` can serve several tallies with different days and cut-offs. `Result` turns the figures
 * into a day tally to publish or an attestation of another writer's. Times come from the cut-off
 * and not from a clock, which keeps the result repeatable.
 */
#include "RovanCore/Ledger/LedgerTally.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Ledger/LedgerMerkle.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace rovancore {

using rovanwire::GameTopic;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr double secondsPerDay = 86'400;
constexpr double latestCut = 1e15;                                 // seconds; later cut-offs count everything
constexpr std::uint64_t everything = 1'000'000'000'000'000'000ULL; // milliseconds

// Turns a cut-off in seconds into the milliseconds that records are stamped in. The upper bound
// keeps the conversion in range and joins on smoothly: 1e15 seconds times 1000 is 1e18, the value
// of `everything`, which fits 64 bits. A negative or non-finite end gives 0, which shuts out every
// record stamped later than 0.
std::uint64_t cutMilliseconds(double end) {
    if (!std::isfinite(end) || end < 0) return 0;
    if (end > latestCut) return everything;
    return voveravu::truncated<std::uint64_t>(end * 1000);
}

std::string hexOf(ByteView bytes) {
    return voveravu::hex(bytes);
}

voveravu::Digest32 rootOf(const std::vector<Bytes>& items) {
    return LedgerMerkle::root(items);
}

} // namespace

// Asks the witness about a key once and remembers the answer, so that a writer has the same weight
// in every tally made with this object.
const LedgerTally::People::Verdict& LedgerTally::People::verdict(ByteView key) const {
    const std::string_view text = voveravu::asText(key);
    if (const auto known = known_.find(text); known != known_.end()) return known->second;
    const auto seen = witness_.seen(key);
    Verdict v;
    v.bot = seen && seen->bot == true;
    // A bot's weight is 0, so it adds nothing even where the caller looks at the weight alone.
    // Others are weighed as of `now_`, which `tally` sets to its cut-off.
    v.weight = v.bot ? 0 : RatingWeight::of(seen, now_);
    // The number of writers known before this one: the first gets 0, the next 1. It must be read
    // before the insertion, and it stands in for the whole key in the writer sets of `Courses`.
    v.index = static_cast<std::uint32_t>(known_.size());
    return known_.emplace(std::string(text), v).first->second;
}

LedgerTally::Ridden LedgerTally::Ridden::of(RiddenMsg&& ridden) {
    return Ridden{
        std::move(ridden.map), std::move(ridden.course), std::move(ridden.version), ridden.rides, ridden.laps,
        ridden.metres,         std::move(ridden.days)};
}

// Adds one writer's ridden record to its course and to the map that holds the course. Expects a
// single record for each slot, which `tally` has already picked out; an older one passed as well
// would be added on top.
void LedgerTally::Courses::add(const Ridden& ridden, ByteView writer) {
    const People::Verdict& who = people_.verdict(writer);
    if (who.bot) return;
    const double w = who.weight;
    const std::int64_t rides = std::min(ridden.rides, maxRides);
    // Capping the rides shrinks laps and metres in proportion. With a cap of 1000, a record of
    // 4000 rides, 6000 laps and 80000 metres has scale 0.25 and counts 1000, 1500 and 20000. The
    // divisor is at least 1, so zero rides give scale 0 and not a division by zero.
    const double scale =
        static_cast<double>(rides) / static_cast<double>(std::max<std::int64_t>(ridden.rides, 1));
    // Laps never fall below the counted rides, whatever the record claims or the rounding does.
    const std::int64_t laps =
        std::max(rides, voveravu::rounded<std::int64_t>(static_cast<double>(ridden.laps) * scale));
    const std::int64_t metres = voveravu::rounded<std::int64_t>(static_cast<double>(ridden.metres) * scale);

    // Days after the tallied one are not counted.
    const bool recent = std::any_of(ridden.days.begin(), ridden.days.end(),
                                    [&](std::int64_t d) { return d <= day_ && d > day_ - recentDays; });

    // The key is written into the member `key_`, so one `Courses` object must not be fed from two
    // threads.
    rovanwire::LedgerWire::riddenKey(key_, ridden.map, ridden.course, ridden.version);
    auto at = courses_.find(key_);
    if (at == courses_.end()) {
        at = courses_.emplace(key_, Course{}).first;
        at->second.map = ridden.map;
        at->second.course = ridden.course;
        at->second.version = ridden.version;
    }
    Course& course = at->second;
    course.riders += w;
    course.keys += 1;
    course.rides += rides;
    course.laps += laps;
    course.metres += metres;
    if (recent) course.riders30 += w;
    for (const std::int64_t d : ridden.days)
        if (d <= day_ && d > day_ - tableDays) course.days[d] += w;

    Map& map = maps_[ridden.map];
    map.courses.insert(ridden.course);
    // A writer with records on several courses of a map is one rider of that map. At weight 0.5
    // with two courses, each course gains 0.5 and the map gains 0.5, not 1. Rides, laps and metres
    // below are added for each record.
    if (map.writers.insert(who.index).second) map.riders += w;
    // Kept in a set of its own: a writer's first record on this map may be an old one and a later
    // record recent, and the writer must still be counted here once.
    if (recent && map.recent.insert(who.index).second) map.riders30 += w;
    map.rides += rides;
    map.laps += laps;
    map.metres += metres;
}

std::vector<CourseTally> LedgerTally::Courses::courseTallies(std::int64_t issued) const {
    std::vector<CourseTally> out;
    out.reserve(courses_.size());
    for (const auto& [key, c] : courses_) {
        CourseTally tally{c.map,   c.course, c.version, RatingTally::rounded(c.riders),   c.keys,
                          c.rides, c.laps,   c.metres,  RatingTally::rounded(c.riders30), {},
                          issued};
        for (auto d = c.days.rbegin(); d != c.days.rend(); ++d)
            tally.days.push_back(DayRiders{d->first, RatingTally::rounded(d->second)});
        out.push_back(std::move(tally));
    }
    return out;
}

// Starts from the maps that were ridden and then adds the rating figures, so a map appears if it
// has either. `courses` must have received all its records before this is called.
std::vector<MapTally> LedgerTally::mapTallies(const Courses& courses, const Ratings& ratings,
                                              const std::map<std::string, std::string>& authors,
                                              const People& people, double now, std::int64_t workBits,
                                              std::int64_t issued) {
    std::map<std::string, MapTally> tallies;
    for (const auto& [id, m] : courses.maps())
        tallies.emplace(id, MapTally{id, static_cast<std::int64_t>(m.courses.size()),
                                     RatingTally::rounded(m.riders),
                                     static_cast<std::int64_t>(m.writers.size()), m.rides, m.laps, m.metres,
                                     RatingTally::rounded(m.riders30), std::nullopt, issued});

    const RatingTally::Weight weight = [&](ByteView key) { return people.weight(key); };
    for (const auto& [id, entries] : ratings) {
        std::optional<std::string> author;
        // Lowercased to compare with the hex text of the writer's key below.
        if (const auto listed = authors.find(id); listed != authors.end())
            author = lowercased(listed->second);
        std::vector<RatingBookEntry> counted;
        for (const auto& [record, rating] : entries) {
            // The listed author's rating of their own map does not count.
            if (author && hexOf(record->writer) == *author) continue;
            // Judged as of `now`, which `tally` sets to the cut-off, so repeating the tally later
            // admits the same ratings.
            if (!RatingBook::admits(*rating, record->writer, record->signedAt(), record->raw, now, workBits))
                continue;
            counted.push_back(RatingBookEntry{voveravu::toBytes(record->writer), record->signedAt(), *rating,
                                              voveravu::toBytes(record->raw)});
        }
        // Puts the ratings in writer key order before they are weighed and tallied; equal keys
        // keep the order in which they came.
        std::stable_sort(counted.begin(), counted.end(),
                         [](const RatingBookEntry& a, const RatingBookEntry& b) { return a.key < b.key; });
        const RatingTally::Figures all = RatingTally::tally(counted, weight).all;
        // A map that nobody rode and whose ratings were all turned away gets no tally.
        if (all.count == 0) continue;
        auto [at, fresh] = tallies.try_emplace(id);
        // A map with ratings but no rides has only its name, issue time and ratings filled in
        // here.
        if (fresh) {
            at->second.map = id;
            at->second.issued = issued;
        }
        at->second.ratings = RatingFigures::of(all);
    }

    std::vector<MapTally> out;
    out.reserve(tallies.size());
    for (auto& [id, tally] : tallies)
        out.push_back(std::move(tally));
    return out;
}

// Prepares records for one or more calls of `tally`. The opened records are views into the raw
// bytes, so those bytes must outlive the result.
LedgerTally::Opened LedgerTally::open(std::span<const ByteView> records, bool checkSignatures,
                                      std::int64_t ratingWorkBits) {
    // Each body is parsed once, while its record is read in place; the message decoded then is
    // the one every tally of the run counts. Messages are kept by kind, each opened record holding
    // the index of its own.
    Opened out;
    out.records.reserve(records.size());
    out.messageOf.reserve(records.size());
    // Each kind's messages go into one block sized up front: growing them moved every message
    // decoded so far onto fresh pages, which cost more than this count.
    std::size_t results = 0, ratings = 0, ridden = 0;
    for (const ByteView raw : records) {
        const auto envelope = voveravu::Wire::peekView(raw);
        const auto item = envelope ? voveravu::GossipItem::view(envelope->payload) : std::nullopt;
        if (!item) continue;
        // Adds 1 when the topic matches. Records refused further down are included, so the
        // reserved room may be larger than needed but does not fall short for matching topics.
        results += item->topic == rovanwire::toRaw(GameTopic::result);
        ratings += item->topic == rovanwire::toRaw(GameTopic::rating);
        ridden += item->topic == rovanwire::toRaw(GameTopic::ridden);
    }
    out.results.reserve(results);
    out.ratings.reserve(ratings);
    out.ridden.reserve(ridden);
    LedgerRules::Kept kept;
    for (const ByteView raw : records) {
        auto record = LedgerRecord::peek(raw, checkSignatures, ratingWorkBits, kept);
        // Tallies are left out of what is tallied; otherwise publishing one would change the root
        // of the next run over the same rides and ratings.
        if (!record || record->topic == rovanwire::toRaw(GameTopic::tally)) continue;
        out.records.push_back(*record);
        if (auto* result = std::get_if<rovanwire::ResultMsg>(&kept)) {
            out.messageOf.push_back(out.results.size());
            out.results.push_back(Claim::of(std::move(*result)));
        } else if (auto* rating = std::get_if<RatingMsg>(&kept)) {
            out.messageOf.push_back(out.ratings.size());
            out.ratings.push_back(std::move(*rating));
        } else if (auto* ridden = std::get_if<RiddenMsg>(&kept)) {
            out.messageOf.push_back(out.ridden.size());
            out.ridden.push_back(Ridden::of(std::move(*ridden)));
        } else {
            // Only keeps `messageOf` as long as `records`; the 0 refers to no message.
            out.messageOf.push_back(0);
        }
    }
    // Put in slot order, so that every tally reads the records front to back. Sorted as (slot,
    // index) pairs side by side: comparing through the indexes reached into a different record at
    // every step.
    std::vector<std::pair<voveravu::ArchiveSlot, std::size_t>> keys;
    keys.reserve(out.records.size());
    for (std::size_t i = 0; i < out.records.size(); ++i)
        keys.emplace_back(out.records[i].slot, i);
    // Records of equal slot are ordered by index, that is by their place in the archive, so the
    // result does not depend on how the sort treats ties.
    std::sort(keys.begin(), keys.end());
    std::vector<LedgerRecord::View> sorted;
    std::vector<std::size_t> messageOf;
    sorted.reserve(keys.size());
    messageOf.reserve(keys.size());
    // Both lists are rearranged by the same keys, as entry i of one belongs to entry i of the
    // other. The message blocks stay put, and the stored indexes still find their messages.
    for (const auto& [slot, i] : keys) {
        sorted.push_back(out.records[i]);
        messageOf.push_back(out.messageOf[i]);
    }
    out.records = std::move(sorted);
    out.messageOf = std::move(messageOf);
    out.ratingWorkBits = ratingWorkBits;
    return out;
}

LedgerTally::Result LedgerTally::tally(const std::vector<Bytes>& records, const RatingWitness& witness,
                                       std::int64_t day, std::optional<double> through,
                                       const std::map<std::string, std::string>& authors,
                                       bool checkSignatures, std::int64_t ratingWorkBits) {
    // A cut-off that is no time counts nothing, and needs nothing opened.
    if (through && !std::isfinite(*through)) return tally(Opened{}, witness, day, through, authors);
    // These views and the bytes behind them last for the whole call, and the result holds none of
    // them.
    const std::vector<ByteView> views(records.begin(), records.end());
    return tally(open(views, checkSignatures, ratingWorkBits), witness, day, through, authors);
}

LedgerTally::Result LedgerTally::tally(const Opened& opened, const RatingWitness& witness, std::int64_t day,
                                       std::optional<double> through,
                                       const std::map<std::string, std::string>& authors) {
    Result result;
    result.day = day;
    // A cut-off that is no time counts nothing.
    if (through && !std::isfinite(*through)) {
        // The roots of an empty list, so that the result still carries well-formed hashes.
        result.root = rootOf({});
        result.totals = rootOf({});
        return result;
    }
    // Without `through`, the cut-off is the end of the day: day 20000 ends at 20001 times 86400,
    // which is 1728086400 seconds.
    const double end = through.value_or(static_cast<double>(day + 1) * secondsPerDay);
    const std::uint64_t cut = cutMilliseconds(end);

    // The newest record of each slot stamped up to the cut-off, in slot order.
    std::vector<std::size_t> newest;
    newest.reserve(opened.records.size());
    const auto& records = opened.records;
    bool fresh = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A record stamped exactly at the cut-off still counts. Later ones are skipped before the
        // comparison below, so that they cannot displace an older record of their slot.
        if (records[i].time > cut) continue;
        // Looking at the last pick is enough because sorting has put equal slots side by side.
        // With slot A stamped 1 and 3, slot B stamped 2 and a cut-off of 2, A's record of 1 and
        // B's of 2 are picked. `fresh` guards `back()` while nothing has been picked.
        if (!fresh && records[newest.back()].slot == records[i].slot) {
            if (records[i].isNewer(records[newest.back()])) newest.back() = i;
        } else {
            newest.push_back(i);
            fresh = false;
        }
    }

    result.counted.reserve(newest.size());
    for (const std::size_t i : newest)
        result.counted.push_back(records[i].id);

    // Derived from the cut-off, so nodes that tally at different moments still write the same
    // issue time into their tallies, and with it the same bytes.
    result.issued = voveravu::floored<std::int64_t>(end);
    const People people{witness, end};
    Courses courses(day, people);
    Ratings ratings;
    std::vector<std::pair<ByteView, const Claim*>> results;
    // Goes in slot order, so the weights, which are floating-point sums, are added in the same
    // order on each run. The pointers stored here lead into `opened`, which does not change.
    for (const std::size_t i : newest) {
        const LedgerRecord::View& record = records[i];
        const std::size_t m = opened.messageOf[i];
        switch (static_cast<GameTopic>(record.topic)) {
        case GameTopic::result:
            results.emplace_back(record.writer, &opened.results[m]);
            break;
        case GameTopic::rating: {
            const RatingMsg& rating = opened.ratings[m];
            ratings[rating.map].emplace_back(&record, &rating);
            break;
        }
        case GameTopic::ridden:
            courses.add(opened.ridden[m], record.writer);
            break;
        default: // laps count in no tally
            break;
        }
    }

    std::vector<std::pair<std::string, TallyMsg>> made;
    for (auto& t : courses.courseTallies(result.issued))
        made.emplace_back(std::string{}, TallyMsg{std::move(t)});
    for (auto& t : mapTallies(courses, ratings, authors, people, end, opened.ratingWorkBits, result.issued))
        made.emplace_back(std::string{}, TallyMsg{std::move(t)});
    for (auto& t : riderTallies(results, people, result.issued))
        made.emplace_back(std::string{}, TallyMsg{std::move(t)});
    // Filled in once the messages are in place, then used as the sort key. `totals` depends on the
    // order of the tallies, so all kinds are merged into one order by subject.
    for (auto& [subject, message] : made)
        subject = message.subject().description();
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Bytes> encodings;
    encodings.reserve(made.size());
    result.tallies.reserve(made.size());
    for (auto& [subject, message] : made) {
        // Encoded before the message is moved away on the next line.
        encodings.push_back(message.encoded());
        result.tallies.push_back(std::move(message));
    }
    // Hashes one entry for each record picked, in slot order, and asks for them one at a time
    // instead of building a list of all entries first.
    result.root =
        LedgerMerkle::root(newest.size(), [&](std::size_t i, Bytes& out) { records[newest[i]].entry(out); });
    result.totals = rootOf(encodings);
    return result;
}

// `prev` is the id of the writer's previous day record, written as the same hex text that
// `LedgerSurvey::chains` compares; none starts a chain.
DayTally LedgerTally::Result::dayTally(const std::optional<Bytes>& prev) const {
    return DayTally{day,           prev ? std::optional<std::string>(hexOf(*prev)) : std::nullopt,
                    hexOf(root),   static_cast<std::int64_t>(counted.size()),
                    hexOf(totals), static_cast<std::int64_t>(tallies.size()),
                    issued};
}

// Agreement needs the same day, record root, record count and totals root; the `prev` of the other
// tally plays no part. Our own figures are written in either case, so a reader can see where the
// two differ. The short signer key and the hex id are what `LedgerSurvey::attestations` matches
// on.
AttestTally LedgerTally::Result::attest(const DayTally& theirs, ByteView id, ByteView signer) const {
    const std::string ownRoot = hexOf(root), ownTotals = hexOf(totals);
    const auto records = static_cast<std::int64_t>(counted.size());
    const bool agrees = theirs.day == day && theirs.root == ownRoot && theirs.records == records &&
                        theirs.totals == ownTotals;
    return AttestTally{day,   TallySubject::shortKey(signer), hexOf(id), agrees, ownRoot, records, ownTotals,
                       issued};
}

} // namespace rovancore
