// Keeps the network map's graph fresh. A round copies the peers (the watcher's, then the relay's)
// and this server's own keys on the main queue, builds the overview or the focused course's view on
// the builder queue from those copies with the focus and size of that moment, and hands only the
// finished graph back to the main queue. A round runs at start, on each tick (the pane's one-second
// timer; tests tick by hand) unless one is still under way, and at once when the focus changes,
// dropping whatever the rounds before it would still bring.
// Main queue only; the builder only runs builds. Both queues must outlive the feed's work: the
// builder is joined or drained before the main queue goes.
#pragma once

#include "Monitor/NetworkGraph.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace monitor {

class NetworkGraphFeed {
public:
    static constexpr std::chrono::seconds interval{1};

    struct Input {
        std::vector<rovancore::PeerSnapshot> peers; // the watcher's, then the relay's
        std::set<voveravu::Bytes> mine;             // this server's own nodes' keys
    };

    // `read` copies the input on the main queue at the start of each round.
    NetworkGraphFeed(voveravu::WorkQueue& main, voveravu::WorkQueue& builder, std::function<Input()> read);
    ~NetworkGraphFeed();
    NetworkGraphFeed(const NetworkGraphFeed&) = delete;
    NetworkGraphFeed& operator=(const NetworkGraphFeed&) = delete;

    // Called on the main queue after a new graph is stored.
    void setOnGraph(std::function<void()> onGraph);

    // The first round, and the main queue's one-second timer where that queue has timers.
    void start();
    // A round, unless one is under way.
    void tick();

    // Nothing (no nodes, no edges, "Listening…") until the first graph arrives.
    const NetworkGraph& graph() const;
    const std::optional<std::int64_t>& focus() const { return focus_; }
    // None: the overview; a course index (0 included): that course. A change starts a round at once.
    void setFocus(std::optional<std::int64_t> focus);
    const NetworkGraph::Size& size() const { return size_; }
    // Taken by the next round.
    void setSize(NetworkGraph::Size size) { size_ = size; }
    bool busy() const;

    // The graph of one round, as the builder makes it.
    static NetworkGraph build(const Input& input, std::optional<std::int64_t> focus, NetworkGraph::Size size);

private:
    struct State;
    void round();

    voveravu::WorkQueue& main_;
    voveravu::WorkQueue& builder_;
    std::function<Input()> read_;
    std::optional<std::int64_t> focus_;
    NetworkGraph::Size size_;
    // Shared with the rounds under way, which find it gone once the feed is.
    std::shared_ptr<State> state_;
    std::unique_ptr<voveravu::WorkQueue::Timer> timer_;
};

} // namespace monitor
