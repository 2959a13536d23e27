// A net bot's step: entering a planned event when it is due, the wait in the pen, and the moves of
// its activity from racing to finished and back to free riding around each stretch of riding.
#include "RovanCore/Bots/NetBot.hpp"

#include <algorithm>

namespace rovancore {

namespace {

constexpr double resultAfterFinish = 1.5; // s
constexpr double homeAfterRace = 120;     // s after finishing before free riding again
constexpr double fillHomeAfterRace = 60;
constexpr double penPowerShare = 0.45; // of threshold, turning the legs over while waiting
constexpr double penCadence = 70;

} // namespace

std::vector<rovanwire::CrossingMsg> NetBot::step(double dt, double netNow, std::span<const FieldRider> field,
                                                 const std::vector<Standing>* standings) {
    if (retired) return {};
    t += dt;
    if ((activity == BotActivity::freeRide || activity == BotActivity::group) && planned &&
        netNow >= planned->at) {
        EventSpec next = std::move(planned->event);
        planned.reset();
        enter(std::move(next), netNow);
    }
    const double time = raceTime(netNow);

    std::vector<rovanwire::CrossingMsg> made;
    switch (activity) {
    case BotActivity::pen:
        waitInPen(time);
        break;
    case BotActivity::racing:
        made = ride(dt, field, time, true, false);
        if (finishTime) {
            activity = BotActivity::finished;
            doneAt = netNow;
            resultDue = netNow + resultAfterFinish;
        } else if (event.mode == RideMode::elimination && standings) {
            const auto mine = std::find_if(standings->begin(), standings->end(),
                                           [this](const Standing& s) { return s.id == keyHex; });
            if (mine != standings->end() && mine->eliminatedOnLap) {
                eliminatedOnLap = mine->eliminatedOnLap;
                activity = BotActivity::finished;
                doneAt = netNow;
                resultDue = netNow;
            }
        }
        break;
    case BotActivity::finished:
        ride(dt, field, time, false, false);
        if (resultDue && netNow >= *resultDue) {
            resultDue.reset();
            publishResult(standings);
        }
        if (doneAt && netNow - *doneAt > (fill ? fillHomeAfterRace : homeAfterRace)) backToFreeRide(netNow);
        break;
    case BotActivity::group:
        ride(dt, field, time, false, true);
        if (time > static_cast<double>(std::max<std::int64_t>(30, event.minutes)) * 60)
            backToFreeRide(netNow);
        break;
    case BotActivity::freeRide:
        ride(dt, field, time, false, false);
        break;
    }
    if (!retired) sendState(time, netNow);
    return made;
}

void NetBot::waitInPen(double raceTime) {
    power = penPowerShare * brain.threshold();
    rider.speed = 0;
    cadence = penCadence;
    if (raceTime < event.startDelay(category)) return;
    // Off: from the lap line, keeping the lane of its pen spot.
    const std::int64_t lane = rider.lane;
    rider = LapRider{};
    rider.lane = lane;
    rider.alt = forkChoices(0);
    activity = isRace(event.mode) ? BotActivity::racing : BotActivity::group;
}

} // namespace rovancore
