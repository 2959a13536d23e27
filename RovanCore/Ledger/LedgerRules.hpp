// What a relay that keeps the ledger archives: the ledger topics, what each kind of message must
// satisfy to be kept, and the subject (so the archive slot) it is kept under. Readers of the
// archive apply the same rules when they open records. Pure functions; any thread.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/TallySubject.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace rovancore {

struct LedgerRules {
    LedgerRules() = delete;

    // result, lap, rating, ridden, tally: the network's ledger topics.
    static constexpr std::array<std::uint8_t, 5> topics = rovanwire::LedgerWire::topics;
    // Longer bodies are never kept.
    static constexpr std::size_t maxBody = rovanwire::LedgerWire::maxBody;
    // Records per writer, and per exempt writer, in the ledger's archive.
    static constexpr std::int64_t perWriter = rovanwire::LedgerWire::perWriter;
    static constexpr std::int64_t perExempt = rovanwire::LedgerWire::perTallyKey;
    // Own results a client's outbox holds at most.
    static constexpr std::int64_t outboxResults = 2'000;

    // The ledger's archive: its topics, `subject` as the subject rule, `exempt` writers (none when
    // empty) under the larger quota, and the outbox's cap on results; every other limit and
    // budget as the archive has them.
    static voveravu::ArchivePolicy policy(std::int64_t ratingWorkBits,
                                          voveravu::ArchivePolicy::ExemptRule exempt = {});
    // The archive subject of a record: the network's subject, when the ledger keeps the record
    // under that very subject; nothing when the two differ or either is absent.
    static std::optional<voveravu::Bytes> subject(std::uint8_t topic, voveravu::ByteView body,
                                                  voveravu::ByteView writer, std::int64_t ratingWorkBits);
    // A lap must be longer than this to be kept, in seconds.
    static constexpr double minLapTime = 30.0;

    // A plausible result of a real race, not a bot's, tied to a map.
    static bool keeps(const rovanwire::ResultMsg& result);
    // A plausible best lap of more than 30 s on a map identifier or a custom map's network name.
    static bool keeps(const rovanwire::LapMsg& lap);
    // A rating in range with a qualifying proof, by a writer whose key carries the work; the work
    // is checked last.
    static bool keeps(const RatingMsg& rating, voveravu::ByteView writer, std::int64_t workBits);
    // Plausible totals with a nonce meeting the work for the writer's key.
    static bool keeps(const RiddenMsg& ridden, voveravu::ByteView writer, std::int64_t workBits);

    // The subject under which the ledger keeps a message of this topic, body and writer: a body of
    // at most maxBody bytes, a 32-byte writer, and a message of a ledger topic that it keeps.
    static std::optional<voveravu::Bytes> keptSubject(std::uint8_t topic, voveravu::ByteView body,
                                                      voveravu::ByteView writer, std::int64_t ratingWorkBits);
    // A kept message as decoded on the way: a result, rating or ridden totals; nothing for a lap.
    using Kept = std::variant<std::monostate, rovanwire::ResultMsg, RatingMsg, RiddenMsg>;
    // The same for a result, lap, rating or ridden record from a body already parsed under
    // JSONWire's limits and no longer than maxBody; the decoded message is left in `kept`.
    static std::optional<voveravu::Bytes> keptSubject(std::uint8_t topic, const JSONValue& body,
                                                      voveravu::ByteView writer, std::int64_t ratingWorkBits,
                                                      Kept& kept);

    // The race identifier's 8 bytes, big-endian.
    static voveravu::Bytes subject(std::uint64_t race) { return rovanwire::LedgerWire::subject(race); }
    // The map identifier's bytes.
    static voveravu::Bytes subject(const rovanwire::LapMsg& lap);
    static voveravu::Bytes subject(const RatingMsg& rating);
    // map:course:version.
    static voveravu::Bytes subject(const RiddenMsg& ridden);
    // The subject's text form.
    static voveravu::Bytes subject(const TallySubject& tally);
    // The 16 bytes of the archive slot of (writer, topic, subject).
    static voveravu::Bytes slot(voveravu::ByteView writer, rovanwire::GameTopic topic,
                                voveravu::ByteView subject);
};

} // namespace rovancore
