/*
 * Keeps a network graph current by building it on one work queue and storing it on another. Each
 * round reads the input, posts the build, then posts the result back to replace the stored graph
 * and run the callback. Ticks skip while a build is pending, but a focus change starts a round at
 * once.
 */
#include "Monitor/NetworkGraphFeed.hpp"

#include "Monitor/NetworkMap.hpp"

#include <utility>

namespace monitor {

struct NetworkGraphFeed::State {
    // Until a first build lands, the graph has no nodes or edges, only this summary.
    NetworkGraph graph{{}, {}, std::string(NetworkMap::listening)};
    // Bumped by each focus change: a graph of an older round is not stored.
    std::uint64_t round = 0;
    bool busy = false;
    std::function<void()> onGraph;
};

NetworkGraphFeed::NetworkGraphFeed(voveravu::WorkQueue& main, voveravu::WorkQueue& builder,
                                   std::function<Input()> read)
    : main_(main), builder_(builder), read_(std::move(read)), size_(NetworkMap::initialSize),
      state_(std::make_shared<State>()) {}

NetworkGraphFeed::~NetworkGraphFeed() {
    if (timer_) timer_->cancel();
}

void NetworkGraphFeed::setOnGraph(std::function<void()> onGraph) {
    state_->onGraph = std::move(onGraph);
}

void NetworkGraphFeed::start() {
    round();
    if (!timer_) timer_ = main_.every(interval, [this] { tick(); });
}

void NetworkGraphFeed::tick() {
    if (!state_->busy) round();
}

const NetworkGraph& NetworkGraphFeed::graph() const {
    return state_->graph;
}

bool NetworkGraphFeed::busy() const {
    return state_->busy;
}

void NetworkGraphFeed::setFocus(std::optional<std::int64_t> focus) {
    if (focus == focus_) return;
    focus_ = focus;
    // Must precede round(), which captures the number: a build stamped 0 is dropped once this
    // reads 1, and busy stays set until the newer build lands.
    ++state_->round;
    round();
}

NetworkGraph NetworkGraphFeed::build(const Input& input, std::optional<std::int64_t> focus,
                                     NetworkGraph::Size size) {
    if (focus) return NetworkGraph::course(*focus, input.peers, input.mine, size);
    return NetworkGraph::overview(input.peers, input.mine, size);
}

void NetworkGraphFeed::round() {
    state_->busy = true;
    const std::uint64_t round = state_->round;
    std::weak_ptr<State> weak = state_;
    // read_() runs here, while the capture is made, not on the builder. The main queue is held by
    // reference, so it must outlive posted builds.
    builder_.post([&main = main_, weak = std::move(weak), input = read_(), focus = focus_, size = size_,
                   round]() mutable {
        NetworkGraph graph = build(input, focus, size);
        main.post([weak = std::move(weak), graph = std::move(graph), round]() mutable {
            // Fails once the feed is destroyed, so a late build is discarded.
            const auto state = weak.lock();
            if (!state || state->round != round) return;
            state->busy = false;
            state->graph = std::move(graph);
            if (state->onGraph) state->onGraph();
        });
    });
}

} // namespace monitor
