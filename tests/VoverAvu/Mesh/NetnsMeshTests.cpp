// The mesh end to end across real NATs. Every host lives in a network namespace of its own: two
// public nodes (a relay and a plain peer) on a bridge with documentation-range addresses, two hosts
// behind easy NATs (nftables masquerade keeping the source port, so one mapping serves every
// destination) and two behind strict NATs (masquerade with random ports, a new mapping per
// destination). Each host runs one node on a real UDP socket in a copy of this test program; the
// copies print what their snapshot shows and the parent judges the whole. The suite carries the
// netns label.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"

#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace voveravu;

namespace {

const char* const testName = "NetnsMesh.NATKindsLinksAndGossipAcrossNATs";
const char* const itemText = "netns mesh item";
constexpr std::uint16_t meshPort = 7000;
// The hosts run until every one shows the links it should (on an idle machine within some 10 s),
// for this long at most.
constexpr double linkSeconds = 150;
// On a busy machine the item may still be on its way at the report: hosts keep their nodes up until
// every host holds it, for this long at most.
constexpr double itemGraceSeconds = 60;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

using rovantest::selfPath;
using rovantest::Spawned;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the node's snapshot shows, one finding per line, closed by "linked":
//   nat KIND / link HEX direct|relayed [RELAYHEX]
std::string linksOf(const MeshSnapshot& snapshot) {
    std::string text = "nat " + std::string(toRaw(snapshot.health.nat)) + "\n";
    for (const auto& p : snapshot.peers) {
        if (!p.linked) continue;
        text += "link " + hex(p.key) + (p.viaRelay ? " relayed" : " direct");
        if (p.relay) text += " " + hex(*p.relay);
        text += "\n";
    }
    return text + "linked\n";
}

// The child's half: one node. It prints "key HEX" at the start, its links whenever they change,
// and once more when the parent leaves the file "report" in ROVAN_MESH_MARKS; then the items it
// holds ("item TEXT"). A host that holds the item leaves a file named after its role in
// ROVAN_MESH_MARKS; after the report every host waits until all ROVAN_MESH_HOSTS have, or the
// grace is over, and only then lists its items.
void runHost() {
    MeshConfig config("netns-mesh");
    config.port = meshPort;
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    config.dhtRouters.clear();
    config.relays = env("ROVAN_MESH_RELAYS") == "1";
    std::stringstream list(env("ROVAN_MESH_SEEDS"));
    for (std::string item; std::getline(list, item, ',');)
        config.seeds.push_back(Endpoint::fromText(item).value());
    Identity id = *Identity::generate(0);
    NodeCard card{*config.relays ? NodeRole::relay : NodeRole::peer, "netns-mesh", "tests", id.nonce, {}};
    auto node = MeshNode::make(std::move(id), card, config);
    std::mutex lock;
    std::vector<std::string> items;
    node->onEvent = [&](const MeshEvent& e) {
        if (const auto* item = std::get_if<MeshEvent::Item>(&e.value)) {
            std::lock_guard guard(lock);
            items.emplace_back(item->item.body.begin(), item->item.body.end());
        }
    };
    node->start();
    std::cout << "key " << hex(node->identity().publicKey()) << std::endl;

    // All hosts look at their snapshots when the parent says and stop together a little later, so
    // that nobody's leaving shows in another's findings.
    const bool publisher = env("ROVAN_MESH_PUBLISH") == "1";
    bool published = false;
    const std::filesystem::path marks = env("ROVAN_MESH_MARKS");
    const std::size_t hostCount = std::stoul(env("ROVAN_MESH_HOSTS"));
    const auto exists = [&](const char* name) {
        std::error_code ec;
        return std::filesystem::exists(marks / name, ec);
    };
    bool marked = false;
    const auto markIfHeld = [&] {
        if (marked) return;
        {
            std::lock_guard guard(lock);
            if (!published && std::find(items.begin(), items.end(), itemText) == items.end()) return;
        }
        std::ofstream(marks / env("ROVAN_MESH_ROLE")) << "held\n";
        marked = true;
    };
    const auto everyoneHolds = [&] {
        std::error_code ec;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(marks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            count += it->path().filename() != "report";
        return count >= hostCount;
    };
    // Published once the publisher holds a link to every other host (a slow start can take most of
    // the run), so the item has somewhere to go; at the report at the latest.
    const auto publishWhenLinked = [&](bool anyway) {
        if (!publisher || published) return;
        const auto health = node->snapshot().health;
        if (!anyway && health.directLinks + health.relayedLinks < static_cast<std::int64_t>(hostCount) - 1)
            return;
        const std::string_view text(itemText);
        node->publish(7, Bytes(text.begin(), text.end()),
                      GossipItem::Scope::everywhere | GossipItem::Scope::durable, std::nullopt);
        published = true;
    };
    std::string shown;
    while (!exists("report")) {
        publishWhenLinked(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        markIfHeld();
        const std::string links = linksOf(node->snapshot());
        if (links != shown) std::cout << links << std::flush;
        shown = links;
    }
    std::cout << linksOf(node->snapshot()) << std::flush;
    publishWhenLinked(true);
    const auto reported = std::chrono::steady_clock::now();
    for (markIfHeld(); !everyoneHolds() && secondsSince(reported) < itemGraceSeconds; markIfHeld())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard guard(lock);
        for (const auto& text : items)
            std::cout << "item " << text << std::endl;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    node->stop();
}

// What one host printed: its key, the last whole list of its links, and its items.
struct Findings {
    std::string key;
    std::string nat;
    std::map<std::string, std::string> links; // peer key -> "direct" or "relayed RELAYKEY"
    std::set<std::string> items;
};

Findings parse(const std::string& output) {
    Findings f;
    Findings listing;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line == "linked") {
            f.nat = listing.nat;
            f.links = listing.links;
            continue;
        }
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string word = line.substr(0, space);
        const std::string rest = line.substr(space + 1);
        if (word == "key")
            f.key = rest;
        else if (word == "nat")
            listing = Findings{{}, rest, {}, {}};
        else if (word == "item")
            f.items.insert(rest);
        else if (word == "link") {
            const auto gap = rest.find(' ');
            if (gap != std::string::npos) listing.links[rest.substr(0, gap)] = rest.substr(gap + 1);
        }
    }
    return f;
}

// Where the hosts' NAT kinds and links differ from what the network allows, one line each; none
// once the mesh has settled. The public nodes hear greetings they never asked for; the others judge
// their NAT from what the public nodes and each other report seeing. Every host reaches both public
// nodes straight. Behind NATs that filter by sender, only the two easy ones can open a path to each
// other; a strict NAT's fresh port per destination defeats every punch, so its links to the other
// NATted hosts go through the relay.
std::vector<std::string> differences(const std::map<std::string, Findings>& found) {
    std::map<std::string, std::string> roleOf;
    for (const auto& [role, f] : found)
        roleOf[f.key] = role;
    // Links by role: role -> peer role -> "direct" or "relayed R".
    std::map<std::string, std::map<std::string, std::string>> links;
    for (const auto& [role, f] : found) {
        for (const auto& [key, how] : f.links) {
            std::string text = how;
            const auto gap = how.find(' ');
            if (gap != std::string::npos) text = how.substr(0, gap + 1) + roleOf[how.substr(gap + 1)];
            links[role][roleOf.count(key) ? roleOf.at(key) : key] = text;
        }
    }
    std::vector<std::string> out;
    const auto natOf = [&](const std::string& role) {
        const auto f = found.find(role);
        return f == found.end() ? std::string() : f->second.nat;
    };
    for (const auto* role : {"R", "P"})
        if (natOf(role) != "open") out.push_back(std::string(role) + " is " + natOf(role) + ", not open");
    for (const auto* role : {"E1", "E2"})
        if (natOf(role) != "easy" && natOf(role) != "open")
            out.push_back(std::string(role) + " is " + natOf(role) + ", not easy or open");
    for (const auto* role : {"S1", "S2"})
        if (natOf(role) != "strict") out.push_back(std::string(role) + " is " + natOf(role) + ", not strict");
    const std::vector<std::string> natted{"E1", "E2", "S1", "S2"};
    for (const auto& role : natted) {
        for (const std::string other : {"R", "P", "E1", "E2", "S1", "S2"}) {
            if (other == role) continue;
            const bool straight = other == "R" || other == "P" || (role[0] == 'E' && other[0] == 'E');
            const std::string expected = straight ? "direct" : "relayed R";
            const std::string seen = links[role].count(other) ? links[role][other] : "no link";
            if (seen != expected) out.push_back(role + " to " + other + ": " + seen + ", not " + expected);
        }
    }
    return out;
}

bool run(const std::string& command, std::string& why) {
    const auto r = netns_support::runCommand(command);
    if (r.status != 0) why = command + ": " + r.output;
    return r.status == 0;
}

} // namespace

