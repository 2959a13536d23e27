// One archived signed record opened as a ledger record: its writer, signing time, topic, body,
// subject, archive slot and gossip id. Records are opened under the ledger's keeping rules, so
// every record here is one the ledger's archive would keep. Values only; any thread.
#pragma once

#include "RovanCore/Ledger/LedgerRules.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rovancore {

struct LedgerRecord {
    voveravu::Bytes raw;    // the signed item exactly as archived
    voveravu::Bytes writer; // the signer's 32-byte key
    std::uint64_t time = 0; // signing time, milliseconds since 1970
    std::uint8_t topic = 0;
    voveravu::Bytes body;
    voveravu::Bytes subject;
    voveravu::ArchiveSlot slot;
    voveravu::Bytes id; // the 8-byte gossip id of `raw`

    bool operator==(const LedgerRecord&) const = default;
    struct Hash {
        std::size_t operator()(const LedgerRecord& record) const noexcept;
    };

    // The signing time in seconds.
    double signedAt() const { return static_cast<double>(time) / 1000.0; }
    // The archive entry: the slot's 16 bytes, then `time` as 8 bytes big-endian.
    voveravu::Bytes entry() const;

    // Later time wins; at equal times the greater id (bytewise, a prefix being smaller), as the
    // archive itself decides. Never newer than itself.
    bool isNewer(const LedgerRecord& other) const;

    // A record read in place, for readers of many records: the views point into the raw record it
    // was read from, which must outlive it. The same fields as a record, the id as a number.
    struct View {
        voveravu::ByteView raw;
        voveravu::ByteView writer;
        std::uint64_t time = 0;
        std::uint8_t topic = 0;
        voveravu::ByteView body;
        voveravu::ArchiveSlot slot;
        std::uint64_t id = 0;

        double signedAt() const { return static_cast<double>(time) / 1000.0; }
        voveravu::Bytes entry() const;
        void entry(voveravu::Bytes& out) const; // written over `out`
        bool isNewer(const View& other) const;
        // A record holding its own copies, under `subject`.
        LedgerRecord record(voveravu::Bytes subject) const;
    };

    // A record of at most the archive's record size (checked before anything is parsed), a signed
    // item of a ledger topic whose network subject is the subject the ledger keeps it under, and,
    // with `verify`, a valid signature. Readers of their own node's archive need no `verify`.
    static std::optional<LedgerRecord> open(voveravu::ByteView raw, bool verify, std::int64_t ratingWorkBits);
    // The same, parsing the body once and leaving the message decoded on the way in `kept`.
    static std::optional<LedgerRecord> open(voveravu::ByteView raw, bool verify, std::int64_t ratingWorkBits,
                                            LedgerRules::Kept& kept);
    // The same read in place, with the subject left in `subject` when asked for.
    static std::optional<View> peek(voveravu::ByteView raw, bool verify, std::int64_t ratingWorkBits,
                                    LedgerRules::Kept& kept, voveravu::Bytes* subject = nullptr);
    // The newest opened record of each slot, in slot order.
    static std::vector<LedgerRecord> live(const std::vector<voveravu::Bytes>& raws, bool verify,
                                          std::int64_t ratingWorkBits);
    // The newest record of each slot, in slot order.
    static std::vector<LedgerRecord> newestBySlot(const std::vector<LedgerRecord>& records);
    // The indexes in `records` of the newest record of each slot, in slot order.
    static std::vector<std::size_t> newestIndexes(const std::vector<LedgerRecord>& records);
    static std::vector<std::size_t> newestIndexes(const std::vector<View>& records);
    // The same, moving the kept records out of `records`.
    static std::vector<LedgerRecord> newestBySlot(std::vector<LedgerRecord>&& records);
};

} // namespace rovancore
