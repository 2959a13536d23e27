/*
 * Holds signed ratings, one for each pair of writer key and map, and bounds how many are kept in
 * all and per writer. slots_ owns the entries; order_ and perRider_ are indexes of pointers into
 * it, oldest first, so an entry is unindexed before it changes or goes. A new item passes open(),
 * admits() and place(). A saved book passes load(), decode() and fromJSON(), where workers check
 * the items before place() takes them one by one. Only the raw signed bytes are saved, and the
 * other fields are read back from them.
 */
#include "RovanCore/Multiplayer/RatingBook.hpp"

#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/ParallelFor.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::size_t writerSize = 32;

// Ties the defaults of the limits struct to those of the book, so that loading with default limits
// gives a book bounded like a newly made one.
static_assert(RatingBookLimits{}.maxEntries == RatingBook::defaultMaxEntries &&
              RatingBookLimits{}.maxPerRider == RatingBook::defaultMaxPerRider &&
              RatingBookLimits{}.workBits == RatingBook::defaultWorkBits);

// The work bits as checkWork takes them: below 0 asks nothing, above 256 nothing passes.
int bitsOf(std::int64_t workBits) {
    // Clamped before the cast because a wide value would lose its high bits: 4294967296 would
    // become 0 and ask for no work, where here it becomes 257 and nothing passes.
    return static_cast<int>(std::clamp<std::int64_t>(workBits, -1, 257));
}

// Gives nothing for an item that is too large, does not open, has another topic or holds no
// readable rating. The size is tested first, so an oversized item costs no signature check.
std::optional<RatingBook::Entry> entryOf(ByteView raw, bool checkSignature) {
    if (raw.size() > RatingBook::maxRaw) return std::nullopt;
    auto opened = checkSignature ? voveravu::GossipItem::open(raw) : voveravu::GossipItem::peek(raw);
    if (!opened || opened->item.topic != rovanwire::toRaw(rovanwire::GameTopic::rating)) return std::nullopt;
    auto rating = rovanwire::JSONWire::decode<RatingMsg>(opened->item.body);
    if (!rating) return std::nullopt;
    // The item's time is in thousandths of a second: 1500 becomes 1.5. The raw bytes are kept
    // whole because saving writes them and loading checks their signature again.
    return RatingBook::Entry{.key = std::move(opened->writer),
                             .signedAt = static_cast<double>(opened->time) / 1000,
                             .rating = std::move(*rating),
                             .raw = Bytes(raw.begin(), raw.end())};
}

// A stored item as the loader takes it: genuine, a rating in range with a plausible proof, and the
// writer's proof of work. Pure, so workers may run it.
std::optional<RatingBook::Entry> storedEntry(ByteView raw, int bits) {
    // No current time is given here, so age is not judged: an item past maxAge still loads and
    // leaves at a later prune(). The work check stands last and runs only for a key of the right
    // size and a plausible rating.
    auto entry = entryOf(raw, true);
    if (!entry || entry->key.size() != writerSize || !entry->rating.isPlausible() ||
        !voveravu::Identity::checkWork(entry->key, entry->rating.pow, bits))
        return std::nullopt;
    return entry;
}

} // namespace