TEST(NetnsMesh, NATKindsLinksAndGossipAcrossNATs) {
    if (netns_support::isChild()) {
        if (env("ROVAN_MESH_ROLE").empty()) GTEST_SKIP() << "not started by this test";
        runHost();
        return;
    }
    if (netns_support::runCommand("nft --version").status != 0)
        GTEST_SKIP() << "nft (nftables) is not installed";

    using netns_support::NetworkNamespace;
    std::string why;
    auto pub = NetworkNamespace::make(why);
    if (!pub) GTEST_SKIP() << why;
    const auto bridge = netns_support::runCommand("ip -n " + pub->name() + " link add br0 type bridge");
    if (bridge.status != 0) GTEST_SKIP() << "cannot make a bridge: " << bridge.output;
    ASSERT_TRUE(pub->ip("link set lo up"));
    ASSERT_TRUE(pub->ip("link set br0 up"));

    struct Host {
        std::string role;
        std::string address; // on the public bridge: the host's own, or its NAT's
        std::string nat;     // "", "easy" or "strict"
        int lan = 0;         // the third byte of the NAT's inside network 10.0.N.0/24
        std::unique_ptr<NetworkNamespace> router;
        std::unique_ptr<NetworkNamespace> ns;
    };
    std::vector<Host> hosts;
    hosts.push_back({"R", "198.51.100.2", "", 0, nullptr, nullptr});
    hosts.push_back({"P", "198.51.100.3", "", 0, nullptr, nullptr});
    hosts.push_back({"E1", "198.51.100.11", "easy", 1, nullptr, nullptr});
    hosts.push_back({"E2", "198.51.100.12", "easy", 2, nullptr, nullptr});
    hosts.push_back({"S1", "198.51.100.21", "strict", 3, nullptr, nullptr});
    hosts.push_back({"S2", "198.51.100.22", "strict", 4, nullptr, nullptr});

    int index = 0;
    for (auto& h : hosts) {
        h.ns = NetworkNamespace::make(why);
        ASSERT_TRUE(h.ns) << why;
        ASSERT_TRUE(h.ns->ip("link set lo up"));
        // The public side: a veth pair from the bridge to the host, or to its NAT's outside.
        auto& outside = h.nat.empty() ? *h.ns : *(h.router = NetworkNamespace::make(why));
        ASSERT_TRUE(h.router || h.nat.empty()) << why;
        const std::string port = "m16p" + std::to_string(index++);
        const std::string wan = h.nat.empty() ? "eth0" : "wan";
        ASSERT_TRUE(run("ip link add " + port + " netns " + pub->name() + " type veth peer name " + wan +
                            " netns " + outside.name(),
                        why))
            << why;
        ASSERT_TRUE(pub->ip("link set " + port + " master br0"));
        ASSERT_TRUE(pub->ip("link set " + port + " up"));
        ASSERT_TRUE(outside.ip("link set lo up"));
        ASSERT_TRUE(outside.ip("addr add " + h.address + "/24 dev " + wan));
        ASSERT_TRUE(outside.ip("link set " + wan + " up"));
        if (h.nat.empty()) continue;

        // The inside: the host at 10.0.N.2 routed through its NAT at 10.0.N.1.
        const std::string inside = "10.0." + std::to_string(h.lan);
        ASSERT_TRUE(run("ip link add lan netns " + h.router->name() + " type veth peer name eth0 netns " +
                            h.ns->name(),
                        why))
            << why;
        ASSERT_TRUE(h.router->ip("addr add " + inside + ".1/24 dev lan"));
        ASSERT_TRUE(h.router->ip("link set lan up"));
        ASSERT_TRUE(h.ns->ip("addr add " + inside + ".2/24 dev eth0"));
        ASSERT_TRUE(h.ns->ip("link set eth0 up"));
        ASSERT_TRUE(h.ns->ip("route add default via " + inside + ".1"));
        ASSERT_TRUE(run("ip netns exec " + h.router->name() + " sysctl -qw net.ipv4.ip_forward=1", why))
            << why;
        // Only replies come in; new flows go out only. An easy NAT keeps the source port for every
        // destination; a strict one picks a random port per flow. The router drops unasked packets
        // to itself before their flow is kept: a kept flow would take the port the host's own reply
        // needs and turn an easy NAT strict for that peer.
        const std::string masquerade = h.nat == "easy" ? "masquerade persistent" : "masquerade random";
        const std::string rules =
            "add table ip rovan ; "
            "add chain ip rovan forward { type filter hook forward priority 0 ; policy drop ; } ; "
            "add rule ip rovan forward ct state established,related accept ; "
            "add rule ip rovan forward iifname \"lan\" oifname \"wan\" accept ; "
            "add chain ip rovan input { type filter hook input priority 0 ; } ; "
            "add rule ip rovan input iifname \"wan\" ct state new drop ; "
            "add chain ip rovan post { type nat hook postrouting priority 100 ; } ; "
            "add rule ip rovan post oifname \"wan\" " +
            masquerade;
        const auto nft =
            netns_support::runCommand("ip netns exec " + h.router->name() + " nft '" + rules + "'");
        if (nft.status != 0) GTEST_SKIP() << "cannot set nftables rules in a namespace: " << nft.output;
    }

    const std::string seed = hosts[0].address + ":" + std::to_string(meshPort);
    const std::string self = selfPath();
    rovantest::TempDir marks("rovan-netns-mesh-");
    std::vector<std::unique_ptr<Spawned>> children;
    for (const auto& h : hosts) {
        std::vector<std::string> argv{"/usr/sbin/ip",
                                      "netns",
                                      "exec",
                                      h.ns->name(),
                                      "/usr/bin/env",
                                      "ROVAN_NETNS_CHILD=1",
                                      "ROVAN_MESH_ROLE=" + h.role,
                                      "ROVAN_MESH_SEEDS=" + (h.role == "R" ? std::string() : seed),
                                      std::string("ROVAN_MESH_RELAYS=") + (h.role == "R" ? "1" : "0"),
                                      std::string("ROVAN_MESH_PUBLISH=") + (h.role == "S1" ? "1" : "0"),
                                      "ROVAN_MESH_MARKS=" + marks.path.string(),
                                      "ROVAN_MESH_HOSTS=" + std::to_string(hosts.size()),
                                      self,
                                      std::string("--gtest_filter=") + testName};
        children.push_back(std::make_unique<Spawned>(argv));
        ASSERT_TRUE(children.back()->started());
    }
    // The hosts report together once every one shows the links it should, or when the time is up;
    // a host that ended early has failed.
    const auto findings = [&] {
        std::map<std::string, Findings> found;
        for (std::size_t i = 0; i < hosts.size(); ++i)
            found[hosts[i].role] = parse(children[i]->output());
        return found;
    };
    const auto begun = std::chrono::steady_clock::now();
    while (secondsSince(begun) < linkSeconds && !differences(findings()).empty() &&
           std::none_of(children.begin(), children.end(), [](auto& c) { return c->wait(0).has_value(); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::cout << "[          ] settled after " << secondsSince(begun) << " s" << std::endl;
    std::ofstream(marks.path / "report") << "now\n";
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const auto status = children[i]->wait(itemGraceSeconds + 20);
        EXPECT_EQ(status, 0) << hosts[i].role << ":\n" << children[i]->output();
    }
    const std::map<std::string, Findings> found = findings();
    for (const auto& difference : differences(found))
        ADD_FAILURE() << difference;

    // Published behind a strict NAT, the item reaches every other host.
    for (const auto& [role, f] : found) {
        if (role == "S1") continue;
        EXPECT_TRUE(f.items.count(itemText)) << role << " never received the item";
    }
    if (HasFailure()) {
        for (std::size_t i = 0; i < hosts.size(); ++i)
            std::cout << "[" << hosts[i].role << "]\n" << children[i]->output() << std::endl;
    }
}
