// A new archive server joins three servers that hold 20,000 records, on the simulated network with
// 20 ms links and the default budgets. Prints the time until it holds them all beside the least time
// the budgets allow, and the CPU spent per synced record: by the new server alone, and by the whole
// simulation (all four servers and the network). Keys differ from trial to trial, and so do the
// orders in which the servers meet; the median of the trials is printed last.
//
//   bench_ArchiveSyncBench [records] [trials]      (ARCHIVE_SYNC_TRACE=1 prints progress)
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace voveravu;

namespace {

// Runs the whole network on one simulated clock that moves only when World::step is called. Each
// trial fills three servers' stores directly, links them, adds a fourth, and steps until its store
// holds as many records or an hour of simulated time has passed. Convergence is measured in
// simulated seconds, while the CPU figures are real seconds from the system's clocks. The new
// server's CPU is gathered in two places, TimedTransport for received datagrams and step for its
// queue and tick. The program fails if a trial ends short.
constexpr std::uint8_t topic = 9;
constexpr int writers = 8;

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

ArchivePolicy policy() {
    // The slot is the first four bytes of the body, where runTrial puts the record number: record
    // 258 gets 00 00 01 02. Every record so has a slot of its own, and a shorter body is refused.
    ArchivePolicy p({topic}, [](std::uint8_t, ByteView body, ByteView) -> std::optional<Bytes> {
        if (body.size() < 4) return std::nullopt;
        return Bytes(body.begin(), body.begin() + 4);
    });
    // Far above what one writer signs here: 20,000 records over 8 writers is 2,500 each.
    p.limits.perWriter = 1'000'000;
    return p;
}

// The simulated network hands datagrams to a node while it delivers; this adds the thread CPU the
// node spends on them to `spent`.
struct TimedTransport final : PacketTransport {
    std::shared_ptr<MemoryTransport> inner;
    // Borrowed, not owned: the total must stay valid for as long as datagrams can be delivered to
    // this node.
    double* spent;

    TimedTransport(std::shared_ptr<MemoryTransport> transport, double* total)
        : inner(std::move(transport)), spent(total) {}
    std::uint16_t port() const override { return inner->port(); }
    NetworkReach reach() const override { return inner->reach(); }
    std::vector<Endpoint> localEndpoints() const override { return inner->localEndpoints(); }
    void setHandler(DatagramHandler handler) override {
        // The wrapper captures the pointer to the total and not this object, so the handler does
        // not depend on the TimedTransport staying alive.
        inner->setHandler([handler = std::move(handler), total = spent](ByteView data, const Endpoint& from) {
            const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            handler(data, from);
            *total += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        });
    }
    void setReachHandler(ReachHandler handler) override { inner->setReachHandler(std::move(handler)); }
    void start() override { inner->start(); }
    void close() override { inner->close(); }
    bool send(ByteView data, const Endpoint& to) override { return inner->send(data, to); }
};

struct Server {
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<ManualQueue> queue;
    std::shared_ptr<MeshNode> node;
    Bytes key() const {
        return Bytes(node->identity().publicKey().begin(), node->identity().publicKey().end());
    }
};

struct World {
    // Simulated seconds, read by every node and transport through lambdas that capture this World,
    // so a World must not be copied or moved once a server is added.
    double time = 1000;
    const double wallBase = 1.7e9;
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.02, 0, 0, 7);
    // add() returns a reference into this vector, and a later add() may reallocate it. Take
    // references only after the last server is in, as runTrial does.
    std::vector<Server> servers;

    // With `spent`, the node's CPU on received datagrams is added to it.
    Server& add(double* spent = nullptr) {
        Server s;
        s.transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
        s.transport->now = [this] { return time; };
        std::shared_ptr<PacketTransport> transport = s.transport;
        // The node gets the timing wrapper, while the Server keeps the inner transport, whose
        // endpoint() link() needs.
        if (spent) transport = std::make_shared<TimedTransport>(s.transport, spent);
        s.queue = std::make_shared<ManualQueue>();
        MeshConfig config("bench");
        // step() ticks the nodes by hand, so simulated time alone decides when they act.
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        config.archive = policy();
        config.archives = true;
        Identity id = *Identity::generate(0);
        // The card reads the nonce before the identity is moved into the node below.
        NodeCard card{NodeRole::peer, "bench", "bench", id.nonce, {}};
        s.node = MeshNode::make(
            std::move(id), card, config, transport, s.queue, [this] { return time; },
            [this] { return wallBase + time; });
        s.node->start();
        s.queue->drain();
        servers.push_back(std::move(s));
        return servers.back();
    }

