// One day's tallies from the raw records of the ledger's archive: a course tally per ridden course,
// a map tally per ridden or rated map, a rider tally per racing rider, and the two digests the
// day's closing tally publishes. Cumulative: the tally of a day counts every live record stamped up
// to its cut-off. Two writers holding the same records and witness reach the same bytes. Pure
// functions over values; any thread.
#pragma once

#include "RovanCore/Ledger/LedgerRecord.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rovancore {

struct LedgerTally {
    LedgerTally() = delete;

    // Rides of one rider counted on a course at most; laps and metres scale with the cap.
    static constexpr std::int64_t maxRides = 20;
    // Days of the "ridden lately" window and of the per-day table, the tallied day included.
    static constexpr std::int64_t recentDays = 30;
    static constexpr std::int64_t tableDays = 14;
    // A place claim may be off by this much time, in seconds.
    static constexpr double placeTolerance = 1.0;

    struct Result {
        std::int64_t day = 0;
        std::int64_t issued = 0; // the cut-off in whole seconds; the issue time of every tally
        std::vector<TallyMsg> tallies;
        std::vector<std::uint64_t> counted; // gossip ids of the records, in slot order
        voveravu::Digest32 root{};          // over the counted records' entries
        voveravu::Digest32 totals{};        // over the tallies' encodings

        bool operator==(const Result&) const = default;

        // The closing tally of the day; `prev` is the id of the writer's previous day tally.
        DayTally dayTally(const std::optional<voveravu::Bytes>& prev) const;
        // This result's judgement of another writer's day tally (record `id`, by `signer`).
        AttestTally attest(const DayTally& theirs, voveravu::ByteView id, voveravu::ByteView signer) const;
    };

    // What a rider tally reads of a result.
    struct Claim {
        std::uint64_t race = 0;
        std::string mode;
        std::optional<double> time;
        std::optional<std::int64_t> place;
        std::int64_t points = 0;
        bool bot = false; // the result says it is a bot's

        static Claim of(const rovanwire::ResultMsg& result);
        static Claim of(rovanwire::ResultMsg&& result);
    };

    // What a course tally reads of a rider's ridden totals.
    struct Ridden {
        std::string map, course, version;
        std::int64_t rides = 0;
        std::int64_t laps = 0;
        std::int64_t metres = 0;
        std::vector<std::int64_t> days;

        static Ridden of(RiddenMsg&& ridden);
    };

    // Who a rider key belongs to, at `now`. Each key is looked up in the witness once; a tally
    // asks about the same few thousand writers for every record.
    class People {
    public:
        People() = default;
        People(RatingWitness witness, double now) : witness_(std::move(witness)), now_(now) {}

        struct Verdict {
            bool bot = false;
            double weight = 0;
            std::uint32_t index = 0;
        };
        // The three answers below at once.
        const Verdict& verdict(voveravu::ByteView key) const;

        bool isBot(voveravu::ByteView key) const { return verdict(key).bot; }
        // 0 for a bot; otherwise the witness's rater weight, 0.05 for an unknown key.
        double weight(voveravu::ByteView key) const { return verdict(key).weight; }
        // A number for the key, the same for every call on this value: keys in order of first asking.
        std::uint32_t index(voveravu::ByteView key) const { return verdict(key).index; }

