// Whose tallies count: the trusted tally writers (TallyTrust: the maintainers' keys and the tally
// servers' keys) and the check that opens a signed record into a trusted TallyRecord; and the
// bounded book of trusted tally records (TallyBook), one per subject and writer, which answers the
// latest record of a subject and whether a day tally was confirmed by another writer, and which is
// saved as JSON and restored under a trust. Plain values; nothing here touches a clock, a file or
// the network.
#pragma once

#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanCore/Multiplayer/TallySubject.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovancore {

struct MapGallery;

// One opened tally record.
struct TallyRecord {
    voveravu::Bytes writer; // 32-byte public key
    std::uint64_t time = 0; // the signed packet's time, milliseconds since 1970
    TallyMsg msg;
    voveravu::Bytes raw; // the whole signed record as received

    bool operator==(const TallyRecord&) const = default;

    // The record's gossip id: the first 8 bytes of SHA-256 of raw.
    voveravu::Bytes id() const;
    // The day it speaks of: the message's day for day and attest tallies, else the day of its
    // issue time less one second.
    std::int64_t day() const;
};

struct TallyTrust {
    // The largest record opened: the archive's record limit.
    static constexpr std::size_t maxRecord = 1100;

    // Trusted keys, 32 bytes each, no duplicates, ascending.
    std::vector<voveravu::Bytes> keys;

    bool operator==(const TallyTrust&) const = default;

    // The maintainers' texts then the tally writers', read as hex in any letter case; texts that
    // do not read as 32 bytes are skipped.
    static TallyTrust of(std::span<const std::string> maintainers, std::span<const std::string> tallies);
    // The same with the tally writers a gallery index lists (none without a gallery).
    static TallyTrust of(const MapGallery* gallery, std::span<const std::string> maintainers);

    bool trusts(voveravu::ByteView key) const;
    // Per trusted key, in order: the 16 bytes of the archive slot of that writer's record of the
    // subject (topic tally).
    std::vector<voveravu::Bytes> slots(const TallySubject& subject) const;
    // A record of at most maxRecord bytes, genuinely signed, of topic tally, by a trusted writer,
    // whose body reads as a tally message; none otherwise.
    std::optional<TallyRecord> open(voveravu::ByteView raw) const;
};

class TallyBook {
public:
    static constexpr std::int64_t defaultMaxRecords = 2000;
    static constexpr std::int64_t savedFormat = 1;

    std::int64_t maxRecords = defaultMaxRecords;

    TallyBook() = default;
    bool operator==(const TallyBook&) const = default;

    std::int64_t count() const { return static_cast<std::int64_t>(held_.size()); }

    // Offers a record the caller vouches for. In its (subject, writer) slot a later signing time
    // wins, and at equal times the smaller id, so every node keeps the same record whatever the
    // order of arrival; past maxRecords the record signed first goes (equal times: the smallest
    // subject text). True when the book holds the record afterwards.
    bool take(const TallyRecord& record);
    // trust.open, then take; false when opening fails.
    bool take(voveravu::ByteView raw, const TallyTrust& trust);

    // By subject text, then signing time.
    std::vector<TallyRecord> records() const;
    // Across writers, the record of the subject with the greatest issued, then the later time.
    std::optional<TallyRecord> latest(const TallySubject& subject) const;
    // Whether a day tally of the day is confirmed by an agreeing attestation of another writer.
    bool isChecked(std::int64_t day) const;
    // Drops every record whose writer the trust does not trust.
    void keep(const TallyTrust& trusted);

    // {"format":1,"records":[Base64 of each raw record, in the order of records()]}.
    voveravu::Bytes encoded() const;
    // A book of the default size holding what `take` makes of the saved records that `trust` opens,
    // in their saved order; the empty book when the saved form does not read.
    static TallyBook restored(voveravu::ByteView saved, const TallyTrust& trust);

private:
    struct Slot {
        std::string subject;
        voveravu::Bytes writer;
        bool operator==(const Slot&) const = default;
    };
    struct SlotHash {
        std::size_t operator()(const Slot& slot) const noexcept;
    };
    std::unordered_map<Slot, TallyRecord, SlotHash> held_;
};

} // namespace rovancore
