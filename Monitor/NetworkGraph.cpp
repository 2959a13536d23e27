#include "Monitor/NetworkGraph.hpp"

#include "Monitor/CountPhrase.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Language/Names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace monitor {

namespace {

using rovancore::PeerSnapshot;
using Kind = NetworkGraph::Kind;
using Style = NetworkGraph::Style;
using Node = NetworkGraph::Node;
using Point = NetworkGraph::Point;
using Role = rovanwire::PeerCard::Role;
// Key bytes as text, pointing into the caller's snapshots, which outlive every build.
using KeyIndex = std::unordered_map<std::string_view, std::size_t>;

constexpr std::string_view sep = " \u00B7 ";
constexpr double pi = std::numbers::pi;

// One peer after merging: its first snapshot, with what later snapshots of its key completed. The
// builders work on these views so that nothing of the snapshots is copied.
struct Peer {
    const PeerSnapshot* first = nullptr;
    const rovanwire::RiderState* state = nullptr;
    const std::vector<voveravu::Bytes>* reaches = nullptr;
    const std::optional<voveravu::Bytes>* relay = nullptr;
    bool connected = false;
    bool viaRelay = false;
    bool archives = false;

    const rovanwire::PeerCard& card() const { return *first->card; }
    const voveravu::Bytes& key() const { return first->key; }
    std::string_view keyText() const { return voveravu::asText(first->key); }
    bool isBot() const { return card().bot == true; }
    // A rider without state counts as on no course.
    std::int64_t courseIndex() const { return state ? state->map : 0; }
};

std::vector<Peer> mergedPeers(std::span<const PeerSnapshot> peers, const std::set<voveravu::Bytes>& mine) {
    std::vector<Peer> out;
    KeyIndex index;
    index.reserve(peers.size());
    for (const PeerSnapshot& snap : peers) {
        if (!snap.card || mine.contains(snap.key)) continue;
        const auto [at, fresh] = index.try_emplace(voveravu::asText(snap.key), out.size());
        if (fresh) {
            out.push_back({&snap, snap.state ? &*snap.state : nullptr, &snap.reaches, &snap.relay,
                           snap.connected, snap.viaRelay, snap.archives});
            continue;
        }
        Peer& kept = out[at->second];
        if (!kept.state && snap.state) kept.state = &*snap.state;
        if (snap.reaches.size() > kept.reaches->size()) kept.reaches = &snap.reaches;
        if (!kept.connected && snap.connected) {
            kept.connected = true;
            kept.relay = &snap.relay;
            kept.viaRelay = snap.viaRelay;
        }
        kept.archives = kept.archives || snap.archives;
    }
    return out;
}

struct Frame {
    Point mid;
    double radius = 0; // the base radius every ring is a share of
};

Frame frameOf(NetworkGraph::Size size) {
    return {{size.width / 2, size.height / 2 - 10},
            std::max(80.0, std::min(size.width, size.height) / 2 - 50)};
}

// Angles grow clockwise on screen (y down), so -pi/2 is straight above the centre.
Point onRing(Point mid, double r, double angle) {
    return {mid.x + r * std::cos(angle), mid.y + r * std::sin(angle)};
}

// The angle of the i-th of n places spaced evenly round a ring, the first straight above.
double evenAngle(std::size_t i, std::size_t n) {
    return static_cast<double>(i) / static_cast<double>(n) * 2 * pi - pi / 2;
}

// The peers with a node card, by card name as Unicode text (canonically equivalent names are
// equal), equal names in merged order.
std::vector<const Peer*> serversOf(const std::vector<Peer>& peers) {
    std::vector<std::pair<std::string, const Peer*>> named;
    for (const Peer& peer : peers)
        if (peer.card().role == Role::node) named.emplace_back(rovancore::toNFC(peer.card().name), &peer);
    // Byte order of NFC texts is their code point order.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Peer*> out;
    out.reserve(named.size());
    for (const auto& [name, peer] : named)
        out.push_back(peer);
    return out;
}

Kind kindOf(const rovanwire::PeerCard& card) {
    const auto kind = card.nodeKind();
    if (kind == "server") return Kind::server;
    if (kind == "relay") return Kind::relay;
    if (kind == "tool") return Kind::tool;
    return Kind::node;
}

// Appends one node per server, evenly spaced on the ring; gives each server's key its node index.
KeyIndex ring(const std::vector<const Peer*>& servers, std::vector<Node>& nodes, Point mid, double r) {
    KeyIndex out;
    out.reserve(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const Peer& peer = *servers[i];
        out.try_emplace(peer.keyText(), nodes.size());
        nodes.push_back({kindOf(peer.card()), rovancore::NameRules::tidy(peer.card().name),
                         peer.archives ? "keeps the ledger" : "",
                         onRing(mid, r, evenAngle(i, servers.size())), 10, std::nullopt, true});
    }
    return out;
}

std::string courseLabel(std::int64_t index) {
    if (index == 0) return "Not on a course";
    if (const auto design = rovancore::MapLibrary::findIndex(index)) return design->name;
    return "Course " + std::to_string(index);
}

// "3 riders", with " and 2 bots" when there are bots.
std::string ridersPhrase(std::int64_t people, std::int64_t bots) {
    std::string out = countPhrase(people, "rider", "riders");
    if (bots > 0) {
        out += " and ";
        out += countPhrase(bots, "bot", "bots");
    }
    return out;
}

std::int64_t botsAmong(const std::vector<const Peer*>& riders) {
    return std::count_if(riders.begin(), riders.end(), [](const Peer* p) { return p->isBot(); });
}

// The two node (or member) indices of an unordered pair as one set entry.
std::uint64_t pairKey(std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);
    return static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint64_t>(b);
}

