/*
 * Loads and saves the fleet's bots, tops up the proof of work of their identities, and fits the
 * stored bots to the slots a fleet wants. The slow identity searches run in parallel into separate
 * slots, and the roster itself is changed only afterwards on the calling thread. That is why a
 * stopped assign leaves it as it was.
 */
#include "RovanCore/Bots/BotRoster.hpp"

#include "RovanCore/Bots/BotNames.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/ParallelFor.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <stdexcept>

namespace rovancore {

namespace {

std::string keyText(const voveravu::Identity& identity) {
    const auto exported = identity.exported();
    return voveravu::base64Encode(exported);
}

// Uniform over 0 ... 1 with both ends possible.
double drawSeed() {
    std::array<std::uint8_t, 8> bytes{};
    voveravu::randomBytes(bytes);
    std::uint64_t x = 0;
    for (const std::uint8_t b : bytes)
        x = (x << 8) | b;
    // Keeps 53 bits, the widest whole numbers a double holds exactly. All bits clear gives 0 and
    // all set gives top / top = 1.
    constexpr std::uint64_t top = (std::uint64_t{1} << 53) - 1;
    return static_cast<double>(x & top) / static_cast<double>(top);
}

} // namespace

JSONValue BotRoster::toJSON() const {
    std::vector<JSONValue> records;
    records.reserve(bots.size());
    for (const BotRecord& bot : bots)
        records.push_back(bot.toJSON());
    return JSONValue::makeObject({{"bots", JSONValue::makeArray(std::move(records))}});
}

BotRoster BotRoster::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    return {fields.list("bots", [](const JSONValue& record, const std::string& path) {
        return BotRecord::fromJSON(record, path);
    })};
}

BotRoster::Loaded BotRoster::load(const std::filesystem::path& folder, const voveravu::FileLog& log) {
    const std::filesystem::path file = folder / fileName;
    // Tightens the file's access before its keys are read.
    voveravu::AtomicFile::keepSecret(file, log);
    const voveravu::FileRead read = voveravu::AtomicFile::readKept(file, maxBytes);
    // The default result is empty and writable, so a first start may save.
    if (read.status == voveravu::FileRead::Status::absent) return {};
    std::string why;
    if (read.status == voveravu::FileRead::Status::unreadable) {
        why = "cannot read the bot roster: " + read.error.message();
    } else {
        try {
            return {fromJSON(JSONValue::parse(read.bytes)).bots, true};
        } catch (const JSONError& error) {
            // The messages name paths and kinds, never the text of a key.
            why = std::string("not a bot roster: ") + error.what();
        }
    }
    // Every bot's key is in there: kept for the operator rather than replaced by the next save.
    return {{}, voveravu::moveAside(file, why, log).has_value()};
}

std::error_code BotRoster::save(const std::filesystem::path& folder) const {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = toJSON().prettyData();
    } catch (const JSONWriteError&) {
        // A roster that cannot be written as JSON is reported before the file is touched, so the
        // old one stays.
        return std::make_error_code(std::errc::invalid_argument);
    }
    return voveravu::AtomicFile::write(folder / fileName, bytes, voveravu::AtomicFile::Access::secret);
}

bool BotRoster::meetWork(int bits, std::stop_token stop) {
    // wanting[k] is the roster index of identities[k]; the results come back under the same k.
    std::vector<std::size_t> wanting;
    std::vector<voveravu::Identity> identities;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        auto identity = bots[i].identity();
        // Unreadable keys are skipped because there is nothing to search from, and identities that
        // already meet the work cost no search.
        if (!identity || identity->meetsWork(bits)) continue;
        wanting.push_back(i);
        identities.push_back(std::move(*identity));
    }
    if (wanting.empty()) return false;

    // Each search writes only its own slot.
    std::vector<std::optional<voveravu::Identity>> renewed(wanting.size());
    voveravu::parallelFor(wanting.size(), 0, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            renewed[k] = identities[k].meetingWork(bits, stop);
    });
    bool changed = false;
    for (std::size_t k = 0; k < wanting.size(); ++k) {
        // An empty slot means the search gave nothing, so that bot keeps its key text.
        if (!renewed[k]) continue;
        bots[wanting[k]].key = keyText(*renewed[k]);
        changed = true;
    }
    return changed;
}

