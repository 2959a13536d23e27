/*
 * Decides which signed messages the ledger keeps and under which subject bytes. The archive policy
 * built here asks the four-argument subject(), which accepts a record when the network's subject
 * and the one from keptSubject() both exist and are equal. keptSubject() bounds the body, decodes
 * it by topic, applies the matching keeps() rule and derives the subject from the decoded message.
 * Ratings and ridden totals also need work by the writer's key, and the cache of those answers is
 * the one state held here.
 */
#include "RovanCore/Ledger/LedgerRules.hpp"

#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace rovancore {

using rovanwire::GameTopic;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::size_t writerSize = 32;

// A writer's records all carry the one nonce of its key, so a reading pass over an archive checks
// the same work thousands of times: each thread remembers recent answers, reused only when key,
// nonce and bits are all equal to those checked.
struct WorkAnswer {
    std::array<std::uint8_t, writerSize> key{};
    std::uint64_t nonce = 0;
    int bits = 0;
    // False until the slot is first filled, so its default values are not taken for a checked
    // answer.
    bool held = false;
    bool meets = false;
};
thread_local std::array<WorkAnswer, 256> workAnswers;

bool hasWork(ByteView writer, std::uint64_t nonce, std::int64_t workBits) {
    // Clamped before the narrowing cast: 5'000'000'000 becomes 257 instead of whatever an int
    // would make of it.
    const int bits = static_cast<int>(std::clamp<std::int64_t>(workBits, -1, 257));
    if (writer.size() != writerSize) return voveravu::Identity::checkWork(writer, nonce, bits);
    // The slot mixes two key bytes with the nonce's low byte: 0x12, 0x34 and nonce 0x156 give
    // 0x170, masked to 0x70, slot 112. Different writers can share a slot, which is why the whole
    // key is compared before an answer is reused.
    WorkAnswer& answer = workAnswers[(writer[0] ^ writer[31] ^ nonce) & 0xFF];
    if (answer.held && answer.nonce == nonce && answer.bits == bits &&
        std::equal(writer.begin(), writer.end(), answer.key.begin()))
        return answer.meets;
    // A miss overwrites whatever the slot held; the displaced answer is merely computed again when
    // next asked for. Refusals are remembered as well as passes.
    answer.meets = voveravu::Identity::checkWork(writer, nonce, bits);
    std::copy(writer.begin(), writer.end(), answer.key.begin());
    answer.nonce = nonce;
    answer.bits = bits;
    answer.held = true;
    return answer.meets;
}

} // namespace

bool LedgerRules::keeps(const rovanwire::ResultMsg& result) {
    return result.isLedgerRecord();
}

bool LedgerRules::keeps(const rovanwire::LapMsg& lap) {
    return lap.best == true && lap.isPlausible() && lap.lapTime > minLapTime &&
           (MapText::isIdentifier(lap.map) || CustomMapNet::parse(lap.map).has_value());
}

bool LedgerRules::keeps(const RatingMsg& rating, ByteView writer, std::int64_t workBits) {
    // A rating that fails the cheaper tests costs no work check and displaces no remembered
    // answer.
    return rating.isPlausible() && rating.proof.qualifies() && hasWork(writer, rating.pow, workBits);
}

bool LedgerRules::keeps(const RiddenMsg& ridden, ByteView writer, std::int64_t workBits) {
    // The nonce is optional, so its presence is tested before it is read; totals without one are
    // refused.
    return ridden.isPlausible() && ridden.pow && hasWork(writer, *ridden.pow, workBits);
}

voveravu::ArchivePolicy LedgerRules::policy(std::int64_t ratingWorkBits,
                                            voveravu::ArchivePolicy::ExemptRule exempt) {
    voveravu::ArchivePolicy policy(std::set<std::uint8_t>(topics.begin(), topics.end()),
                                   [ratingWorkBits](std::uint8_t topic, ByteView body, ByteView writer) {
                                       // The work bits are captured by value because the policy
                                       // calls this rule after policy() has returned.
                                       return subject(topic, body, writer, ratingWorkBits);
                                   });
    policy.exempt = std::move(exempt);
    policy.limits.perWriter = perWriter;
    policy.limits.perExempt = perExempt;
    policy.limits.outboxPerTopic = {{rovanwire::toRaw(GameTopic::result), outboxResults}};
    return policy;
}