// Each overview rider's group and place in it, by key.
using Members = std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>>;

// The riders on one course, in the overview.
struct CourseGroup {
    std::int64_t course = 0;
    std::vector<const Peer*> riders{};
    std::int64_t pairs = 0; // distinct pairs of its riders of which one reaches the other
};

// The groups of the riders by course, busiest first, equal counts by course index.
std::vector<CourseGroup> courseGroupsOf(const std::vector<Peer>& peers) {
    std::array<std::size_t, 256> slot;
    slot.fill(SIZE_MAX);
    std::vector<CourseGroup> groups;
    for (const Peer& peer : peers) {
        if (peer.card().role != Role::rider) continue;
        const std::int64_t c = peer.courseIndex();
        std::size_t& s = slot[static_cast<std::size_t>(c)];
        if (s == SIZE_MAX) {
            s = groups.size();
            groups.push_back({c});
        }
        groups[s].riders.push_back(&peer);
    }
    std::sort(groups.begin(), groups.end(), [](const CourseGroup& a, const CourseGroup& b) {
        if (a.riders.size() != b.riders.size()) return a.riders.size() > b.riders.size();
        return a.course < b.course;
    });
    return groups;
}

// Counts each group's pairs. A key in its own rider's list pairs the rider with itself, which is no
// link between riders, so it counts for nothing.
void countPairs(std::vector<CourseGroup>& groups, const Members& member) {
    std::unordered_set<std::uint64_t> pairs;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        pairs.clear();
        const auto& riders = groups[k].riders;
        for (std::size_t p = 0; p < riders.size(); ++p)
            for (const voveravu::Bytes& key : *riders[p]->reaches) {
                const auto found = member.find(voveravu::asText(key));
                if (found == member.end() || found->second.first != k || found->second.second == p) continue;
                pairs.insert(pairKey(p, found->second.second));
            }
        groups[k].pairs = static_cast<std::int64_t>(pairs.size());
    }
}

std::string courseDetail(std::int64_t people, std::int64_t bots, std::int64_t pairs) {
    std::string out = countPhrase(people, "rider", "riders");
    if (bots > 0) {
        out += sep;
        out += countPhrase(bots, "bot", "bots");
    }
    if (pairs > 0) {
        out += sep;
        out += countPhrase(pairs, "link", "links");
    }
    return out;
}

// The course node's edges: riders linked to this server without a relay, riders carried by each
// relay (from the relay's node when it is one of the servers), and each server's reach into the
// course.
void courseEdges(NetworkGraph& graph, std::size_t courseNode, const CourseGroup& group,
                 const KeyIndex& serverNode,
                 const std::vector<std::pair<std::size_t, std::int64_t>>& linked) {
    std::int64_t direct = 0;
    std::vector<std::pair<std::string_view, std::int64_t>> byRelay;
    std::unordered_map<std::string_view, std::size_t> relaySlot;
    for (const Peer* rider : group.riders) {
        if (!rider->connected) continue;
        if (!rider->relay->has_value()) {
            ++direct;
            continue;
        }
        const std::string_view relay = voveravu::asText(**rider->relay);
        const auto [at, fresh] = relaySlot.try_emplace(relay, byRelay.size());
        if (fresh) byRelay.emplace_back(relay, 0);
        ++byRelay[at->second].second;
    }
    if (direct > 0) graph.edges.push_back({0, courseNode, direct, Style::direct});
    for (const auto& [relay, count] : byRelay) {
        const auto server = serverNode.find(relay);
        graph.edges.push_back(
            {server == serverNode.end() ? 0 : server->second, courseNode, count, Style::relayed});
    }
    for (const auto& [node, count] : linked)
        graph.edges.push_back({node, courseNode, count, Style::linked});
}

