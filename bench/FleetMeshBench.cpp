// A bot fleet as it runs on a server, on loopback: the real engine with its timer, every bot a UDP
// node on 127.0.0.1 that signs and checks every packet, riding the calendar's maps and racing its
// races. Unlike the server on loopback, where each bot links only with its hub bots and the
// server's own nodes, every bot here is seeded with the bots made just before it, so the fleet
// forms a mesh as on the network, each bot keeping up to its 30 links. After the fleet rides and
// its links settle, the process's CPU time over a span of wall time gives the cores the fleet
// keeps busy and so its bots per core, printed beside the fleet form's own figures. Hold it to
// the CPUs to measure with taskset:
//
//   taskset -c 6,7 bench_FleetMeshBench --bots 200 --seconds 180
//
// Nothing leaves 127.0.0.1: no hash table, no local-network service, no seed hosts or routers.
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tests/Common/TempDir.hpp"

#include "BenchMaps.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;

namespace {

// The fleet form's figure: 200 bots, each linked with up to 30 others, on about a third of one core.
constexpr double formBots = 200, formCores = 1.0 / 3;

struct Args {
    std::int64_t bots = 200;
    double seconds = 180; // measured, after the settling
    double settle = 60;   // for the links to form and the bots to spread out
    std::int64_t seeds = NetBotEngine::botLinks;
};

constexpr const char* usage =
    "usage: %s [--bots N] [--seconds S] [--settle S] [--seeds N]\n"
    "Runs a fleet of --bots bots (default 200) on loopback, every bot seeded with the --seeds bots\n"
    "made before it (default 30; 0 for the reference without the mesh), lets their links settle for\n"
    "--settle seconds (default 60), then measures the process's CPU time over --seconds of wall time\n"
    "(default 180) and prints the links a bot, the cores busy and the bots per core beside the fleet\n"
    "form's figure. Hold it to the CPUs to measure with taskset.\n";

[[noreturn]] void usageError(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::fprintf(stderr, usage, program);
    std::exit(2);
}

Args parse(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::printf(usage, argv[0]);
            std::exit(0);
        }
        if (name != "--bots" && name != "--seconds" && name != "--settle" && name != "--seeds")
            usageError(argv[0], "unknown argument '" + name + "'");
        if (i + 1 >= argc) usageError(argv[0], name + " needs a value");
        const std::string text = argv[++i];
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        const bool whole = name == "--bots" || name == "--seeds";
        const double lowest = name == "--bots" ? 1 : 0;
        if (text.empty() || *end != '\0' || !std::isfinite(value) || value < lowest ||
            (whole && std::trunc(value) != value) || (name == "--seconds" && value == 0))
            usageError(argv[0], name + " '" + text + "' isn't " +
                                    (whole ? "a whole number of at least " + std::to_string(int(lowest))
                                           : std::string(name == "--seconds" ? "more than 0 seconds"
                                                                             : "0 or more seconds")));
        if (name == "--bots")
            args.bots = static_cast<std::int64_t>(value);
        else if (name == "--seconds")
            args.seconds = value;
        else if (name == "--settle")
            args.settle = value;
        else
            args.seeds = static_cast<std::int64_t>(value);
    }
    return args;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int cpusAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// The bots' nodes: kept to 127.0.0.1, on strands shared as the engine shares its own, each seeded
// with the hub bots and the `seeds` bots made before it.
struct MeshNodes {
    std::int64_t seeds = 0;
    std::mutex lock;
    std::vector<std::shared_ptr<voveravu::WorkQueue>> queues;
    std::vector<std::shared_ptr<PeerNode>> nodes;

    std::shared_ptr<PeerNode> make(const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                                   const PeerNode::Config& given, std::int64_t index) {
        PeerNode::Config config = given;
        config.useDHT = false;
        config.useLAN = false;
        config.seedHosts.clear();
        config.routerHosts.clear();
        std::lock_guard guard(lock);
        const auto first = static_cast<std::int64_t>(nodes.size()) - seeds;
        for (auto i = std::max<std::int64_t>(first, 0); i < static_cast<std::int64_t>(nodes.size()); ++i)
            config.seeds.push_back(voveravu::Endpoint::local(nodes[static_cast<std::size_t>(i)]->port()));
        const auto slot = static_cast<std::size_t>(index % NetBotEngine::maxNodeQueues);
        while (queues.size() <= slot)
            queues.push_back(voveravu::makeStrandQueue("rovan.bench.mesh." + std::to_string(queues.size())));
        voveravu::UDPSocket::Environment environment;
        environment.loopbackOnly = true;
        auto socket = voveravu::UDPSocket::open(0, *queues[slot]->serial(), environment);
        auto node = PeerNode::make(identity, card, std::move(config), std::move(socket), queues[slot]);
        nodes.push_back(node);
        return node;
    }

    // The mean number of linked peers per node, and the fewest.
    std::pair<double, std::int64_t> links() {
        std::lock_guard guard(lock);
        std::int64_t total = 0, fewest = -1;
        for (const auto& node : nodes) {
            std::int64_t linked = 0;
            for (const auto& peer : node->snapshot().peers)
                if (peer.connected) ++linked;
            total += linked;
            fewest = fewest < 0 ? linked : std::min(fewest, linked);
        }
        return {nodes.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(nodes.size()), fewest};
    }
};

} // namespace

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    if (!bench_support::loadContentMaps()) return 1;
    rovantest::TempDir dir{"rovan-mesh-bench-"};
    auto nodes = std::make_shared<MeshNodes>();
    nodes->seeds = args.seeds;

    NetBotEngine::Options options;
    options.settings.count = args.bots;
    options.settings.useDHT = false;
    options.settings.useLAN = false;
    options.operatorID = "BE01";
    options.directory = dir.path;
    options.powBits = 0; // the identities' making is not what is measured
    options.makeNode = [nodes](const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                               const PeerNode::Config& config,
                               std::int64_t index) { return nodes->make(identity, card, config, index); };
    auto engine = NetBotEngine::make(std::move(options));
    engine->start();
    while (engine->state().kind == BotEngine::State::Kind::preparing ||
           engine->state() == BotEngine::State::stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (engine->state() != BotEngine::State::running()) {
        std::fprintf(stderr, "the fleet did not start\n");
        return 1;
    }

    std::this_thread::sleep_for(std::chrono::duration<double>(args.settle));
    const auto [linksBefore, fewestBefore] = nodes->links();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(args.seconds));
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const auto [links, fewest] = nodes->links();
    engine->stop(true);

    const double cores = cpu / wall;
    const double perCore = static_cast<double>(args.bots) / cores;
    std::printf("fleet-mesh: %lld bots, each seeded with the %lld made before it, on %d CPUs; links a bot "
                "%.1f (fewest %lld) after the %.0f s settling, %.1f (fewest %lld) at the end\n",
                static_cast<long long>(args.bots), static_cast<long long>(args.seeds), cpusAllowed(),
                linksBefore, static_cast<long long>(fewestBefore), args.settle, links,
                static_cast<long long>(fewest));
    std::printf("fleet-mesh: %.1f s CPU in %.1f s: %.2f cores busy, %.0f bots per core\n", cpu, wall, cores,
                perCore);
    std::printf("fleet-mesh: the form's figure: %.0f bots on about %.2f cores (%.0f a core); measured "
                "against it: %.2fx\n",
                formBots, formCores, formBots / formCores, perCore / (formBots / formCores));
    return 0;
}