std::vector<BotRecord> BotRoster::assign(std::span<const BotStyle> styles,
                                         const std::optional<std::vector<bool>>& women, int bits,
                                         std::span<const voveravu::Identity> spare, const Progress& progress,
                                         std::stop_token stop) {
    // Refused before any search starts or the roster changes.
    if (bits > voveravu::Identity::maxSearchBits)
        throw std::invalid_argument("no identity can meet " + std::to_string(bits) + " bits of work");
    const std::size_t n = styles.size();
    // None means the slot takes either gender.
    const auto wanted = [&](std::size_t slot) -> std::optional<bool> {
        if (!women || slot >= women->size()) return std::nullopt;
        return (*women)[slot];
    };
    // Worked out once per bot, since fits is asked for many pairs of bot and slot and decoding a
    // key each time would be wasteful.
    std::vector<bool> readable(bots.size()), isWoman(bots.size());
    std::set<voveravu::Key32> storedKeys;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        const auto identity = bots[i].identity();
        readable[i] = identity.has_value();
        isWoman[i] = bots[i].resolvedGender() == RiderGender::woman;
        if (identity) storedKeys.insert(identity->publicKey());
    }
    // A record with an unreadable key never fills a slot, even when its style and gender match.
    const auto fits = [&](std::size_t record, std::size_t slot) {
        if (bots[record].style != styles[slot] || !readable[record]) return false;
        const auto woman = wanted(slot);
        return !woman || isWoman[record] == *woman;
    };

    std::vector<std::optional<std::size_t>> filled(n);
    std::vector<bool> used(bots.size());
    // Bots that still fit their own slot are settled first, so that no earlier slot can take them.
    // With stored styles A, B and wanted styles B, B, the second bot stays in slot 1 and slot 0
    // gets a new one.
    for (std::size_t j = 0; j < n && j < bots.size(); ++j) {
        if (!fits(j, j)) continue;
        filled[j] = j;
        used[j] = true;
    }
    std::size_t empty = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (filled[k]) continue;
        // Looks through every unused record, including bots that just lost their own slot, and
        // takes the first that fits. Marking it used keeps one bot out of two slots.
        for (std::size_t i = 0; i < bots.size() && !filled[k]; ++i) {
            if (used[i] || !fits(i, k)) continue;
            filled[k] = i;
            used[i] = true;
        }
        if (!filled[k]) ++empty;
    }

    // Spare identities no stored bot (nor an earlier spare) already has.
    std::vector<voveravu::Identity> fresh;
    for (const voveravu::Identity& identity : spare) {
        if (fresh.size() == empty) break;
        // insert reports false for a key already present, which rules out stored bots and repeated
        // spares in one step.
        if (storedKeys.insert(identity.publicKey()).second) fresh.push_back(identity);
    }
    if (fresh.size() < empty) {
        // With 10 empty slots and 4 usable spares, 6 identities are generated.
        const std::size_t missing = empty - fresh.size();
        std::vector<std::optional<voveravu::Identity>> made(missing);
        std::atomic<std::size_t> done{0};
        voveravu::parallelFor(missing, 0, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                made[k] = voveravu::Identity::generate(bits, stop);
                if (!made[k]) return; // stopped
                // fetch_add returns the value before the addition, so adding one gives each
                // finished identity its own count from 1 to missing.
                const std::size_t count = done.fetch_add(1) + 1;
                if (progress) progress(count, missing);
            }
        });
        // Only a stop leaves a search without its identity.
        if (!std::all_of(made.begin(), made.end(), [](const auto& m) { return m.has_value(); })) return {};
        for (auto& identity : made)
            fresh.push_back(std::move(identity.value()));
    }

    BotNames::Taken taken;
    // Names of idle bots count as taken too, including those about to be cut from the roster.
    for (const BotRecord& bot : bots)
        taken.insert(bot.name);
    std::size_t nextFresh = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (filled[j]) continue;
        // fresh holds exactly one identity per empty slot, so this index cannot run past its end.
        const voveravu::Identity& identity = fresh[nextFresh++];
        const auto woman = wanted(j);
        std::optional<RiderGender> gender;
        if (woman) gender = *woman ? RiderGender::woman : RiderGender::man;
        BotNames::Pick pick = BotNames::next(styles[j], gender, taken, identity.publicKey());
        taken.insert(pick.name);
        // New bots go at the end, because filled holds indices into this vector and inserting
        // earlier would shift them. The gender is stored only when the slot asked for one.
        bots.push_back({.key = keyText(identity),
                        .name = std::move(pick.name),
                        .flag = std::move(pick.flag),
                        .style = styles[j],
                        .seed = drawSeed(),
                        .profile = std::move(pick.profile),
                        .gender = gender,
                        .cast = std::move(pick.cast)});
        // Keeps used as long as bots; the loop over idle bots below reads both by the same index.
        used.push_back(true);
        filled[j] = bots.size() - 1;
    }

    std::vector<BotRecord> result;
    result.reserve(n);
    for (std::size_t j = 0; j < n; ++j)
        result.push_back(bots[*filled[j]]);
    // Copied, since the active records are both returned and kept at the front of the roster.
    std::vector<BotRecord> next = result;
    std::size_t idle = 0;
    // Idle bots follow in their stored order until the limit. If 40 of 400 stored bots fill all
    // the slots, 360 are idle, the first 300 stay and the last 60 are dropped. Records with
    // unreadable keys count as idle here.
    for (std::size_t i = 0; i < bots.size() && idle < keepSpare; ++i) {
        if (used[i]) continue;
        // Moving is fine for unused records, as the old vector is replaced right after the loop.
        next.push_back(std::move(bots[i]));
        ++idle;
    }
    bots = std::move(next);
    return result;
}

} // namespace rovancore