std::string overviewSummary(const std::vector<CourseGroup>& groups, std::size_t servers) {
    std::int64_t people = 0, bots = 0, courses = 0, pairs = 0;
    for (const CourseGroup& group : groups) {
        const std::int64_t b = botsAmong(group.riders);
        bots += b;
        people += static_cast<std::int64_t>(group.riders.size()) - b;
        courses += group.course != 0 ? 1 : 0;
        pairs += group.pairs;
    }
    if (servers == 0 && groups.empty()) return "Nobody else heard yet.";
    std::string out = ridersPhrase(people, bots);
    out += sep;
    out += "on " + countPhrase(courses, "course", "courses");
    out += sep;
    out +=
        countPhrase(static_cast<std::int64_t>(servers), "other server or relay", "other servers and relays");
    if (pairs > 0) {
        out += sep;
        out += countPhrase(pairs, "link between riders", "links between riders") + " heard";
    }
    return out;
}

// Where a rider sits round the lap, as a fraction of a turn: its place on a lap of known length
// (the sign kept, so -0.25 is a quarter turn back), else a spot fixed by the number its key's first
// two bytes make (a shorter key's bytes alone).
double lapFraction(const Peer& rider, double lapLength) {
    if (lapLength > 0)
        return std::fmod((rider.state ? static_cast<double>(rider.state->s) : 0) / lapLength, 1.0);
    const voveravu::Bytes& key = rider.key();
    double spot = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, key.size()); ++i)
        spot = spot * 256 + key[i];
    return spot / 65536;
}

} // namespace

std::vector<PeerSnapshot> NetworkGraph::merge(std::span<const PeerSnapshot> peers,
                                              const std::set<voveravu::Bytes>& mine) {
    std::vector<PeerSnapshot> out;
    for (const Peer& peer : mergedPeers(peers, mine)) {
        PeerSnapshot snap = *peer.first;
        if (peer.state && !snap.state) snap.state = *peer.state;
        if (peer.reaches != &peer.first->reaches) snap.reaches = *peer.reaches;
        snap.connected = peer.connected;
        snap.viaRelay = peer.viaRelay;
        snap.relay = *peer.relay;
        snap.archives = peer.archives;
        out.push_back(std::move(snap));
    }
    return out;
}

NetworkGraph NetworkGraph::overview(std::span<const PeerSnapshot> peers,
                                    const std::set<voveravu::Bytes>& mine, Size size) {
    const std::vector<Peer> merged = mergedPeers(peers, mine);
    const Frame frame = frameOf(size);
    NetworkGraph graph;
    graph.nodes.push_back({Kind::me, "This server", "", frame.mid, 14, std::nullopt, true});

    const std::vector<const Peer*> servers = serversOf(merged);
    const KeyIndex serverNode = ring(servers, graph.nodes, frame.mid, 0.42 * frame.radius);
    for (const Peer* server : servers)
        if (server->connected)
            graph.edges.push_back(
                {0, serverNode.at(server->keyText()), 1, server->viaRelay ? Style::relayed : Style::direct});

    std::vector<CourseGroup> groups = courseGroupsOf(merged);
    Members member;
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (std::size_t p = 0; p < groups[k].riders.size(); ++p)
            member.try_emplace(groups[k].riders[p]->keyText(), k, p);
    countPairs(groups, member);

    // For each group, the servers that reach its riders, in server order, with how many entries.
    std::vector<std::vector<std::pair<std::size_t, std::int64_t>>> linked(groups.size());
    std::vector<std::int64_t> counts(groups.size(), 0);
    std::vector<std::size_t> touched;
    for (const Peer* server : servers) {
        touched.clear();
        for (const voveravu::Bytes& key : *server->reaches) {
            const auto found = member.find(voveravu::asText(key));
            if (found == member.end()) continue;
            if (counts[found->second.first]++ == 0) touched.push_back(found->second.first);
        }
        const std::size_t node = serverNode.at(server->keyText());
        for (std::size_t k : touched) {
            linked[k].emplace_back(node, counts[k]);
            counts[k] = 0;
        }
    }

    for (std::size_t k = 0; k < groups.size(); ++k) {
        const CourseGroup& group = groups[k];
        const std::int64_t bots = botsAmong(group.riders);
        const auto riders = static_cast<std::int64_t>(group.riders.size());
        const std::size_t courseNode = graph.nodes.size();
        graph.nodes.push_back(
            {Kind::course, courseLabel(group.course), courseDetail(riders - bots, bots, group.pairs),
             onRing(frame.mid, 0.86 * frame.radius, evenAngle(k, groups.size()) + 0.35),
             std::min(44.0, 10 + 3.5 * std::sqrt(static_cast<double>(riders))), group.course, true});
        courseEdges(graph, courseNode, group, serverNode, linked[k]);
    }
    graph.summary = overviewSummary(groups, servers.size());
    return graph;
}

