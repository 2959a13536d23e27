// The game's side of the record archive: which topics are ledger topics, how the subject of a
// record (its slot, with the writer and the topic) is drawn from its JSON body, the per-writer
// limits, and the archive policy of nodes that keep the ledger's records. Stateless; any thread.
#pragma once

#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rovancore {
class JSONValue;
}

namespace rovanwire {

struct LedgerWire {
    LedgerWire() = delete;

    // result, lap, rating, ridden, tally.
    static constexpr std::array<std::uint8_t, 5> topics{5, 6, 8, 9, 10};
    static constexpr std::size_t maxSubject = 256;
    static constexpr std::int64_t perWriter = 5'000;
    static constexpr std::int64_t perTallyKey = 2'000'000;
    // Longer bodies have no subject.
    static constexpr std::size_t maxBody = 1024;

    // The subject of a record of this topic with this body, or none. Plausibility plays no part.
    static std::optional<voveravu::Bytes> subject(std::uint8_t topic, voveravu::ByteView body);
    // The same from a body already parsed under JSONWire's limits (and no longer than maxBody).
    static std::optional<voveravu::Bytes> subject(std::uint8_t topic, const rovancore::JSONValue& body);
    // Whether a subject drawn from a body is one: not empty and at most maxSubject bytes.
    static bool fits(voveravu::ByteView subject) { return !subject.empty() && subject.size() <= maxSubject; }
    // A result's subject: the race's 8 bytes, big-endian.
    static voveravu::Bytes subject(std::uint64_t race);
    // map + ":" + course + ":" + version, nothing escaped: every archive must derive the same slot
    // from a received body. New records are built through RiddenMsg::key, which refuses a ":" in
    // any of the three.
    static std::string riddenKey(std::string_view map, std::string_view course, std::string_view version);
    // The same written over `into`, whose buffer a caller building many keys keeps.
    static void riddenKey(std::string& into, std::string_view map, std::string_view course,
                          std::string_view version);

    // The policy of a node that keeps ledger records: the ledger topics, subjects only for results
    // and laps that are ledger records and for 32-byte writers, and the writers in `tallyKeys`
    // exempt from the ordinary per-writer limit.
    static voveravu::ArchivePolicy networkPolicy(const std::set<voveravu::Key32>& tallyKeys);
};

} // namespace rovanwire