std::optional<Bytes> LedgerRules::subject(std::uint8_t topic, ByteView body, ByteView writer,
                                          std::int64_t ratingWorkBits) {
    auto network = rovanwire::LedgerWire::subject(topic, body);
    if (!network) return std::nullopt;
    // Reached only for a body with a network subject, so other bodies cost neither a JSON parse
    // nor a work check.
    const auto kept = keptSubject(topic, body, writer, ratingWorkBits);
    if (!kept || *kept != *network) return std::nullopt;
    return network;
}

std::optional<Bytes> LedgerRules::keptSubject(std::uint8_t topic, ByteView body, ByteView writer,
                                              std::int64_t ratingWorkBits) {
    if (body.size() > maxBody || writer.size() != writerSize) return std::nullopt;
    // Tallies have their own reader and are settled here; the overload taking parsed JSON refuses
    // their topic.
    if (topic == rovanwire::toRaw(GameTopic::tally)) {
        const auto tally = TallyMsg::read(body);
        if (!tally) return std::nullopt;
        return subject(tally->subject());
    }
    try {
        Kept kept;
        return keptSubject(topic, JSONValue::parse(body, JSONWire::limits), writer, ratingWorkBits, kept);
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

std::optional<Bytes> LedgerRules::keptSubject(std::uint8_t topic, const JSONValue& body, ByteView writer,
                                              std::int64_t ratingWorkBits, Kept& kept) {
    // Cleared first, so a caller reusing one variable over many records finds no earlier message
    // in it after a refusal. A lap leaves it empty too, even when a subject is returned.
    kept = std::monostate{};
    if (writer.size() != writerSize) return std::nullopt;
    const auto kind = rovanwire::gameTopicFromRaw(topic);
    if (!kind) return std::nullopt;
    try {
        switch (*kind) {
        case GameTopic::result: {
            auto result = rovanwire::ResultMsg::fromJSON(body);
            if (!keeps(result)) return std::nullopt;
            auto out = subject(result.race);
            kept = std::move(result);
            return out;
        }
        case GameTopic::lap: {
            const auto lap = rovanwire::LapMsg::fromJSON(body);
            if (!keeps(lap)) return std::nullopt;
            return subject(lap);
        }
        case GameTopic::rating: {
            auto rating = RatingMsg::fromJSON(body);
            if (!keeps(rating, writer, ratingWorkBits)) return std::nullopt;
            // Taken before the move below, which may leave the rating's map empty.
            auto out = subject(rating);
            kept = std::move(rating);
            return out;
        }
        case GameTopic::ridden: {
            auto ridden = RiddenMsg::fromJSON(body);
            if (!keeps(ridden, writer, ratingWorkBits)) return std::nullopt;
            auto out = subject(ridden);
            kept = std::move(ridden);
            return out;
        }
        default:
            return std::nullopt;
        }
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

Bytes LedgerRules::subject(const rovanwire::LapMsg& lap) {
    return voveravu::toBytes(lap.map);
}

Bytes LedgerRules::subject(const RatingMsg& rating) {
    return voveravu::toBytes(rating.map);
}

Bytes LedgerRules::subject(const RiddenMsg& ridden) {
    return voveravu::toBytes(rovanwire::LedgerWire::riddenKey(ridden.map, ridden.course, ridden.version));
}

Bytes LedgerRules::subject(const TallySubject& tally) {
    return voveravu::toBytes(tally.description());
}

Bytes LedgerRules::slot(ByteView writer, GameTopic topic, ByteView subject) {
    // A lap and a rating on one map have the same subject bytes, so the topic must go into the
    // slot too.
    return voveravu::ArchiveSlot::derive(writer, rovanwire::toRaw(topic), subject).data();
}

} // namespace rovancore
