// What a tally run of a trusted ledger node does: which day is due, whether to tally it now and
// which earlier day tally of its own the new one chains to, and which day tallies of other trusted
// writers to attest, each within seven days of the due day. The archive's records are opened once
// per run, however many days are tallied. Pure functions over their arguments: no clock, file or
// network; any thread.
#pragma once

#include "RovanCore/Ledger/LedgerTally.hpp"
#include "RovanCore/Ledger/TallyTrust.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

struct TallyDuty {
    TallyDuty() = delete;

    // Seconds after midnight UTC from which the day before counts as settled.
    static constexpr double after = 900;
    // Other writers' day tallies are attested for the due day and the six days before it.
    static constexpr std::int64_t attestWithin = 7;

    // A node's own count of one day: the figures two writers' day tallies are compared by.
    struct Count {
        std::int64_t day = 0;
        std::string root; // lower-case hex
        std::int64_t records = 0;
        std::string totals; // lower-case hex
        std::int64_t issued = 0;

        bool operator==(const Count&) const = default;

        static Count of(const LedgerTally::Result& result);
        // This count's judgement of another writer's day tally (record `id`, by `signer`).
        AttestTally attest(const DayTally& theirs, voveravu::ByteView id, voveravu::ByteView signer) const;

        // {"day","issued","records","root","totals"}: every key required, other keys ignored.
        JSONValue toJSON() const;
        static Count fromJSON(const JSONValue& value);
    };

    struct Attested {
        voveravu::Bytes signer; // the attested writer's full key
        std::int64_t day = 0;
        bool agrees = false;
        bool operator==(const Attested&) const = default;
    };

    struct Work {
        std::optional<LedgerTally::Result> tallied; // the due day's tally, when made
        std::vector<TallyMsg> records;              // to sign and keep, in this order
        std::map<std::int64_t, Count> counts;       // made in this call only
        std::vector<Attested> attested;             // in the order of `records`

        bool isEmpty() const { return records.empty(); }
    };

    // Yesterday from 00:15:00 UTC on, the day before yesterday until then.
    static std::int64_t dueDay(double now) noexcept;
    // The day and attest tally records among raw records, read without a signature check, in
    // their order.
    static std::vector<TallyRecord> tallyRecords(std::span<const voveravu::ByteView> records);

    // One run over every record of the archive (any topics) for the node whose key is `me`.
    // `counts` are the node's saved counts, trusted as they are. `day` is the day to tally, the
    // due day of `now` when absent.
    static Work work(std::span<const voveravu::ByteView> records, voveravu::ByteView me,
                     const TallyTrust& trust, double now, const RatingWitness& witness,
                     const std::map<std::string, std::string>& authors,
                     const std::map<std::int64_t, Count>& counts, std::optional<std::int64_t> day,
                     bool checkSignatures, std::int64_t ratingWorkBits);
    static Work work(const std::vector<voveravu::Bytes>& records, voveravu::ByteView me,
                     const TallyTrust& trust, double now, const RatingWitness& witness,
                     const std::map<std::string, std::string>& authors,
                     const std::map<std::int64_t, Count>& counts, std::optional<std::int64_t> day,
                     bool checkSignatures, std::int64_t ratingWorkBits);
};

} // namespace rovancore