NetworkGraph NetworkGraph::course(std::int64_t index, std::span<const PeerSnapshot> peers,
                                  const std::set<voveravu::Bytes>& mine, Size size) {
    const std::vector<Peer> merged = mergedPeers(peers, mine);
    const Frame frame = frameOf(size);
    const std::string label = courseLabel(index);

    std::vector<const Peer*> riders;
    for (const Peer& peer : merged)
        if (peer.card().role == Role::rider && peer.courseIndex() == index) riders.push_back(&peer);
    const auto onCourse = static_cast<std::int64_t>(riders.size());
    const std::int64_t bots = botsAmong(riders);
    if (riders.size() > maxShownRiders) {
        const auto byKey = [](const Peer* a, const Peer* b) { return a->key() < b->key(); };
        std::partial_sort(riders.begin(), riders.begin() + maxShownRiders, riders.end(), byKey);
        riders.resize(maxShownRiders);
    }

    NetworkGraph graph;
    graph.nodes.push_back({Kind::course, label, "", frame.mid, 6, std::nullopt, true});

    double lapLength = 0;
    if (index != 0)
        if (const auto lap = rovancore::MapLap::ofIndex(index)) lapLength = lap->length();
    const bool labelled = riders.size() <= labelledRiders;
    KeyIndex riderNode;
    riderNode.reserve(riders.size());
    for (const Peer* rider : riders) {
        riderNode.try_emplace(rider->keyText(), graph.nodes.size());
        const bool bot = rider->isBot();
        graph.nodes.push_back(
            {bot ? Kind::bot : Kind::rider, rovancore::NameRules::tidy(rider->card().name), "",
             onRing(frame.mid, 0.66 * frame.radius, lapFraction(*rider, lapLength) * 2 * pi - pi / 2),
             bot ? 3.5 : 5, std::nullopt, labelled});
    }

    std::unordered_set<std::uint64_t> seen;
    for (const Peer* rider : riders) {
        const std::size_t self = riderNode.at(rider->keyText());
        for (const voveravu::Bytes& key : *rider->reaches) {
            const auto other = riderNode.find(voveravu::asText(key));
            if (other == riderNode.end() || other->second == self ||
                !seen.insert(pairKey(self, other->second)).second)
                continue;
            graph.edges.push_back(
                {std::min(self, other->second), std::max(self, other->second), 1, Style::mesh});
        }
    }
    const auto meshLinks = static_cast<std::int64_t>(graph.edges.size());

    const std::vector<const Peer*> servers = serversOf(merged);
    const KeyIndex serverNode = ring(servers, graph.nodes, frame.mid, 0.98 * frame.radius);
    for (const Peer* server : servers) {
        const std::size_t node = serverNode.at(server->keyText());
        for (const voveravu::Bytes& key : *server->reaches)
            if (const auto rider = riderNode.find(voveravu::asText(key)); rider != riderNode.end())
                graph.edges.push_back({node, rider->second, 1, Style::linked});
    }
    for (const Peer* rider : riders) {
        if (!rider->relay->has_value()) continue;
        if (const auto server = serverNode.find(voveravu::asText(**rider->relay)); server != serverNode.end())
            graph.edges.push_back({server->second, riderNode.at(rider->keyText()), 1, Style::relayed});
    }

    graph.summary = label + ": " + ridersPhrase(onCourse - bots, bots);
    if (static_cast<std::int64_t>(riders.size()) < onCourse)
        graph.summary += " (showing " + std::to_string(riders.size()) + ")";
    graph.summary += sep;
    graph.summary += countPhrase(meshLinks, "link", "links") + " between them heard";
    return graph;
}

} // namespace monitor
