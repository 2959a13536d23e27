// The monthly world championship: a scratch race of about 36 km on one of the calendar's home maps,
// raced in each rider category at 18:00 UTC on the last Saturday of the month (Worlds); the title a
// category's winner holds until the next month's championship (WorldTitle); what a rider shows, a
// title worn now and the cuffs of a former champion (WornTitles); and the local record of who won
// which title (WorldsWitness), against which other riders' claims are tested.
// Months are named "%04d-%02d" (2026-11), titles by the month, "-" and the category's letter
// (2026-11-B). Instants are seconds since 1970-01-01T00:00:00Z; dates are taken in UTC.
// Plain values and pure functions (event reads the map library and the lap cache, which guard
// themselves); any thread may call.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct EventSpec;

struct Worlds {
    Worlds() = delete;

    static constexpr int hour = 18;    // the start, UTC
    static constexpr double km = 36.0; // the target distance

    struct Month {
        std::int64_t year = 0;
        int month = 0;
        bool operator==(const Month&) const = default;
    };

    // The month code of the instant's UTC year and month.
    static std::string month(double date);
    // A month code of two pieces split at "-" (empty pieces dropped) of 4 and 2 characters, each a
    // decimal integer with an optional sign: year 2000 to 9999, month 1 to 12. Else nothing.
    static std::optional<Month> parts(std::string_view code);
    // The next and the previous month's code ("%04d-%02d", not read again: after 9999-12 comes
    // 10000-01); nothing for a code parts refuses.
    static std::optional<std::string> after(std::string_view code);
    static std::optional<std::string> before(std::string_view code);
    // 18:00 UTC on the month's last Saturday (a month outside 1 ... 12 carries into the year).
    static double start(std::int64_t year, int month);
    static std::optional<double> start(std::string_view month);
    // The start of the next month's championship: when a title of the month stops being worn.
    static std::optional<double> until(std::string_view month);
    // Exactly the start of the championship of the instant's own month.
    static bool isSlot(double date);
    // The championship starting at the instant: a scratch race on the home map that moves on by one
    // each month, round(36 km / lap) laps (a 10 km lap when the map is missing), at least 1, with
    // `worlds` the month's code. With no home maps the map is the empty text (a missing map).
    static EventSpec event(double date);
    static std::optional<EventSpec> event(std::string_view month);
    // The month of the latest championship that started at or before the instant.
    static std::string latest(double atOrBefore);
    // The first championship start strictly after the instant (the instant itself when the next
    // month cannot be named).
    static double next(double after);
    // The winner of a championship race: the standings (Standing of the race scoring) by position,
    // keeping their order among equal positions; the first that is no bot and has a finishing time.
    template <class Standing> static std::optional<Standing> champion(std::span<const Standing> standings) {
        std::vector<const Standing*> order;
        order.reserve(standings.size());
        for (const auto& s : standings)
            order.push_back(&s);
        std::stable_sort(order.begin(), order.end(),
                         [](const Standing* a, const Standing* b) { return a->position < b->position; });
        for (const Standing* s : order)
            if (!s->isBot && s->time) return *s;
        return std::nullopt;
    }
};

// A world title: the championship's month and the category raced. Ordered by month code as text,
// then by the category's letter as text (A first).
struct WorldTitle {
    using SelfHashed = void;
    static constexpr std::size_t maxClaims = 8;

    std::string month; // as written in the code it was read from
    RiderCategory category = RiderCategory::a;

    // At most 16 bytes; after the last "-" exactly "A", "B", "C" or "D"; before it a month code that
    // Worlds::parts reads. Else nothing.
    static std::optional<WorldTitle> read(std::string_view code);

    std::string code() const; // month + "-" + letter
    std::optional<double> until() const;
    // From the month's championship up to, not at, the next month's.
    bool isWorn(double date) const;
    // The month's championship narrowed to this category.
    std::optional<EventSpec> race() const;
    // The titles a rider publishes: the codes that read, greatest first, the first 8, as codes;
    // nothing instead of an empty list.
    static std::optional<std::vector<std::string>> claims(std::span<const std::string> codes);

    bool operator==(const WorldTitle&) const = default;
    bool operator<(const WorldTitle& other) const;
    std::size_t hash() const;
};

// What a rider shows: the title worn now, and the cuffs of one who has held any title.
struct WornTitles {
    std::optional<WorldTitle> neon;
    bool cuffs = false;

    static WornTitles none() { return {}; }
    // neon: the greatest title worn now; cuffs: any title at all.
    static WornTitles of(std::span<const WorldTitle> titles, double now);
    // `of` the titles read from one's own codes (codes that don't read are dropped; no limit).
    static WornTitles mine(std::span<const std::string> codes, double now);
    // What another rider may show: of the first 8 claims in the order given, those that read and
    // that the witness saw won by that key.
    static WornTitles verified(const std::optional<std::vector<std::string>>& claims, std::string_view key,
                               const class WorldsWitness& witness, double now);

    bool operator==(const WornTitles&) const = default;
};

// Which rider won which title, as this node saw it: title code to the winner's key in lower case.
// Holds at most 96 entries after a note: the oldest months go first.
class WorldsWitness {
public:
    static constexpr std::size_t limit = 96;

    bool saw(const WorldTitle& title, std::string_view wonBy) const;
    void note(const WorldTitle& title, std::string_view winner);
    std::optional<std::string> winner(const WorldTitle& title) const;
    const std::map<std::string, std::string>& winners() const noexcept { return winners_; }

    // {"winners": {code: key, ...}}; reading requires "winners" (an object of strings) and throws
    // MapDecodeError naming the key at fault.
    JSONValue toJSON() const;
    static WorldsWitness fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const WorldsWitness&) const = default;

private:
    std::map<std::string, std::string> winners_;
};

} // namespace rovancore