std::size_t RatingBook::SlotHash::operator()(const Slot& slot) const noexcept {
    const std::size_t h = voveravu::BytesHash{}(slot.key);
    // Mixes the map's hash with the key's, so that the many maps of one writer tend to spread out
    // instead of sharing a hash.
    return h ^ (std::hash<std::string>{}(slot.map) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
}

// Key and map break ties between equal times. As a slot is held once, no two entries of a book
// compare equal, so a set ordered this way drops none as a duplicate.
bool RatingBook::Older::operator()(const Entry* a, const Entry* b) const {
    if (a->signedAt != b->signedAt) return a->signedAt < b->signedAt;
    if (a->key != b->key) return a->key < b->key; // unsigned bytes; a proper prefix first
    return a->rating.map < b->rating.map;
}

RatingBook::RatingBook(std::int64_t maxEntriesIn, std::int64_t workBitsIn)
    : maxEntries(maxEntriesIn), workBits(workBitsIn) {}

// The indexes are not copied, since their pointers would lead into the other book's entries; they
// are built anew over this book's own.
RatingBook::RatingBook(const RatingBook& other)
    : maxEntries(other.maxEntries), maxPerRider(other.maxPerRider), workBits(other.workBits),
      slots_(other.slots_) {
    rebuildIndex();
}

RatingBook& RatingBook::operator=(const RatingBook& other) {
    if (this != &other) {
        // The copy is complete before this book changes, so an allocation that fails leaves it as
        // it was. The next line needs the move assignment to exist: with this operator alone it
        // would call itself without end.
        RatingBook copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The indexes are left out: they follow from slots_ and hold addresses, which differ even between
// equal books.
bool RatingBook::operator==(const RatingBook& other) const {
    return maxEntries == other.maxEntries && maxPerRider == other.maxPerRider && workBits == other.workBits &&
           slots_ == other.slots_;
}

void RatingBook::rebuildIndex() {
    order_.clear();
    perRider_.clear();
    for (const auto& [slot, entry] : slots_)
        index(entry);
}

// Keeps the entry's address, so it must be given the entry inside slots_, never a local one, and
// that entry must not move while it is indexed.
void RatingBook::index(const Entry& entry) {
    order_.insert(&entry);
    perRider_[entry.key].insert(&entry);
}

// Has to run while the time, key and map are still those the entry was indexed with. The sets find
// it by these values, so after a change the lookup could miss and leave a stale pointer behind.
void RatingBook::unindex(const Entry& entry) {
    order_.erase(&entry);
    const auto writer = perRider_.find(entry.key);
    if (writer == perRider_.end()) return;
    writer->second.erase(&entry);
    // No empty set stays behind, which lets place() read the first element of any writer's set it
    // finds.
    if (writer->second.empty()) perRider_.erase(writer);
}

std::vector<RatingBook::Entry> RatingBook::entries() const {
    std::vector<Entry> out;
    out.reserve(slots_.size());
    for (const Entry* e : order_)
        out.push_back(*e);
    return out;
}

std::set<std::string> RatingBook::maps() const {
    std::set<std::string> out;
    for (const auto& [slot, entry] : slots_)
        out.insert(slot.map);
    return out;
}

std::int64_t RatingBook::heldBy(ByteView key) const {
    const auto writer = perRider_.find(Bytes(key.begin(), key.end()));
    return writer == perRider_.end() ? 0 : static_cast<std::int64_t>(writer->second.size());
}

// Judges a rating against the clock and the limits without looking at the signature, which is
// open()'s part. The proof of work is checked last, after the cheaper tests.
bool RatingBook::admits(const RatingMsg& rating, ByteView writer, double signedAt, ByteView raw, double now,
                        std::int64_t workBits) {
    if (!rating.isPlausible() || !rating.proof.qualifies()) return false;
    if (raw.size() > maxRaw || writer.size() != writerSize) return false;
    if (!std::isfinite(signedAt) || !std::isfinite(now)) return false;
    // An item signed exactly maxAge ago is refused, the same edge at which prune() removes one, so
    // nothing is admitted only to be pruned at the same moment.
    if (!(signedAt <= now + maxAhead && signedAt > now - maxAge)) return false;
    // The proof's age is measured from the signing, not from now, so this answer stays the same as
    // the rating gets older. Written as a negated test, it also refuses a proof time that is NaN.
    if (!(rating.proof.at <= signedAt + maxAhead && rating.proof.at > signedAt - maxProofAge)) return false;
    return voveravu::Identity::checkWork(writer, rating.pow, bitsOf(workBits));
}

std::optional<RatingBook::Entry> RatingBook::open(ByteView raw) {
    return entryOf(raw, true);
}

// The signature is not checked again here, so the entry should be one that open() returned.
bool RatingBook::take(const Entry& entry, double now) {
    if (!admits(entry.rating, entry.key, entry.signedAt, entry.raw, now, workBits)) return false;
    return place(entry);
}

bool RatingBook::take(ByteView raw, double now) {
    auto entry = open(raw);
    return entry && take(*entry, now);
}

// Puts an entry in without judging it, then trims the book to its bounds. True means the slot is
// held at the end, by this entry; the callers have done the checks.
bool RatingBook::place(Entry entry) {
    Slot slot{entry.key, entry.rating.map};
    if (const auto held = slots_.find(slot); held != slots_.end()) {
        // Only a strictly later signing replaces the held one, so the same item arriving twice
        // changes nothing and gives false.
        if (!(entry.signedAt > held->second.signedAt)) return false;
        unindex(held->second);
        held->second = std::move(entry);
        index(held->second);
    } else {
        // A writer at the limit loses their own oldest rating to make room for a new map, and
        // other writers lose nothing. It goes before the new entry is put in, so the new one is
        // not weighed against it.
        if (const auto writer = perRider_.find(entry.key);
            writer != perRider_.end() && static_cast<std::int64_t>(writer->second.size()) >= maxPerRider) {
            const Entry* oldest = *writer->second.begin();
            remove(Slot{oldest->key, oldest->rating.map});
        }
        const auto [placed, inserted] = slots_.emplace(slot, std::move(entry));
        index(placed->second);
    }
    // Several may go at once if maxEntries was lowered since the last call; a negative limit
    // counts as 0.
    while (!order_.empty() && count() > std::max<std::int64_t>(maxEntries, 0)) {
        const Entry* oldest = *order_.begin();
        remove(Slot{oldest->key, oldest->rating.map});
    }
    // The new entry may itself have been the oldest. With room for 2 and entries signed at 20 and
    // 30, one signed at 10 is put in, removed again, and the answer is false.
    return slots_.contains(slot);
}

void RatingBook::remove(const Slot& slot) {
    const auto held = slots_.find(slot);
    if (held == slots_.end()) return;
    // Before the erase, because the indexes read the entry through their pointers to find it.
    unindex(held->second);
    slots_.erase(held);
}

bool RatingBook::erase(ByteView key, const std::string& map) {
    const Slot slot{Bytes(key.begin(), key.end()), map};
    if (!slots_.contains(slot)) return false;
    remove(slot);
    return true;
}

bool RatingBook::holds(ByteView key, const std::string& map) const {
    return slots_.contains(Slot{Bytes(key.begin(), key.end()), map});
}

void RatingBook::prune(double now) {
    const double cutoff = now - maxAge;
    // Entries come oldest first, so the loop can stop at the first one young enough without
    // visiting the rest.
    while (!order_.empty() && (*order_.begin())->signedAt <= cutoff) {
        const Entry* oldest = *order_.begin();
        remove(Slot{oldest->key, oldest->rating.map});
    }
}

std::vector<RatingBook::Entry> RatingBook::ratings(const std::string& map) const {
    std::vector<Entry> out;
    for (const Entry* e : order_)
        if (e->rating.map == map) out.push_back(*e);
    return out;
}

std::vector<RatingBook::Entry> RatingBook::ratingsBy(ByteView key) const {
    std::vector<Entry> out;
    const auto writer = perRider_.find(Bytes(key.begin(), key.end()));
    if (writer == perRider_.end()) return out;
    // Walked backwards, so one rider's ratings come newest first, unlike entries() and ratings(),
    // which give the oldest first.
    for (auto e = writer->second.rbegin(); e != writer->second.rend(); ++e)
        out.push_back(**e);
    return out;
}

std::optional<RatingBook::Entry> RatingBook::rating(ByteView key, const std::string& map) const {
    const auto held = slots_.find(Slot{Bytes(key.begin(), key.end()), map});
    if (held == slots_.end()) return std::nullopt;
    return held->second;
}

std::vector<RatingBook::Entry> RatingBook::picks(std::int64_t count, double within, double now,
                                                 const std::optional<Bytes>& excluding,
                                                 SeededRNG& rng) const {
    std::vector<Entry> out;
    if (count < 1) return out;
    std::vector<const Entry*> candidates;
    const double since = now - within;
    for (const Entry* e : order_)
        if (e->signedAt > since && (!excluding || e->key != *excluding)) candidates.push_back(e);
    const std::size_t n = candidates.size();
    // Each place draws from those not yet placed; the last has one choice left and needs no draw.
    // All candidates are shuffled whatever the count, so with the same book and generator state,
    // asking for 3 gives the first 3 of what asking for 5 would. Writing i + 1 < n also keeps an
    // empty list from wrapping below 0.
    for (std::size_t i = 0; i + 1 < n; ++i)
        std::swap(candidates[i], candidates[i + rng.index(n - i)]);
    const std::size_t taken = std::min(
        n, static_cast<std::size_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max())));
    out.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i)
        out.push_back(*candidates[i]);
    return out;
}

