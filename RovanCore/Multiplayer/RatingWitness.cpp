/*
 * Records on which days rider keys were seen and turns each record into the weight of that key's
 * ratings. saw creates and updates records and is the one place that trims them to maxKeys; weight
 * looks a record up and leaves the arithmetic to RatingWeight::of. Records are held under the
 * key's hex text, which is also their name in the file. encoded and decode carry the records and
 * the limit to and from bytes, and load decides what to do with a file that cannot be used.
 */
#include "RovanCore/Multiplayer/RatingWitness.hpp"

#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::size_t keySize = 32;

double clamp01(double x) {
    return x <= 0 ? 0 : x >= 1 ? 1 : x;
}

// floor(m x 9 / 10) without overflow; no keys kept for a limit below 1.
std::int64_t keptAfterTrim(std::int64_t maxKeys) {
    if (maxKeys <= 0) return 0;
    // For 25, the tens give 2 x 9 = 18 and the rest 5 x 9 / 10 = 4, together 22, the floor of
    // 22.5. A limit of 1 gives 0.
    return maxKeys / 10 * 9 + maxKeys % 10 * 9 / 10;
}

} // namespace

void RatingWitness::saw(ByteView key, bool bot, double at) {
    if (key.size() != keySize) return;
    const std::int64_t today = LedgerDay::of(at);
    auto [held, isNew] = keys.try_emplace(voveravu::hex(key), Seen{.first = today, .last = today, .days = 1});
    Seen& seen = held->second;
    // Only a day later than the last one counts. Sightings on days 10, 10, 12 and 11 leave first
    // 10, last 12 and days 2: a repeat or a step back in time changes nothing. A new record
    // already starts with one day, so it must skip this.
    if (!isNew && seen.last < today) {
        if (seen.days < std::numeric_limits<std::int64_t>::max()) ++seen.days;
        seen.last = today;
    }
    if (bot) seen.bot = true;

    // Trimming below the limit rather than to it spares the next new keys another pass over the
    // whole map. With a limit of 5000, the 5001st key leaves 4500 and drops 501. The key just
    // noted can be among the dropped ones, so seen must not be used after this point.
    if (static_cast<std::int64_t>(keys.size()) <= maxKeys) return;
    const auto kept = static_cast<std::size_t>(
        std::min<std::int64_t>(keptAfterTrim(maxKeys), static_cast<std::int64_t>(keys.size())));
    const std::size_t dropped = keys.size() - kept;
    // The least recently seen go first, ties by key text; only the cut needs ordering.
    std::vector<std::pair<std::int64_t, const std::string*>> order;
    order.reserve(keys.size());
    for (const auto& [hex, record] : keys)
        order.emplace_back(record.last, &hex);
    const auto before = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    };
    // Puts the dropped records in front, in no particular order. When nothing is kept, dropped
    // equals the size and there is no cut to find.
    if (dropped < order.size())
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(dropped), order.end(),
                         before);
    // order points at key texts inside the map's nodes, and erasing destroys those nodes. The
    // texts are copied first, so no erase is handed a key that it is about to free.
    std::vector<std::string> doomed;
    doomed.reserve(dropped);
    for (std::size_t i = 0; i < dropped; ++i)
        doomed.push_back(*order[i].second);
    for (const auto& hex : doomed)
        keys.erase(hex);
}

std::optional<RatingWitness::Seen> RatingWitness::seen(ByteView key) const {
    const auto held = keys.find(voveravu::hex(key));
    if (held == keys.end()) return std::nullopt;
    return held->second;
}

double RatingWitness::weight(ByteView key, double now) const {
    return RatingWeight::of(seen(key), now);
}

void RatingWitness::merge(const RatingWitness& other) {
    for (const auto& [hex, theirs] : other.keys) {
        auto [held, isNew] = keys.try_emplace(hex, theirs);
        if (isNew) continue;
        Seen& mine = held->second;
        mine.first = std::min(mine.first, theirs.first);
        mine.last = std::max(mine.last, theirs.last);
        // The larger number, not the sum: the records do not tell which days they counted, so 6
        // and 4 may overlap and give 6. Merging the same witness twice therefore changes nothing.
        mine.days = std::max(mine.days, theirs.days);
        if (theirs.bot == true) mine.bot = true;
    }
}

