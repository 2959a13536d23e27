// The bot engine's picture of the races its bots ride, apart from any one bot: the riders of other
// nodes out on the maps with their cards, the links of each bot's node, the network's clock, the
// banner crossings and results heard, the standings of every race a bot rides and who beat each
// bot last time. Owned by one engine and used on its queue only.
// What peers feed it is bounded: crossing lists are capped per rider and race and in total, and
// the rest is rebuilt or pruned to the live races once a second.
#pragma once

#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/FieldRider.hpp"
#include "RovanCore/Bots/RaceBrain.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanWire/PeerCard.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "RovanWire/RiderState.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rovancore {

class NetBot;

class BotRaces {
public:
    using Bots = std::vector<std::unique_ptr<NetBot>>;
    using Keys = std::set<voveravu::Bytes>;

    // A rider of another node: its state was current at `at`, on the engine's local clock.
    struct Remote {
        rovanwire::RiderState state;
        rovanwire::PeerCard card;
        double at = 0;
    };
    // One node's view of the network: a bot's node (`bot` its key) or the owner's watching node.
    struct View {
        std::optional<voveravu::Bytes> bot;
        NetSnapshot snapshot;
    };

    // A state this old is no rider out on a map any more.
    static constexpr double staleState = 6;
    // A race of 100 laps with a dozen banners a lap fits; the rest of a rider's crossings in a race
    // are dropped, as is everything past the total, until the race ends.
    static constexpr std::size_t maxCrossingsPerRider = 2000;
    static constexpr std::size_t maxCrossings = 200000;

    std::map<voveravu::Bytes, Remote> remote;
    std::map<voveravu::Bytes, rovanwire::PeerCard> cards;
    std::map<voveravu::Bytes, std::int64_t> links; // per own bot, kept when the bot goes
    double clockOffset = 0;                        // local clock to network time
    std::map<std::uint64_t, std::map<std::string, rovanwire::ResultMsg>> results;
    std::map<std::uint64_t, std::vector<Standing>> standings;
    // Per cast member id (or key hex of a bot without one): who finished just ahead last time.
    std::map<std::string, RaceBrain::Keys> beatenBy;

    // Once a second: remote riders, cards, links and the clock offset from the views, then the
    // crossings and results of races no bot rides and no remote rider is in are dropped.
    // `botRaces`: the race keys of the engine's bots.
    void refreshRemote(std::span<const View> views, const Keys& ownKeys,
                       std::span<const std::uint64_t> botRaces, double now);
    // Twice a second: the standings of every race a bot rides, at network time netNow.
    void updateStandings(const Bots& bots, double netNow, std::string_view operatorID);
    // A crossing heard from the rider with key hex `from`, kept once; race 0 is no race.
    void note(const rovanwire::CrossingMsg& crossing, const std::string& from);
    // The crossings heard of a rider in a race, in arrival order.
    const std::vector<rovanwire::CrossingMsg>& crossingsOf(std::uint64_t race, const std::string& id) const;
    std::size_t crossingCount() const { return crossingTotal_; }
    // Crossings not kept because a list or the total was full.
    std::uint64_t droppedCrossings() const { return dropped_; }
    // Who finished up to three places ahead of the bot; its race brain watches them next time
    // unless it is a fill bot (a fill bot gets them when it is made).
    void remember(NetBot& bot, const std::vector<Standing>& standings);

    // The riders of a map's field waiting in the pen of a race, in field order.
    static std::vector<FieldFill::PenRider> penRiders(std::uint64_t race, std::span<const FieldRider> field);

private:
    struct CrossingHash {
        std::size_t operator()(const rovanwire::CrossingMsg& c) const;
    };
    struct CrossingList {
        std::vector<rovanwire::CrossingMsg> list;
        std::unordered_set<rovanwire::CrossingMsg, CrossingHash> seen;
    };
    std::map<std::uint64_t, std::map<std::string, CrossingList>> crossings_;
    std::size_t crossingTotal_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace rovancore