    // Advances the clock by one tick, delivers what is due, then lets each server work off its
    // queue and tick. Only the CPU of the server that `timed` points to is added to timedCPU; null
    // measures none. Its datagram handling happens inside deliver(), outside this measurement, so
    // TimedTransport's share is not counted twice.
    void step(Server* timed, double& timedCPU) {
        time += MeshNode::tickInterval;
        net->deliver(time);
        for (auto& s : servers) {
            const bool measure = &s == timed;
            const double before = measure ? cpuSeconds(CLOCK_THREAD_CPUTIME_ID) : 0;
            s.queue->drain();
            s.node->tick();
            if (measure) timedCPU += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        }
    }

    // Both ends must report the link, since one side can know of it before the other.
    bool linked(Server& a, Server& b) {
        const auto* p = MeshNodeTestAccess(a.node).peer(b.key());
        const auto* q = MeshNodeTestAccess(b.node).peer(a.key());
        return p && p->linked && q && q->linked;
    }

    // Steps every server, not just these two, and returns after at most 200 steps whether or not
    // the link came up.
    void link(Server& a, Server& b) {
        a.node->connect({b.transport->endpoint()});
        double ignored = 0;
        for (int i = 0; i < 200 && !linked(a, b); ++i)
            step(nullptr, ignored);
    }
};

struct Trial {
    std::int64_t synced = 0;
    double took = 0;
    double bound = 0;
    double freshCPU = 0;
    double allCPU = 0;
};

Trial runTrial(int records, bool verbose) {
    World world;
    for (int i = 0; i < 3; ++i)
        world.add();

    // The same records, really signed, in each old server's store.
    std::vector<Identity> ids;
    for (int w = 0; w < writers; ++w)
        ids.push_back(*Identity::generate(0));
    const ArchivePolicy open = policy();
    // Signing times start an hour before the simulated present and rise by 1 ms a record, so
    // 20,000 records span 20 seconds and all lie in the past.
    const auto wallMs = static_cast<std::uint64_t>((world.wallBase + world.time - 3600) * 1000);
    for (int r = 0; r < records; ++r) {
        GossipItem item;
        item.topic = topic;
        item.scope = GossipItem::Scope::durable;
        appendBE(item.body, static_cast<std::uint32_t>(r));
        item.body.resize(40, 'x');
        auto raw = share(*MeshNode::sign(item, ids[static_cast<std::size_t>(r % writers)],
                                         wallMs + static_cast<std::uint64_t>(r)));
        // Each record is opened once and the result put straight into all three stores, so the old
        // servers start with equal sets without any network traffic.
        const auto opened = *open.open(raw);
        for (auto& s : world.servers)
            MeshNodeTestAccess(s.node).archive()->store.insert(opened.record, opened.slot);
    }
    // Links every pair once: 0-1, 0-2 and 1-2.
    for (std::size_t i = 0; i < world.servers.size(); ++i)
        for (std::size_t j = i + 1; j < world.servers.size(); ++j)
            world.link(world.servers[i], world.servers[j]);

    Trial trial;
    // The last add(), so this reference and the ones into servers stay valid for the rest of the
    // trial.
    Server& fresh = world.add(&trial.freshCPU);
    for (std::size_t i = 0; i < 3; ++i)
        world.link(fresh, world.servers[i]);
    ArchiveRun& run = *MeshNodeTestAccess(fresh.node).archive();
    const ArchiveBudgets& b = run.budgets;

    const double start = world.time;
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    trial.freshCPU = 0; // linking is not counted
    double nextTrace = start;
    // The hour's limit ends a trial that stalls; synced then stays below records, and main reports
    // failure through its exit status.
    while (run.store.count() < records && world.time < start + 3600) {
        world.step(&fresh, trial.freshCPU);
        if (verbose && world.time >= nextTrace) {
            nextTrace += 10;
            std::size_t waiting = 0;
            for (const auto& w : run.waiting)
                waiting += w.slots.size();
            std::printf("  t=%6.1f held %6lld asks %5lld busy heard %4lld wanted %6lld offers queued %zu "
                        "(%zu slots)\n",
                        world.time - start, static_cast<long long>(run.store.count()),
                        static_cast<long long>(run.sync.sent), static_cast<long long>(run.stats.busyReceived),
                        static_cast<long long>(run.stats.wanted), run.waiting.size(), waiting);
        }
    }
    trial.synced = run.store.count();
    trial.took = world.time - start;
    trial.allCPU = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;

    // The least time the budgets allow: every record passes the intake; and the new server's own
    // catch-up lists every leaf of the tree (an empty tree differs everywhere) and asks for the
    // records getSize at a time, at most catchUpPerSecond asks a second.
    const double intakeBound = records / b.intakePerSecond;
    // The tree has 16 branches a node, so its four levels take 1 + 16 + 256 + 4096 = 4369 asks.
    // Rounding up counts a part-filled last batch as a whole ask: if getSize were 100, 20,000
    // records would add 200 asks, 4569 in all.
    const double asks =
        1 + 16 + 256 + 4096 + std::ceil(static_cast<double>(records) / static_cast<double>(b.getSize));
    const double askBound = asks / b.catchUpPerSecond;
    // Intake and asking can go on at the same time, so the slower one sets the bound, not their
    // sum. A ratio near 1 means the sync ran close to its budgets.
    trial.bound = std::max(intakeBound, askBound);
    std::printf(
        "synced %lld of %d in %.1f s (simulated); bound %.1f s = max(intake %.1f s, %.0f catch-up asks at "
        "%.0f/s = %.1f s); ratio %.3f; busy answers heard %lld; CPU per record: new server %.2f us, all %.2f "
        "us\n",
        static_cast<long long>(trial.synced), records, trial.took, trial.bound, intakeBound, asks,
        b.catchUpPerSecond, askBound, trial.took / trial.bound,
        static_cast<long long>(run.stats.busyReceived),
        1e6 * trial.freshCPU / static_cast<double>(std::max<std::int64_t>(1, trial.synced)),
        1e6 * trial.allCPU / static_cast<double>(std::max<std::int64_t>(1, trial.synced)));
    // Shows each trial's line at once, even when the output goes to a pipe or file.
    std::fflush(stdout);
    return trial;
}