JSONValue RatingBook::toJSON() const {
    std::vector<JSONValue> ratings;
    ratings.reserve(order_.size());
    for (const Entry* e : order_)
        ratings.emplace_back(voveravu::base64Encode(e->raw));
    // encoded() spells this object out by hand, so a change to the keys or to fileFormat has to be
    // made there as well.
    return JSONValue::makeObject(
        {{"format", JSONValue(fileFormat)}, {"ratings", JSONValue::makeArray(std::move(ratings))}});
}

Bytes RatingBook::encoded() const {
    // The same text as toJSON() written compactly, without a value per item: Base64 needs no
    // escaping, and a full book is a hundred thousand of them. The bytes are sized exactly first,
    // so a large book is held once while it is written, not again in a growing text.
    static constexpr std::string_view head = R"({"format":1,"ratings":[)";
    static constexpr std::string_view tail = "]}";
    // The last entry has no comma after it.
    std::size_t size = head.size() + tail.size() - (order_.empty() ? 0 : 1);
    // For one entry of 4 raw bytes: 23 for the head and 2 for the tail, less 1 for the missing
    // comma, plus fileBytes() of 8 + 3, makes 35, exactly what is written below.
    for (const Entry* e : order_)
        size += fileBytes(*e);
    Bytes out;
    out.reserve(size);
    // Grown and copied into rather than inserted into: g++ 12 at -O3 takes the insert into the empty
    // vector for a write past its end.
    const auto put = [&out](std::string_view text) {
        const std::size_t at = out.size();
        out.resize(at + text.size());
        std::memcpy(out.data() + at, text.data(), text.size());
    };
    put(head);
    bool first = true;
    for (const Entry* e : order_) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        put(voveravu::base64Encode(e->raw));
        out.push_back('"');
    }
    put(tail);
    return out;
}