    private:
        struct KeyHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view key) const noexcept {
                return std::hash<std::string_view>{}(key);
            }
        };
        RatingWitness witness_;
        double now_ = 0;
        mutable std::unordered_map<std::string, Verdict, KeyHash, std::equal_to<>> known_;
    };

    // The ridden records of one tally, by course key and by map.
    class Courses {
    public:
        struct Course {
            std::string map, course, version;
            double riders = 0;
            std::int64_t keys = 0;
            std::int64_t rides = 0;
            std::int64_t laps = 0;
            std::int64_t metres = 0;
            double riders30 = 0;
            std::map<std::int64_t, double> days;
        };
        struct Map {
            std::set<std::string> courses;
            std::unordered_set<std::uint32_t> writers; // by `People::index`
            std::unordered_set<std::uint32_t> recent;
            double riders = 0;
            double riders30 = 0;
            std::int64_t rides = 0;
            std::int64_t laps = 0;
            std::int64_t metres = 0;
        };

        Courses(std::int64_t day, const People& people) : day_(day), people_(people) {}

        // One rider's newest totals on one course version; a bot's add nothing.
        void add(const Ridden& ridden, voveravu::ByteView writer);
        std::vector<CourseTally> courseTallies(std::int64_t issued) const;

        const std::unordered_map<std::string, Course>& courses() const { return courses_; }
        const std::unordered_map<std::string, Map>& maps() const { return maps_; }

    private:
        std::int64_t day_;
        const People& people_;
        std::unordered_map<std::string, Course> courses_;
        std::unordered_map<std::string, Map> maps_;
        std::string key_; // the course key being looked up, reused from record to record
    };

    // The records of an archive opened once for any number of day tallies: every record the
    // ledger keeps, but tallies, read in place (the views point into the caller's buffers, which
    // must outlive this) with the message decoded on the way, kept by kind.
    struct Opened {
        std::vector<LedgerRecord::View> records; // in slot order (records of one slot in input order)
        std::vector<std::size_t> messageOf;      // per record, its index among the messages of its kind
        std::vector<Claim> results;
        std::vector<RatingMsg> ratings;
        std::vector<Ridden> ridden;
        std::int64_t ratingWorkBits = 0;
    };
    static Opened open(std::span<const voveravu::ByteView> records, bool checkSignatures,
                       std::int64_t ratingWorkBits);
    // The tally of `day` over records opened once.
    static Result tally(const Opened& opened, const RatingWitness& witness, std::int64_t day,
                        std::optional<double> through, const std::map<std::string, std::string>& authors);

    // The tally of `day` over `records` (raw signed records, any topics, any order) stamped up to
    // `through` (seconds since 1970; the end of the day when absent). `authors` maps a map to its
    // author's key in hex of either case: authors' ratings of their own maps do not count.
    static Result tally(const std::vector<voveravu::Bytes>& records, const RatingWitness& witness,
                        std::int64_t day, std::optional<double> through,
                        const std::map<std::string, std::string>& authors, bool checkSignatures,
                        std::int64_t ratingWorkBits);

    // One tally per racing rider who is not a bot: races finished, won and on the podium. In no
    // particular order.
    static std::vector<RiderTally>
    riderTallies(const std::vector<std::pair<LedgerRecord, rovanwire::ResultMsg>>& results,
                 const People& people, std::int64_t issued);
    // The same over each result's writer and claim, which must outlive the call.
    static std::vector<RiderTally>
    riderTallies(const std::vector<std::pair<voveravu::ByteView, const Claim*>>& results,
                 const People& people, std::int64_t issued);
    // The most frequent mode text (the smallest among equals) as a mode; none when it names none.
    static std::optional<RideMode> raceMode(const std::vector<std::string>& modes);
    // The same over texts that outlive the call, put in order on the way.
    static std::optional<RideMode> raceMode(std::vector<std::string_view>& modes);
    // Whether the place claimed by the result at `position` agrees, within the tolerance, with the
    // claims, times and (when `points`) points of the others.
    static bool consistent(std::size_t position, const std::vector<rovanwire::ResultMsg>& among, bool points);
    static bool consistent(std::size_t position, const std::vector<const Claim*>& among, bool points);

private:
    // The newest ratings of each map, as opened.
    using Ratings =
        std::map<std::string, std::vector<std::pair<const LedgerRecord::View*, const RatingMsg*>>>;
    static std::vector<MapTally> mapTallies(const Courses& courses, const Ratings& ratings,
                                            const std::map<std::string, std::string>& authors,
                                            const People& people, double now, std::int64_t workBits,
                                            std::int64_t issued);
};

} // namespace rovancore
