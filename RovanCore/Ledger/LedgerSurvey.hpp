// A snapshot of the ledger archive for the ledger pane and the ridden summary: counts of records,
// bytes, writers and records per topic; every day and attest tally; a book of the trusted
// writers' tallies; and what these say: each writer's chain of day tallies with its faults, the
// attestations of a day tally, whether it is confirmed, the latest trusted day tally and the newest
// trusted course and map tallies. Built in one pass over the raw records, which are read in place;
// a plain value, any thread may read a copy.
#pragma once

#include "RovanCore/Ledger/TallyTrust.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

class LedgerSurvey {
public:
    // The book of a survey holds, in practice, every trusted tally record.
    static constexpr std::int64_t bookRecords = 1'000'000;

    struct Link {
        std::int64_t day = 0;
        voveravu::Bytes id;              // the day tally record's 8-byte id
        std::optional<std::string> prev; // as written
        bool holds = false;
        std::optional<std::string> problem;
        bool operator==(const Link&) const = default;
    };
    struct Chain {
        voveravu::Bytes writer;
        std::vector<Link> links;
        bool operator==(const Chain&) const = default;
    };
    struct Attestation {
        TallyRecord record;
        AttestTally attest;
        bool operator==(const Attestation&) const = default;
    };

    std::int64_t records = 0; // records whose signed envelope reads
    std::int64_t bytes = 0;
    std::map<std::uint8_t, std::int64_t> byTopic;
    std::int64_t writers = 0;
    TallyBook trusted;                // course, map, day and attest tallies of trusted writers
    std::vector<TallyRecord> days;    // every day tally, by day, then signing time
    std::vector<TallyRecord> attests; // every attest tally, in archive order
    std::int64_t forged = 0;          // tally records whose signature failed, with `verify`

    LedgerSurvey() = default;
    // One pass over every raw record of the archive (any topics); with `verify`, tally records
    // must carry a good signature. The views must stay valid only during the call.
    LedgerSurvey(std::span<const voveravu::ByteView> raws, TallyTrust trust, bool verify);
    LedgerSurvey(const std::vector<voveravu::Bytes>& raws, TallyTrust trust, bool verify);

    bool operator==(const LedgerSurvey&) const = default;

    const TallyTrust& trust() const { return trust_; }

    // The game topic's name for bytes 1 to 10, else "topic " and the byte.
    static std::string topicName(std::uint8_t topic);

    // The trusted writers' day tally of the latest day, the later signed on one day, the first met
    // on a full tie.
    std::optional<TallyRecord> latestDay() const;
    // The attest tallies of other writers (trusted or not) naming the day tally, in archive order.
    std::vector<Attestation> attestations(const TallyRecord& day) const;
    // Confirmed by an agreeing attestation of a trusted writer.
    bool isChecked(const TallyRecord& day) const;
    // Per writer, in key order, its day tallies in day order with what is wrong with each link.
    std::vector<Chain> chains() const;
    // The newest trusted course tally of each map, course and version, in that order.
    std::vector<CourseTally> courses() const;
    // The newest trusted map tally of each map, by map.
    std::vector<MapTally> maps() const;

private:
    TallyTrust trust_;
};

} // namespace rovancore