RatingBook RatingBook::fromJSON(const JSONValue& value, const Limits& limits) {
    if (!value.isObject()) throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, "", value);
    RatingBook book(limits.maxEntries, limits.workBits);
    // Set before the first place(), which applies it to each item.
    book.maxPerRider = limits.maxPerRider;

    // Malformed as a whole: an empty list. Single items that are not Base64 are skipped.
    const JSONValue* list = value.find("ratings");
    if (!list || !list->isArray()) return book;
    std::vector<Bytes> raws;
    raws.reserve(list->size());
    for (const JSONValue& item : list->elements()) {
        if (!item.isString()) continue;
        const std::string_view text = item.asString();
        if (text.size() > (maxRaw + 2) / 3 * 4) continue; // cannot decode to maxRaw bytes or fewer
        if (auto raw = voveravu::base64Decode(text)) raws.push_back(std::move(*raw));
    }

    // The signatures are the costly part and need nothing but the item, so workers check them;
    // placing stays on this thread, in file order.
    std::vector<std::optional<Entry>> checked(raws.size());
    const int bits = bitsOf(limits.workBits);
    voveravu::parallelFor(raws.size(), limits.workers, 128, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            checked[i] = storedEntry(raws[i], bits);
    });
    // Each checked entry has its own copy of the bytes, so these are freed before the book grows.
    raws.clear();
    raws.shrink_to_fit();
    // If a file holds a slot twice, the later signing wins whichever comes first; with equal times
    // the first in the file stays.
    for (auto& entry : checked)
        if (entry) book.place(std::move(*entry));
    return book;
}

RatingBook RatingBook::decode(ByteView bytes, const Limits& limits) {
    // Four values per stored item would already be far more than a file of ours holds. A string
    // too long to be an item is skipped on its own, so the parse allows longer ones.
    const std::int64_t items = std::max<std::int64_t>(limits.maxEntries, defaultMaxEntries);
    // The cap of 50,000,000 keeps the multiplication from overflowing under a huge limit. With
    // 100,000 items the parse allows 400,064 values.
    const JSONParseLimits parse{
        .depth = 4, .values = std::min<std::int64_t>(items, 50'000'000) * 4 + 64, .stringBytes = 65'536};
    return fromJSON(JSONValue::parse(bytes, parse), limits);
}

// Base64 writes 4 characters for every 3 bytes begun, and the 3 added are two quotes and a comma:
// 1200 raw bytes take 1603.
std::size_t RatingBook::fileBytes(const Entry& entry) {
    return (entry.raw.size() + 2) / 3 * 4 + 3;
}

std::uint64_t RatingBook::fileLimit(std::int64_t maxEntries) {
    // A stored item is at most 1600 Base64 characters, 2 quotes and a comma; twice the entries leaves
    // room for a file written with a larger limit.
    const auto items =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(maxEntries, defaultMaxEntries, 10'000'000));
    // The clamp keeps a lowered limit from refusing a full book of default size, and keeps the
    // product small: at most 10,000,000 × 2 × 1604 + 1,048,576 = 32,081,048,576 bytes.
    return items * 2 * 1604 + (1 << 20);
}

// The flag returned is true when the file was absent, was read, or was moved aside, and false when
// a file that could not be used is still in its place.
LoadedRatingBook RatingBook::load(const std::filesystem::path& file, const Limits& limits,
                                  const voveravu::FileLog& log) {
    RatingBook empty(limits.maxEntries, limits.workBits);
    empty.maxPerRider = limits.maxPerRider;
    const auto read = voveravu::AtomicFile::readKept(file, fileLimit(limits.maxEntries));
    if (read.status == voveravu::FileRead::Status::absent) return {std::move(empty), true};
    std::string why;
    if (read.status == voveravu::FileRead::Status::ok) {
        try {
            // Single bad items do not fail the load; fromJSON() skips them. Only a JSONError leads
            // to moving the file aside; another exception, such as running out of memory, passes
            // to the caller and leaves the file where it is.
            return {decode(read.bytes, limits), true};
        } catch (const JSONError& error) {
            why = error.what();
        }
    } else {
        why = read.error.message();
    }
    const bool moved = voveravu::moveAside(file, why, log).has_value();
    return {std::move(empty), moved};
}

} // namespace rovancore
