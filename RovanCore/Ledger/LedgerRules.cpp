#include "RovanCore/Ledger/LedgerRules.hpp"

#include "RovanCore/Ledger/TallyMsg.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/CustomMapNet.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/LowerHex.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"

#include <algorithm>

namespace rovancore {

using rovanwire::GameTopic;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::size_t writerSize = 32;

bool hasWork(ByteView writer, std::uint64_t nonce, std::int64_t workBits) {
    return voveravu::Identity::checkWork(writer, nonce,
                                         static_cast<int>(std::clamp<std::int64_t>(workBits, -1, 257)));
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
    return voveravu::isLowerHex(rating.map, 64) && MapText::isIdentifier(rating.route) && rating.stars >= 1 &&
           rating.stars <= 5 && rating.rides >= 1 && rating.rides <= RatingMsg::maxRides &&
           rating.proof.isPlausible() && rating.proof.qualifies() && hasWork(writer, rating.pow, workBits);
}

bool LedgerRules::keeps(const RiddenMsg& ridden, ByteView writer, std::int64_t workBits) {
    return ridden.isPlausible() && ridden.pow && hasWork(writer, *ridden.pow, workBits);
}

std::optional<Bytes> LedgerRules::keptSubject(std::uint8_t topic, ByteView body, ByteView writer,
                                              std::int64_t ratingWorkBits) {
    if (body.size() > maxBody || writer.size() != writerSize) return std::nullopt;
    const auto kind = rovanwire::gameTopicFromRaw(topic);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case GameTopic::result: {
        const auto result = JSONWire::decode<rovanwire::ResultMsg>(body);
        if (!result || !keeps(*result)) return std::nullopt;
        return raceSubject(result->race);
    }
    case GameTopic::lap: {
        const auto lap = JSONWire::decode<rovanwire::LapMsg>(body);
        if (!lap || !keeps(*lap)) return std::nullopt;
        return subject(*lap);
    }
    case GameTopic::rating: {
        const auto rating = JSONWire::decode<RatingMsg>(body);
        if (!rating || !keeps(*rating, writer, ratingWorkBits)) return std::nullopt;
        return subject(*rating);
    }
    case GameTopic::ridden: {
        const auto ridden = JSONWire::decode<RiddenMsg>(body);
        if (!ridden || !keeps(*ridden, writer, ratingWorkBits)) return std::nullopt;
        return subject(*ridden);
    }
    case GameTopic::tally: {
        const auto tally = TallyMsg::read(body);
        if (!tally) return std::nullopt;
        return subject(tally->subject());
    }
    default:
        return std::nullopt;
    }
}

Bytes LedgerRules::raceSubject(std::uint64_t race) {
    Bytes out;
    voveravu::appendBE(out, race);
    return out;
}

Bytes LedgerRules::subject(const rovanwire::LapMsg& lap) {
    return voveravu::toBytes(lap.map);
}

Bytes LedgerRules::subject(const RatingMsg& rating) {
    return voveravu::toBytes(rating.map);
}

std::optional<Bytes> LedgerRules::subject(const RiddenMsg& ridden) {
    const std::optional<std::string> key = ridden.key();
    if (!key) return std::nullopt;
    return voveravu::toBytes(*key);
}

Bytes LedgerRules::subject(const TallySubject& tally) {
    return voveravu::toBytes(tally.description());
}

Bytes LedgerRules::slot(ByteView writer, GameTopic topic, ByteView subject) {
    return voveravu::ArchiveSlot::derive(writer, rovanwire::toRaw(topic), subject).data();
}

} // namespace rovancore
