// A hostile load for the server's memory bounds, on loopback only: N linked nodes (each with a key
// of the usual proof of work) that send validly signed game messages at a fixed total rate, each
// crossing, result, lap, report and day tally by a fresh writer key (gossip writers need no work),
// ratings over ever new maps by keys with the rating's proof of work: the nodes' own and
// --rating-keys more, made at the start. A kind named twice in --kinds is sent twice as often.
// Items belong to every channel, or with --channels FIRST-LAST each to one channel of that span in
// turn (9-255: the channels no built-in map's race rides). Prints "flood linked N" once the nodes
// are linked and "flood sent N" every ten seconds.
//
//   rovan-flood --seed 127.0.0.1:46881 --seed 127.0.0.1:PORT [--nodes 40] [--rate 1150]
//               [--seconds 600] [--kinds crossing,result,lap,report,tally,rating] [--rating-keys 0]
//               [--channels 9-255]
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace rovancore;
using rovanwire::GameTopic;

namespace {

constexpr int nodeBits = 20;

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::optional<std::int64_t> number(std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<GameTopic> kindNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, GameTopic> kinds[] = {
        {"crossing", GameTopic::crossing}, {"result", GameTopic::result}, {"lap", GameTopic::lap},
        {"report", GameTopic::report},     {"rating", GameTopic::rating}, {"tally", GameTopic::tally},
    };
    for (const auto& [text, topic] : kinds)
        if (text == name) return topic;
    return std::nullopt;
}

struct Options {
    std::vector<voveravu::Endpoint> seeds;
    std::int64_t nodes = 40;
    std::int64_t rate = 1150;
    std::int64_t seconds = 600;
    std::int64_t ratingKeys = 0;
    // The span of channels the items go on in turn; none: every channel.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> channels;
    std::vector<GameTopic> kinds{GameTopic::crossing, GameTopic::result, GameTopic::lap, GameTopic::report,
                                 GameTopic::rating};
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string_view value = argv[++i];
        if (arg == "--seed") {
            auto seed = voveravu::Endpoint::fromText(std::string(value));
            // Loopback only: this program floods what it is pointed at.
            if (!seed || seed->port == 0 || !seed->isLoopback()) return std::nullopt;
            options.seeds.push_back(*seed);
        } else if (arg == "--nodes") {
            auto n = number(value, 1, 200);
            if (!n) return std::nullopt;
            options.nodes = *n;
        } else if (arg == "--rate") {
            auto n = number(value, 1, 100'000);
            if (!n) return std::nullopt;
            options.rate = *n;
        } else if (arg == "--seconds") {
            auto n = number(value, 1, 86'400);
            if (!n) return std::nullopt;
            options.seconds = *n;
        } else if (arg == "--rating-keys") {
            auto n = number(value, 0, 10'000);
            if (!n) return std::nullopt;
            options.ratingKeys = *n;
        } else if (arg == "--channels") {
            const auto dash = value.find('-');
            if (dash == std::string_view::npos) return std::nullopt;
            auto first = number(value.substr(0, dash), 1, 255);
            auto last = number(value.substr(dash + 1), 1, 255);
            if (!first || !last || *last < *first) return std::nullopt;
            options.channels = {static_cast<std::uint8_t>(*first), static_cast<std::uint8_t>(*last)};
        } else if (arg == "--kinds") {
            options.kinds.clear();
            std::string_view rest = value;
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const std::string_view name = rest.substr(0, comma);
                const auto topic = kindNamed(name);
                if (!topic) return std::nullopt;
                options.kinds.push_back(*topic);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            if (options.kinds.empty()) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (options.seeds.empty()) return std::nullopt;
    return options;
}

std::string hex64(std::uint64_t n) {
    const std::string digits = std::string(64, '0') + std::to_string(n);
    return digits.substr(digits.size() - 64);
}

// The races of the calendar around now, which the server keeps while their slots last.
std::vector<std::uint64_t> calendarRaces(double now) {
    std::vector<std::uint64_t> races;
    for (const auto& event : EventCalendar::events(now, 3, 2))
        for (const auto& race : event.categoryRaces())
            races.push_back(race.race64());
    if (races.empty()) races.push_back(1);
    return races;
}

// The n-th message of a kind, as a gossip item: for every channel, or for one of `channels` in turn.
voveravu::GossipItem itemOf(GameTopic topic, std::uint64_t n, double now, const voveravu::Identity& writer,
                            const std::optional<std::pair<std::uint8_t, std::uint8_t>>& channels) {
    static const std::vector<std::uint64_t> races = calendarRaces(now);
    voveravu::GossipItem item;
    item.topic = rovanwire::toRaw(topic);
    item.scope = rovanwire::scope(topic) | voveravu::GossipItem::Scope::everywhere;
    if (channels) {
        item.scope = rovanwire::scope(topic) & ~voveravu::GossipItem::Scope::everywhere;
        const unsigned span = channels->second - channels->first + 1u;
        item.channel = static_cast<std::uint8_t>(channels->first + n % span);
    }
    const std::uint64_t race = races[n % races.size()];
    switch (topic) {
    case GameTopic::crossing:
        item.body = rovanwire::JSONWire::encode(
            rovanwire::CrossingMsg{race, rovanwire::CrossingMsg::Kind::finish, 0,
                                   static_cast<std::int64_t>(n % 50), 600.0 + n % 1000});
        break;
    case GameTopic::result: {
        rovanwire::ResultMsg result;
        result.race = race;
        result.map = "alps-loop";
        result.mode = "Scratch race";
        result.name = "Flood rider " + std::to_string(n);
        result.flag = "NO";
        result.category = "B";
        result.time = 1800;
        result.laps = 3;
        result.place = 1 + static_cast<std::int64_t>(n % 40);
        result.series = std::string(150, 's');
        item.body = rovanwire::JSONWire::encode(result);
        break;
    }
    case GameTopic::lap: {
        rovanwire::LapMsg lap;
        lap.map = "alps-loop";
        lap.lapTime = 95.5 + static_cast<double>(n % 100);
        lap.at = std::floor(now);
        lap.name = "Flood rider " + std::to_string(n);
        lap.flag = "NO";
        lap.category = "B";
        lap.avgPower = 240;
        item.body = rovanwire::JSONWire::encode(lap);
        break;
    }
    case GameTopic::report:
        item.body = rovanwire::JSONWire::encode(
            rovanwire::ReportMsg{hex64(n), "name-hash", rovanwire::ReportMsg::Reason::offensive});
        break;
    case GameTopic::tally: {
        DayTally day;
        day.day = static_cast<std::int64_t>(now / 86'400) - 1;
        day.root = hex64(n);
        day.records = 1 + static_cast<std::int64_t>(n % 1000);
        day.totals = hex64(n + 1);
        day.issued = static_cast<std::int64_t>(now);
        item.body = TallyMsg{day}.body().value_or(voveravu::Bytes{});
        break;
    }
    default: {
        RatingMsg rating{
            hex64(n), "north-loop", 1 + static_cast<std::int64_t>(n % 5),
            3,        writer.nonce, RideProof{20'000, 2400, 4, std::string(64, 'a'), std::floor(now) - 3600}};
        item.scope = rovanwire::scope(GameTopic::rating);
        item.body = rovanwire::JSONWire::encode(rating);
        break;
    }
    }
    return item;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs("Usage: rovan-flood --seed 127.0.0.1:PORT [--seed ...] [--nodes 1-200] [--rate ITEMS/S]\n"
                   "                   [--seconds S] [--kinds crossing,result,lap,report,tally,rating]\n"
                   "                   [--rating-keys N] [--channels FIRST-LAST]\n",
                   stderr);
        return 2;
    }
    BuiltInPacks::loadOrExit(); // the calendar's races name their courses
    std::vector<std::future<std::optional<voveravu::Identity>>> keys;
    for (std::int64_t i = 0; i < options->nodes + options->ratingKeys; ++i)
        keys.push_back(std::async(std::launch::async, [] { return voveravu::Identity::generate(nodeBits); }));
    std::vector<voveravu::Identity> raters;
    for (std::int64_t i = options->nodes; i < options->nodes + options->ratingKeys; ++i) {
        auto identity = keys[static_cast<std::size_t>(i)].get();
        if (!identity) return 1;
        raters.push_back(std::move(*identity));
    }
    std::vector<std::shared_ptr<PeerNode>> nodes;
    for (std::int64_t i = 0; i < options->nodes; ++i) {
        auto identity = keys[static_cast<std::size_t>(i)].get();
        if (!identity) return 1;
        auto card = rovanwire::PeerCard::observer(
            "Flood " + std::to_string(i), std::string(rovanwire::VoverAvuwork::test), identity->nonce);
        PeerNode::Config config;
        config.network = std::string(rovanwire::VoverAvuwork::test);
        config.useDHT = false;
        config.useLAN = false;
        config.seedHosts.clear();
        config.routerHosts.clear();
        config.seeds = options->seeds;
        config.powBits = nodeBits;
        auto queue = voveravu::makeStrandQueue("rovan-flood.node");
        voveravu::UDPSocket::Environment environment;
        environment.loopbackOnly = true;
        auto socket = voveravu::UDPSocket::open(0, *queue->serial(), environment);
        auto node = PeerNode::make(std::move(*identity), card, std::move(config), socket, queue);
        node->start();
        nodes.push_back(std::move(node));
    }
    for (int wait = 0; wait < 600; ++wait) {
        const auto linked = std::count_if(nodes.begin(), nodes.end(),
                                          [](const auto& node) { return node->snapshot().connected > 0; });
        if (linked == static_cast<std::ptrdiff_t>(nodes.size())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    say("flood linked " + std::to_string(std::count_if(nodes.begin(), nodes.end(), [](const auto& node) {
            return node->snapshot().connected > 0;
        })));

    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto end = began + std::chrono::seconds(options->seconds);
    std::uint64_t sent = 0;
    auto nextLine = began + std::chrono::seconds(10);
    while (Clock::now() < end) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
        const auto due = static_cast<std::uint64_t>(elapsed * static_cast<double>(options->rate));
        const double now = voveravu::wallSeconds();
        for (; sent < due; ++sent) {
            const GameTopic topic = options->kinds[sent % options->kinds.size()];
            auto& node = nodes[sent % nodes.size()];
            std::optional<voveravu::Identity> writer;
            if (topic != GameTopic::rating)
                writer = voveravu::Identity::generate(0);
            else if (const auto pick = sent / options->kinds.size() % (nodes.size() + raters.size());
                     pick < nodes.size())
                writer = nodes[pick]->identity();
            else
                writer = raters[pick - nodes.size()];
            if (!writer) continue;
            const auto item = itemOf(topic, sent, now, *writer, options->channels);
            auto packet = voveravu::MeshNode::sign(item, *writer, static_cast<std::uint64_t>(now * 1000));
            if (packet) node->mesh()->forward(std::move(*packet), std::nullopt, 1);
        }
        if (Clock::now() >= nextLine) {
            say("flood sent " + std::to_string(sent));
            nextLine += std::chrono::seconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    say("flood sent " + std::to_string(sent));
    for (auto& node : nodes)
        node->stop();
    return 0;
}
