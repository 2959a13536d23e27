#include "tools/rovan-peer/EveryTopic.hpp"

#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/HideList.hpp"

#include <chrono>
#include <cmath>

namespace rovanpeer {

using namespace rovancore;

namespace {

RideProof proof(double at) {
    return RideProof{20'000, 2400, 4, std::string(64, 'a'), std::floor(at)};
}

} // namespace

std::vector<std::string> EveryTopic::publish(PeerNode& node, const voveravu::Identity& maintainer,
                                             double now) {
    std::vector<std::string> failed;
    node.publish(rovanwire::CrossingMsg{race, rovanwire::CrossingMsg::Kind::sprint, 2, 1, 612.25});
    node.report(
        rovanwire::ReportMsg{std::string(64, 'b'), "name-hash", rovanwire::ReportMsg::Reason::offensive});

    const rovanwire::HideList::Entry hidden{std::string(64, 'd'), std::string("name-hash"),
                                            rovanwire::HideList::Entry::Action::hideName, std::nullopt};
    const std::vector<std::string> maps{"hidden-map"};
    const auto at = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(now)));
    node.publish(rovanwire::HideList{}.next(hidden, maps, at, maintainer));

    rovanwire::ResultMsg result;
    result.race = race;
    result.map = "alps-loop";
    result.mode = "Scratch race";
    result.name = "Loopback rider";
    result.flag = "NO";
    result.category = "B";
    result.time = 1800.5;
    result.laps = 3;
    result.place = 2;
    result.points = 18;
    result.avgPower = 240;
    node.publish(result);

    rovanwire::LapMsg lap;
    lap.map = "alps-loop";
    lap.lapTime = 95.5;
    lap.at = std::floor(now);
    lap.name = "Loopback rider";
    lap.flag = "NO";
    lap.category = "B";
    lap.avgPower = 240;
    node.publish(lap, true);

    node.publish(rovanwire::StartMsg{race, std::floor(now) + 60});
    if (!node.publish(RatingMsg{std::string(64, 'c'), "north-loop", 4, 3, 0, proof(now - 3600)}))
        failed.push_back("rating");

    RiddenMsg ridden;
    ridden.map = "alps-loop";
    ridden.course = "north-loop";
    ridden.version = "0123456789abcdef";
    ridden.rides = 2;
    ridden.laps = 8;
    ridden.metres = 40'000;
    ridden.proof = proof(now - 3600);
    if (!node.record(ridden)) failed.push_back("ridden");
    const auto rider = voveravu::hex(node.identity().publicKey()).substr(0, 16);
    if (!node.record(TallyMsg{RiderTally{rider, 12, 2, 5, static_cast<std::int64_t>(std::floor(now))}}))
        failed.push_back("tally");
    return failed;
}

void EveryTopic::thumbs(PeerNode& node, const voveravu::Bytes& to) {
    node.sendThumbs(to, race);
}

} // namespace rovanpeer
