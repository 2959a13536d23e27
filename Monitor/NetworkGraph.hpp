// The model behind the monitor's network map: nodes placed on a canvas, the edges between them and
// a one-line summary, built from what this server's own nodes see of the network. The overview puts
// this server in the middle, the other servers, relays and tool nodes on an inner ring and one node
// per course on an outer ring; the course view puts one course's riders round the lap and the
// servers outside them.
// The builders are pure functions of their arguments (no state, clock or input and output), so any
// thread may run them; the pane runs them off the main thread on copies of the snapshots. Positions
// are canvas points, origin top left, y down.
#pragma once

#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace monitor {

struct NetworkGraph {
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };

    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };

    enum class Kind : std::uint8_t {
        me,     // this server's own nodes, watcher and relay together
        server, // another node whose card's node kind is "server"
        relay,  // ... "relay"
        tool,   // ... "tool"
        node,   // ... any other kind, or none
        course, // a course and the riders on it
        rider,  // one rider (course view)
        bot,    // one rider whose card says it is a bot (course view)
    };

    enum class Style : std::uint8_t {
        direct,  // a link that no relay carries
        relayed, // a link carried by a relay
        linked,  // a server says it reaches riders of a course (or one rider)
        mesh,    // two riders of a course, one of which reaches the other
    };

    struct Node {
        Kind kind = Kind::node;
        std::string label{};  // drawn under the node
        std::string detail{}; // a smaller second line; empty for none
        Point at{};
        double radius = 0;
        std::optional<std::int64_t> course{}; // the course a click opens: overview course nodes only
        bool showsLabel = true;
        bool operator==(const Node&) const = default;
    };

    struct Edge {
        std::size_t a = 0; // indices into nodes
        std::size_t b = 0;
        std::int64_t weight = 1; // how many links the edge stands for
        Style style = Style::direct;
        bool operator==(const Edge&) const = default;
    };

    // A course view shows at most this many riders (those with the smallest keys), and draws their
    // labels only up to labelledRiders.
    static constexpr std::size_t maxShownRiders = 300;
    static constexpr std::size_t labelledRiders = 40;

    std::vector<Node> nodes{};
    std::vector<Edge> edges{};
    std::string summary{};

    bool operator==(const NetworkGraph&) const = default;

    // One snapshot per peer key, leaving out peers without a card and this server's own nodes
    // (`mine`); a later snapshot of a key only completes the first (rider state, a longer reaches
    // list, a live link with its relay, the archive flag). Callers pass the watcher's peers followed
    // by the relay's. The order of the result is that of each key's first snapshot.
    static std::vector<rovancore::PeerSnapshot> merge(std::span<const rovancore::PeerSnapshot> peers,
                                                      const std::set<voveravu::Bytes>& mine);
    // Merges, then lays out the overview for a canvas of that size.
    static NetworkGraph overview(std::span<const rovancore::PeerSnapshot> peers,
                                 const std::set<voveravu::Bytes>& mine, Size size);
    // Merges, then lays out the view of the course with that map index; 0 stands for the riders on
    // no course.
    static NetworkGraph course(std::int64_t index, std::span<const rovancore::PeerSnapshot> peers,
                               const std::set<voveravu::Bytes>& mine, Size size);
};

} // namespace monitor