double RatingWeight::of(const std::optional<RatingWitness::Seen>& seen, double now) {
    if (!seen) return least;
    if (seen->bot == true) return 0;
    // In doubles, so absurd stored days cannot overflow; the clamps absorb them.
    const double age = static_cast<double>(LedgerDay::of(now)) - static_cast<double>(seen->first);
    // Age and days multiply, so neither makes up for the other: first seen 15 days ago and on 4
    // days gives 0.05 + 0.95 x 0.5 x 0.5 = 0.2875. A first day in the future gives a negative age,
    // which clamps to 0 and leaves the least weight.
    return least +
           (1 - least) * clamp01(age / fullAgeDays) * clamp01(static_cast<double>(seen->days) / fullDays);
}

JSONValue RatingWitness::toJSON() const {
    // Sorted by key, so equal witnesses give equal files.
    std::vector<const std::pair<const std::string, Seen>*> sorted;
    sorted.reserve(keys.size());
    for (const auto& record : keys)
        sorted.push_back(&record);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<std::pair<std::string, JSONValue>> records;
    records.reserve(sorted.size());
    for (const auto* record : sorted) {
        const Seen& s = record->second;
        std::vector<std::pair<std::string, JSONValue>> fields{
            {"first", JSONValue(s.first)}, {"last", JSONValue(s.last)}, {"days", JSONValue(s.days)}};
        // Written only once it has been set, which is why fromJSON treats this member as optional.
        addIfPresent(fields, "bot", s.bot);
        records.emplace_back(record->first, JSONValue::makeObject(std::move(fields)));
    }
    return JSONValue::makeObject(
        {{"keys", JSONValue::makeObject(std::move(records))}, {"maxKeys", JSONValue(maxKeys)}});
}

Bytes RatingWitness::encoded() const {
    const std::string text = JSONEmit::orderedCompact(toJSON());
    return Bytes(text.begin(), text.end());
}

RatingWitness RatingWitness::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    // The limit comes from the file. Records beyond it are all read and stay until the next saw
    // trims them.
    RatingWitness witness(fields.int64("maxKeys"));
    const JSONValue& records = fields.need("keys");
    JSONFields keysObject(records, fields.at("keys"));
    for (const auto& member : records.members()) {
        JSONFields record(member.value(), keysObject.at(member.key()));
        Seen seen;
        seen.first = record.int64("first");
        seen.last = record.int64("last");
        seen.days = record.int64("days");
        if (const JSONValue* bot = record.value("bot")) seen.bot = JSONValue::boolean(*bot, record.at("bot"));
        witness.keys.insert_or_assign(std::string(member.key()), seen);
    }
    return witness;
}

RatingWitness RatingWitness::decode(ByteView bytes) {
    // A witness of the server's 200,000 keys is five values a key.
    static constexpr JSONParseLimits limits{.depth = 4, .values = 5'000'000, .stringBytes = 4096};
    return fromJSON(JSONValue::parse(bytes, limits));
}

LoadedRatingWitness RatingWitness::load(const std::filesystem::path& file, std::int64_t maxKeysIfNew,
                                        const voveravu::FileLog& log) {
    // 5,000,000 values of at most a few dozen bytes each.
    constexpr std::uint64_t mostBytes = 256ull << 20;
    const auto read = voveravu::AtomicFile::readKept(file, mostBytes);
    // With no file there is nothing to lose, so writing is allowed at once.
    if (read.status == voveravu::FileRead::Status::absent) return {RatingWitness(maxKeysIfNew), true};
    std::string why;
    if (read.status == voveravu::FileRead::Status::ok) {
        try {
            return {decode(read.bytes), true};
        } catch (const JSONError& error) {
            why = error.what();
        }
    } else {
        why = read.error.message();
    }
    // A file that was too large and one that failed to decode both end here, with the reason in
    // why. If the move fails, the old file is still in place, and the false passed on as mayWrite
    // keeps the caller from replacing it with the empty witness.
    const bool moved = voveravu::moveAside(file, why, log).has_value();
    return {RatingWitness(maxKeysIfNew), moved};
}

} // namespace rovancore