// Sorts its own copy, so the caller's order is kept. With an even count it takes the upper of the
// middle two: the third smallest of four. The list must not be empty, which main ensures by
// running at least one trial.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The floor under a synced record's cost: checking its signature once, as the new server must.
double verifyMicroseconds() {
    const Identity id = *Identity::generate(0);
    GossipItem item;
    item.topic = topic;
    item.scope = GossipItem::Scope::durable;
    item.body.assign(40, 'x');
    const Bytes raw = *MeshNode::sign(item, id, 1'700'000'000'000);
    constexpr int rounds = 4000;
    const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    int good = 0;
    for (int i = 0; i < rounds; ++i)
        good += GossipItem::open(raw) ? 1 : 0;
    const double spent = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    // -1 marks a failed check, since a time over fewer good rounds would mean nothing.
    return good == rounds ? 1e6 * spent / rounds : -1;
}

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, which is raised to 1 here as zero and negative
    // counts are.
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20'000;
    const int trials = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const double verify = verifyMicroseconds();
    std::printf("one record opened with its signature checked: %.2f us\n", verify);
    const bool verbose = std::getenv("ARCHIVE_SYNC_TRACE") != nullptr;
    std::vector<double> ratios, freshCPU, allCPU;
    bool complete = true;
    for (int t = 0; t < trials; ++t) {
        const Trial trial = runTrial(records, verbose);
        complete = complete && trial.synced == records;
        ratios.push_back(trial.took / trial.bound);
        // A trial that synced nothing divides by 1 instead of 0.
        freshCPU.push_back(1e6 * trial.freshCPU /
                           static_cast<double>(std::max<std::int64_t>(1, trial.synced)));
        allCPU.push_back(1e6 * trial.allCPU / static_cast<double>(std::max<std::int64_t>(1, trial.synced)));
    }
    // Dividing by the cost of one check gives the new server's work in signature checks: 150 us a
    // record at 50 us a check would print 3.00.
    std::printf(
        "median of %d: convergence / bound %.3f (best %.3f, worst %.3f); CPU per synced record: new server "
        "%.2f us (%.2f signature checks), whole simulation %.2f us\n",
        trials, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), median(freshCPU), median(freshCPU) / verify,
        median(allCPU));
    return complete ? 0 : 1;
}
