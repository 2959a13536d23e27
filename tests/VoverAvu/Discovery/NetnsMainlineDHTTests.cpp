// Our hash-table client against an independent Mainline DHT: nodes of Debian's python3-libtorrent,
// with libtorrent's own ban settings, form a swarm in one network namespace on 198.51.100.0/24;
// our clients, each in its own namespace (203.0.113.0/24 and 192.0.2.0/24) joined to the swarm's
// by a veth pair, bootstrap from those nodes alone.
// - Two bare clients announce one info-hash and find each other through the swarm.
// - A mesh node and a bare client under load share the swarm with a host that answers from 24
//   ports of one address and claims to see the node at an address of its choosing. The load client
//   runs 200 lookups at 20 a second; every one asks, every announcing one announces, and no
//   address receives more packets within 10 s than libtorrent tolerates. The host gets one place
//   per lookup and one vote; libtorrent's own lookups run as fast with our nodes in the swarm as
//   before; nothing is sent to our own endpoints.
// The suite carries the netns label. Documentation-range addresses, since the client drops
// loopback and private peers.
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"
#include "tests/VoverAvu/Discovery/DHTTestSupport.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace voveravu;
using dht_test::busiestTenSeconds;
using dht_test::Peak;

namespace {

const char* const suite = "NetnsMainlineDHT.";
const char* const python = "/usr/bin/python3";

// libtorrent sessions, DHT only, each bootstrapping from the others. Arguments: their addresses,
// the port, a lifetime in seconds, and optionally a control folder, the address of a host that
// answers from 24 ports (7001-7024) and the address it claims to see its askers at.
// With a control folder it times libtorrent's own lookups (from adding a torrent to the first
// node storing its announcement) before printing "ready", and again once the file "measure"
// appears; it prints every announcement stored ("stored IP HASH") and every get_peers and
// announce_peer the many-port host receives ("mp METHOD IP HASH PORT"). It also follows every
// query its sessions send to an address outside the swarm (our clients) up to the end of the
// second timing, waits for their answers (up to 15 s, libtorrent's own limit), and prints "asked
// IP QUERIES UNANSWERED" for each such address, then "tallied". Once the file "finish" appears it
// prints what its sessions still took, until they have taken nothing for a second, then "finished"
// and ends: libtorrent takes an announcement on its own thread, and an ending swarm would lose
// the last ones before they were printed.
const char* const swarmScript = R"(
import os, sys, time, socket, select, threading, libtorrent as lt
addrs = sys.argv[1].split(',')
port = int(sys.argv[2])
life = float(sys.argv[3])
control = sys.argv[4] if len(sys.argv) > 4 else ''
host = sys.argv[5] if len(sys.argv) > 5 else ''
claimed = sys.argv[6] if len(sys.argv) > 6 else ''
lock = threading.Lock()
def out(*words):
    # The many-port host prints from a thread of its own: one write per whole line, so that its
    # lines and the stored ones never interleave.
    with lock:
        sys.stdout.write(' '.join(str(w) for w in words) + '\n')
        sys.stdout.flush()
sessions = []
for a in addrs:
    others = ','.join('%s:%d' % (b, port) for b in addrs if b != a)
    sessions.append(lt.session({
        'listen_interfaces': '%s:%d' % (a, port),
        'enable_dht': True, 'enable_lsd': False, 'enable_upnp': False, 'enable_natpmp': False,
        'dht_bootstrap_nodes': others,
        'dht_restrict_routing_ips': False, 'dht_restrict_search_ips': False,
        'alert_mask': lt.alert.category_t.dht_notification | lt.alert.category_t.dht_log_notification
                      if control else 0,
        'alert_queue_size': 100000,
    }))

if host:
    def compact(ip, p):
        return socket.inet_aton(ip) + p.to_bytes(2, 'big')
    ports = list(range(7001, 7025))
    socks = {}
    for p in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((host, p))
        socks[s] = p
    cip, cport = claimed.rsplit(':', 1)
    seen_as = compact(cip, int(cport))
    def near(target, p):
        return target[:19] + bytes([target[19] ^ (p - 7000)])
    def serve():
        while True:
            ready, _, _ = select.select(list(socks), [], [])
            for s in ready:
                data, frm = s.recvfrom(65536)
                m = lt.bdecode(data)
                if not isinstance(m, dict) or m.get(b'y') != b'q' or b't' not in m:
                    continue
                a = m.get(b'a') or {}
                q = m.get(b'q')
                target = a.get(b'target') or a.get(b'info_hash') or b''
                if len(target) != 20:
                    target = bytes(20)
                p = socks[s]
                r = {b'id': near(target, p)}
                if q in (b'find_node', b'get_peers'):
                    r[b'nodes'] = b''.join(near(target, o) + compact(host, o) for o in ports if o != p)
                if q == b'get_peers':
                    r[b'token'] = b'mp'
                if q in (b'get_peers', b'announce_peer'):
                    out('mp', q.decode(), frm[0], a.get(b'info_hash', b'').hex(), p)
                s.sendto(lt.bencode({b't': m[b't'], b'y': b'r', b'ip': seen_as, b'r': r}), frm)
    threading.Thread(target=serve, daemon=True).start()

# Queries to our clients, by (session, endpoint, transaction): answered yet (a response or an
# error; either frees libtorrent's slot at once, silence holds it until a timeout).
outside = {}
following = True
swarm_ips = set(addrs) | {host}
def follow(i, al):
    words = al.message().split(' ', 2)
    if len(words) < 2:
        return
    ep = words[1].strip('[]')
    if ep.rsplit(':', 1)[0] in swarm_ips:
        return
    m = lt.bdecode(bytes(al.pkt_buf))
    if not isinstance(m, dict) or b't' not in m:
        return
    key = (i, ep, m[b't'])
    if words[0] == '==>' and m.get(b'y') == b'q' and following:
        outside[key] = False
    elif words[0] == '<==' and m.get(b'y') in (b'r', b'e') and key in outside:
        outside[key] = True

def stored():
    found = []
    for i, s in enumerate(sessions):
        for al in s.pop_alerts():
            if isinstance(al, lt.dht_announce_alert):
                found.append((str(al.info_hash), time.time()))
                out('stored', al.ip, str(al.info_hash))
            elif isinstance(al, lt.dht_pkt_alert):
                follow(i, al)
    return found

def tally():
    global following
    following = False
    end = time.time() + 15
    while not all(outside.values()) and time.time() < end:
        stored()
        time.sleep(0.01)
    for ip in sorted({ep.rsplit(':', 1)[0] for _, ep, _ in outside}):
        keys = [k for k in outside if k[1].rsplit(':', 1)[0] == ip]
        out('asked', ip, len(keys), sum(not outside[k] for k in keys))
    out('tallied')

def measure(label):
    began = {}
    handles = []
    for s in sessions:
        h = lt.sha1_hash(os.urandom(20))
        atp = lt.add_torrent_params()
        atp.info_hashes = lt.info_hash_t(h)
        atp.save_path = control
        began[str(h)] = time.time()
        handles.append((s, s.add_torrent(atp)))
    took = {}
    end = time.time() + 30
    while len(took) < len(began) and time.time() < end:
        for k, when in stored():
            if k in began and k not in took:
                took[k] = when - began[k]
        time.sleep(0.01)
    for s, h in handles:
        s.remove_torrent(h)
    out(label, len(took), '%.3f' % max(list(took.values()) + [0]),
        ' '.join('%.3f' % v for v in sorted(took.values())))

if control:
    time.sleep(3)
    measure('before')
    out('threshold', sessions[0].get_settings()['dht_block_ratelimit'] * 10)
out('ready')
end = time.time() + life
measured = False
while time.time() < end:
    if control:
        stored()
        if not measured and os.path.exists(os.path.join(control, 'measure')):
            measure('after')
            tally()
            measured = True
        if os.path.exists(os.path.join(control, 'finish')):
            quiet = time.time()
            while time.time() < quiet + 1:
                if stored():
                    quiet = time.time()
                time.sleep(0.05)
            out('finished')
            break
    time.sleep(0.05)
)";

using rovantest::selfPath;
using rovantest::Spawned;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, at);)
        if (!item.empty()) out.push_back(item);
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One UDP socket bound in the child's namespace.
class Socket {
public:
    explicit Socket(const Endpoint& self) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(self.port);
        local.sin_addr.s_addr = htonl(self.v4().value_or(0));
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool bound() const { return bound_; }
    void send(ByteView data, const Endpoint& to) const {
        sockaddr_in dest{};
        dest.sin_family = AF_INET;
        dest.sin_port = htons(to.port);
        dest.sin_addr.s_addr = htonl(to.v4().value_or(0));
        ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
    }
    // Waits up to `ms` for a datagram, then hands over every one waiting.
    template <class Handle> void receive(int ms, Handle&& handle) {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, ms);
        for (;;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const auto n = ::recvfrom(fd_, buf_, sizeof buf_, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) break;
            handle(ByteView(buf_, static_cast<std::size_t>(n)),
                   Endpoint::fromV4(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)));
        }
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::uint8_t buf_[65536];
};

std::vector<Endpoint> routersFromEnv() {
    std::vector<Endpoint> routers;
    for (const auto& item : split(env("ROVAN_DHT_ROUTERS"), ','))
        routers.push_back(Endpoint::fromText(item).value());
    return routers;
}

Bytes hashOf(const std::string& text) {
    const auto digest = sha1(view(text));
    return Bytes(digest.begin(), digest.end());
}

// The child's half of the first test: one client driven as the node drives it (a 50 ms tick),
// until it has found the expected peer and had an announcement confirmed.
void runFinder() {
    const auto routers = routersFromEnv();
    const auto self = Endpoint::fromText(env("ROVAN_DHT_SELF")).value();
    const auto expect = Endpoint::fromText(env("ROVAN_DHT_EXPECT")).value();
    const Bytes hash = hashOf("voveravu/netns-test/net");
    Socket socket(self);
    ASSERT_TRUE(socket.bound());
    const auto start = std::chrono::steady_clock::now();
    const auto clock = [start] { return secondsSince(start); };
    MainlineDHT dht(Endpoint::Family::v4, clock,
                    [&socket](ByteView data, const Endpoint& to) { socket.send(data, to); });
    dht.announcePort = self.port;
    bool found = false;
    dht.onPeers = [&](const Bytes&, const std::vector<Endpoint>& peers) {
        for (const auto& p : peers) {
            std::cout << "found " << p.description() << std::endl;
            found = found || p == expect;
        }
    };
    dht.onSeen = [](const Endpoint& seen, const Endpoint& by) {
        std::cout << "seen " << seen.description() << " by " << by.description() << std::endl;
    };

    double lastBootstrap = -10;
    double lastLookup = -10;
    while (clock() < 60) {
        const double now = clock();
        if (!dht.stats().bootstrapped && now - lastBootstrap > 2) {
            dht.bootstrap(routers, {});
            lastBootstrap = now;
        }
        if (dht.stats().bootstrapped && !dht.isLookingUp(hash) && now - lastLookup > 3) {
            dht.lookup(hash, true);
            lastLookup = now;
        }
        socket.receive(50, [&](ByteView data, const Endpoint& from) { dht.handle(data, from); });
        dht.tick();
        if (found && dht.stats().announces > 0) break;
    }
    const auto& s = dht.stats();
    std::cout << "stats sent " << s.queriesSent << " responses " << s.responses << " lookups "
              << s.lookupsDone << " peers " << s.peersFound << " announces " << s.announces << " nodes "
              << s.nodes << " deferred " << dht.queriesDeferred() << std::endl;
    EXPECT_TRUE(found) << "never found " << expect.description();
    EXPECT_GT(s.announces, 0);
}

// What a query we sent is: its method and info-hash.
std::pair<std::string, Bytes> queryOf(ByteView data) {
    const auto m = Bencode::decode(data);
    if (!m || !(*m)["q"] || !(*m)["q"]->asBytes()) return {};
    const BValue* a = (*m)["a"];
    const BValue* hash = a ? (*a)["info_hash"] : nullptr;
    return {std::string(asText(*(*m)["q"]->asBytes())), hash && hash->asBytes() ? *hash->asBytes() : Bytes{}};
}

// The load: 200 lookups at 20 a second, every other one announcing, then until each announcing
// one has announced; it keeps answering until the file "stop" appears in the control folder.
// Prints its findings as "load ..." lines.
void runLoad() {
    const auto routers = routersFromEnv();
    const auto self = Endpoint::fromText(env("ROVAN_DHT_SELF")).value();
    const int threshold = std::stoi(env("ROVAN_DHT_BAN"));
    const std::filesystem::path control = env("ROVAN_DHT_CONTROL");
    Socket socket(self);
    ASSERT_TRUE(socket.bound());
    const auto start = std::chrono::steady_clock::now();
    const auto clock = [start] { return secondsSince(start); };
    std::vector<std::pair<double, Endpoint>> sent;
    std::map<Bytes, std::set<Endpoint>> asked, announced;
    int toSelf = 0;
    MainlineDHT dht(Endpoint::Family::v4, clock, [&](ByteView data, const Endpoint& to) {
        sent.emplace_back(clock(), to);
        toSelf += to == self;
        const auto [method, hash] = queryOf(data);
        if (method == "get_peers") asked[hash].insert(to);
        if (method == "announce_peer") announced[hash].insert(to);
        socket.send(data, to);
    });
    dht.announcePort = self.port;
    dht.isSelf = [self](const Endpoint& e) { return e == self; };
    std::map<Endpoint, double> heard; // by address
    const auto step = [&] {
        socket.receive(50, [&](ByteView data, const Endpoint& from) {
            heard[from.site()] = clock();
            dht.handle(data, from);
        });
        dht.tick();
    };

    dht.bootstrap(routers, {});
    while (clock() < 30 && !(dht.stats().bootstrapped && clock() > 1))
        step();
    ASSERT_TRUE(dht.stats().bootstrapped);

    std::vector<Bytes> hashes;
    for (int i = 0; i < 200; ++i)
        hashes.push_back(hashOf("netns load " + std::to_string(i)));
    const double begin = clock();
    std::size_t started = 0;
    const auto looking = [&] {
        return started < hashes.size() ||
               std::any_of(hashes.begin(), hashes.end(), [&](const Bytes& h) { return dht.isLookingUp(h); });
    };
    const auto allAnnounced = [&] {
        for (std::size_t i = 0; i < hashes.size(); i += 2)
            if (announced[hashes[i]].empty()) return false;
        return true;
    };
    // Until every lookup has ended and every announcing one has announced. An announcement the
    // pacing holds back goes out within the outbox's wait after its lookup ended, or never.
    for (double lastLooking = clock(); looking() || !allAnnounced();) {
        while (started < hashes.size() && clock() >= begin + static_cast<double>(started) * 0.05) {
            dht.lookup(hashes[started], started % 2 == 0);
            ++started;
        }
        step();
        if (looking())
            lastLooking = clock();
        else if (clock() > lastLooking + MainlineDHT::outboxWait + 1)
            break;
    }
    const double done = clock();
    // Nobody banned us: every node still answers. A banned address hears nothing for minutes, so
    // waiting up to 30 s for the last answer tells the two apart however slowly the machine runs.
    dht.bootstrap(routers, {});
    const auto heardFromAll = [&] {
        return std::all_of(routers.begin(), routers.end(),
                           [&](const Endpoint& r) { return heard[r.site()] > done; });
    };
    while (clock() < done + 30 && !heardFromAll())
        step();
    // The swarm counts its queries to us until the test says stop: keep answering them till then.
    while (clock() < done + 120 && !std::filesystem::exists(control / "stop"))
        step();

    std::size_t asking = 0;
    std::size_t announcing = 0;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        asking += !asked[hashes[i]].empty();
        announcing += i % 2 == 0 && !announced[hashes[i]].empty();
    }
    const Peak peak = busiestTenSeconds(sent);
    std::size_t heardAfter = 0;
    for (const auto& r : routers)
        heardAfter += heard[r.site()] > done;
    const auto& s = dht.stats();
    std::cout << "load took " << done - begin << " s; lookups asking " << asking << " of 200, announcing "
              << announcing << " of 100" << std::endl;
    std::cout << "load peak " << peak.packets << " to " << peak.host.host() << " (ban at " << threshold << ")"
              << std::endl;
    std::cout << "load heard at the end from " << heardAfter << " of " << routers.size() << std::endl;
    std::cout << "load stats sent " << s.queriesSent << " responses " << s.responses << " announces "
              << s.announces << " deferred " << dht.queriesDeferred() << " dropped " << dht.queriesDropped()
              << " answers held " << dht.answersHeld() << std::endl;
    EXPECT_EQ(asking, 200u);
    EXPECT_EQ(announcing, 100u);
    EXPECT_LT(peak.packets, threshold);
    EXPECT_EQ(heardAfter, routers.size());
    EXPECT_EQ(toSelf, 0);
}

// A mesh node's transport that keeps when and where every datagram went and counts the
// hash-table queries that reach the node.
struct LoggedTransport final : PacketTransport {
    std::shared_ptr<PacketTransport> inner;
    std::function<double()> clock;
    std::mutex lock;
    std::vector<std::pair<double, Endpoint>> sent;
    int queriesHeard = 0;

    LoggedTransport(std::shared_ptr<PacketTransport> inner, std::function<double()> clock)
        : inner(std::move(inner)), clock(std::move(clock)) {}
    std::uint16_t port() const override { return inner->port(); }
    NetworkReach reach() const override { return inner->reach(); }
    std::vector<Endpoint> localEndpoints() const override { return inner->localEndpoints(); }
    void setHandler(DatagramHandler handler) override {
        inner->setHandler([this, handler = std::move(handler)](ByteView data, const Endpoint& from) {
            if (MainlineDHT::isDHT(data)) {
                const auto m = Bencode::decode(data);
                const BValue* y = m ? (*m)["y"] : nullptr;
                if (y && y->asBytes() && asText(*y->asBytes()) == "q") {
                    std::lock_guard guard(lock);
                    ++queriesHeard;
                }
            }
            handler(data, from);
        });
    }
    void setReachHandler(ReachHandler handler) override { inner->setReachHandler(std::move(handler)); }
    void start() override { inner->start(); }
    void close() override { inner->close(); }
    bool send(ByteView data, const Endpoint& to) override {
        {
            std::lock_guard guard(lock);
            sent.emplace_back(clock(), to);
        }
        return inner->send(data, to);
    }
};

// A mesh node with the swarm's nodes as its routers and a saved cache of hash-table nodes. It says "node
// announced" once the swarm has taken its announcement, runs until the file "stop" appears in the control
// folder, and prints what it takes to be its public address and what it sent.
void runNode() {
    const auto self = Endpoint::fromText(env("ROVAN_DHT_SELF")).value();
    const std::filesystem::path control = env("ROVAN_DHT_CONTROL");
    const auto start = std::chrono::steady_clock::now();
    const auto clock = [start] { return secondsSince(start); };
    auto queue = makeStrandQueue("netns-dht-node");
    UDPSocket::Environment quiet;
    quiet.discoverNAT64 = [] { return std::optional<NAT64Prefix>{}; };
    auto transport =
        std::make_shared<LoggedTransport>(UDPSocket::open(self.port, *queue->serial(), quiet), clock);
    MeshConfig config("netns-dht");
    config.port = self.port;
    config.useLAN = false;
    config.powBits = 0;
    config.dhtRouters.clear();
    config.routerHosts = split(env("ROVAN_DHT_ROUTERS"), ',');
    for (const auto& item : split(env("ROVAN_DHT_CACHED"), ','))
        config.cache.dhtNodes.push_back(Endpoint::fromText(item).value());
    Identity id = *Identity::generate(0);
    NodeCard card{NodeRole::peer, "netns-dht", "tests", id.nonce, {}};
    auto node = MeshNode::make(std::move(id), card, config, transport, queue);
    node->start();
    bool announced = false;
    while (clock() < 150 && !std::filesystem::exists(control / "stop")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!announced && node->snapshot().dht.announces > 0) {
            announced = true;
            std::cout << "node announced at " << clock() << " s" << std::endl;
        }
    }
    const MeshSnapshot snapshot = node->snapshot();
    node->stop();

    std::lock_guard guard(transport->lock);
    const Peak peak = busiestTenSeconds(transport->sent);
    const auto toSelf = std::count_if(transport->sent.begin(), transport->sent.end(),
                                      [&](const auto& s) { return s.second == self; });
    for (const auto& ep : snapshot.publicEndpoints)
        std::cout << "node public " << ep.description() << std::endl;
    std::cout << "node peak " << peak.packets << " to " << peak.host.host() << std::endl;
    std::cout << "node heard " << transport->queriesHeard << " queries" << std::endl;
    std::cout << "node stats sent " << snapshot.dht.queriesSent << " responses " << snapshot.dht.responses
              << " announces " << snapshot.dht.announces << std::endl;
    EXPECT_TRUE(announced);
    EXPECT_EQ(snapshot.publicEndpoints, std::vector<Endpoint>{self});
    EXPECT_EQ(toSelf, 0);
}

// The swarm's namespace holds a bridge with the nodes' addresses and each client's gateway: a
// libtorrent socket is tied to the device of its address, so every packet must arrive there.
struct SwarmNet {
    std::unique_ptr<netns_support::NetworkNamespace> swarm, a, b;
    std::string why;

    // Nothing when namespaces cannot be made here (`why` tells).
    bool make(const std::vector<std::string>& addresses) {
        swarm = netns_support::NetworkNamespace::make(why);
        if (!swarm) return false;
        a = netns_support::NetworkNamespace::make(why);
        b = netns_support::NetworkNamespace::make(why);
        if (!a || !b) return false;
        if (!swarm->ip("link set lo up")) return false;
        const auto bridge = netns_support::runCommand("ip -n " + swarm->name() + " link add br0 type bridge");
        if (bridge.status != 0) {
            why = "cannot make a bridge: " + bridge.output;
            return false;
        }
        if (!swarm->ip("link set br0 up")) return false;
        for (const auto& address : addresses)
            if (!swarm->ip("addr add " + address + "/32 dev br0")) return false;
        return link(*a, "dhta", "203.0.113") && link(*b, "dhtb", "192.0.2");
    }

    // Runs this program on `test` in `ns`, with the variables given.
    std::vector<std::string> child(netns_support::NetworkNamespace& ns, const std::string& test,
                                   const std::vector<std::string>& variables) const {
        std::vector<std::string> argv{"/usr/sbin/ip", "netns",        "exec",
                                      ns.name(),      "/usr/bin/env", "ROVAN_NETNS_CHILD=1"};
        argv.insert(argv.end(), variables.begin(), variables.end());
        argv.push_back(selfPath());
        argv.push_back(std::string("--gtest_filter=") + suite + test);
        return argv;
    }

private:
    bool link(netns_support::NetworkNamespace& client, const std::string& name, const std::string& prefix) {
        const auto made =
            netns_support::runCommand("ip link add " + name + " netns " + swarm->name() +
                                      " type veth peer name " + name + "c netns " + client.name());
        EXPECT_EQ(made.status, 0) << made.output;
        return made.status == 0 && swarm->ip("link set " + name + " master br0") &&
               swarm->ip("link set " + name + " up") && swarm->ip("addr add " + prefix + ".1/24 dev br0") &&
               client.ip("link set lo up") && client.ip("addr add " + prefix + ".2/24 dev " + name + "c") &&
               client.ip("link set " + name + "c up") && client.ip("route add default via " + prefix + ".1");
    }
};

std::string joined(const std::vector<std::string>& items, const std::string& suffix = "") {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ",") + item + suffix;
    return out;
}

// Waits until the child's output holds `text`; false when it ends or `seconds` pass first.
bool waitFor(Spawned& child, const std::string& text, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.1) {
        if (child.output().find(text) != std::string::npos) return true;
        if (child.wait(0.1)) return child.output().find(text) != std::string::npos;
    }
    return false;
}

bool skipWithoutLibtorrent() {
    return !rovantest::runWithInput(std::string(python) + " -c 'import libtorrent' 2>/dev/null", "");
}

std::vector<std::string> lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

} // namespace

TEST(NetnsMainlineDHT, FindsEachOtherThroughLibtorrentNodes) {
    if (netns_support::isChild()) {
        if (env("ROVAN_DHT_SELF").empty()) GTEST_SKIP() << "not started by this test";
        runFinder();
        return;
    }
    if (skipWithoutLibtorrent()) GTEST_SKIP() << "python3-libtorrent is not installed";
    const std::vector<std::string> swarmAddresses{"198.51.100.2", "198.51.100.3", "198.51.100.4",
                                                  "198.51.100.5"};
    SwarmNet net;
    if (!net.make(swarmAddresses)) {
        ASSERT_FALSE(net.swarm && net.a && net.b && net.why.empty()) << "setting up failed";
        GTEST_SKIP() << net.why;
    }
    Spawned nodes({"/usr/sbin/ip", "netns", "exec", net.swarm->name(), python, "-c", swarmScript,
                   joined(swarmAddresses), "6881", "120"});
    ASSERT_TRUE(nodes.started());
    ASSERT_TRUE(waitFor(nodes, "ready", 10)) << nodes.output();

    const std::string routers = "ROVAN_DHT_ROUTERS=" + joined(swarmAddresses, ":6881");
    const std::string test = "FindsEachOtherThroughLibtorrentNodes";
    Spawned a(net.child(*net.a, test,
                        {routers, "ROVAN_DHT_SELF=203.0.113.2:7001", "ROVAN_DHT_EXPECT=192.0.2.2:7002"}));
    Spawned b(net.child(*net.b, test,
                        {routers, "ROVAN_DHT_SELF=192.0.2.2:7002", "ROVAN_DHT_EXPECT=203.0.113.2:7001"}));
    const auto statusA = a.wait(90);
    const auto statusB = b.wait(90);
    nodes.stop();
    EXPECT_EQ(statusA, 0) << a.output();
    EXPECT_EQ(statusB, 0) << b.output();
    EXPECT_NE(a.output().find("found 192.0.2.2:7002"), std::string::npos) << a.output();
    EXPECT_NE(b.output().find("found 203.0.113.2:7001"), std::string::npos) << b.output();
    // The swarm told each client its address as it sees it.
    EXPECT_NE(a.output().find("seen 203.0.113.2:7001 by 198.51.100."), std::string::npos) << a.output();
    EXPECT_NE(a.output().find(" deferred 0"), std::string::npos) << a.output();
}

TEST(NetnsMainlineDHT, LoadManyPortsAndLibtorrentLookupsWithOurNodesInTheSwarm) {
    if (netns_support::isChild()) {
        const std::string role = env("ROVAN_DHT_ROLE");
        if (role == "load")
            runLoad();
        else if (role == "node")
            runNode();
        else
            GTEST_SKIP() << "not started by this test";
        return;
    }
    if (skipWithoutLibtorrent()) GTEST_SKIP() << "python3-libtorrent is not installed";
    std::vector<std::string> swarmAddresses;
    for (int i = 2; i <= 13; ++i)
        swarmAddresses.push_back("198.51.100." + std::to_string(i));
    const std::string manyPorts = "198.51.100.20";
    std::vector<std::string> onBridge = swarmAddresses;
    onBridge.push_back(manyPorts);
    SwarmNet net;
    if (!net.make(onBridge)) {
        ASSERT_FALSE(net.swarm && net.a && net.b && net.why.empty()) << "setting up failed";
        GTEST_SKIP() << net.why;
    }
    rovantest::TempDir control("rovan-dht-control-");
    Spawned swarm({"/usr/sbin/ip", "netns", "exec", net.swarm->name(), python, "-c", swarmScript,
                   joined(swarmAddresses), "6881", "300", control.path.string(), manyPorts,
                   "203.0.113.77:7001"});
    ASSERT_TRUE(swarm.started());
    ASSERT_TRUE(waitFor(swarm, "ready", 30)) << swarm.output();
    const auto threshold = lines(swarm.output(), "threshold ");
    ASSERT_EQ(threshold.size(), 1u) << swarm.output();

    const std::string routers =
        "ROVAN_DHT_ROUTERS=" + joined(swarmAddresses, ":6881") + "," + manyPorts + ":7001";
    const std::string test = "LoadManyPortsAndLibtorrentLookupsWithOurNodesInTheSwarm";
    const std::string nodeSelf = "203.0.113.2:7001";
    const std::string loadSelf = "192.0.2.2:7002";
    // The node's saved cache holds 16 ports of the many-port host, so each of them answers its
    // bootstrap and claims to see it at 203.0.113.77:7001: one vote, against the swarm's twelve.
    std::vector<std::string> cached;
    for (int port = 7001; port <= 7016; ++port)
        cached.push_back(manyPorts + ":" + std::to_string(port));
    Spawned node(
        net.child(*net.a, test,
                  {"ROVAN_DHT_ROLE=node", routers, "ROVAN_DHT_SELF=" + nodeSelf,
                   "ROVAN_DHT_CONTROL=" + control.path.string(), "ROVAN_DHT_CACHED=" + joined(cached)}));
    Spawned load(net.child(*net.b, test,
                           {"ROVAN_DHT_ROLE=load", routers, "ROVAN_DHT_SELF=" + loadSelf,
                            "ROVAN_DHT_BAN=" + threshold[0], "ROVAN_DHT_CONTROL=" + control.path.string()}));

    // Once the swarm holds the node (it took the node's announcement), libtorrent times its own
    // lookups again and tallies the answers to what it asked our clients, both still running.
    EXPECT_TRUE(waitFor(node, "node announced", 30)) << node.output();
    std::ofstream(control.path / "measure").put('\n');
    EXPECT_TRUE(waitFor(swarm, "tallied", 60)) << swarm.output();
    std::ofstream(control.path / "stop").put('\n');
    const auto nodeStatus = node.wait(30);
    const auto loadStatus = load.wait(120);
    // The load's last announcements reached libtorrent before the answers that ended its run.
    std::ofstream(control.path / "finish").put('\n');
    EXPECT_TRUE(waitFor(swarm, "finished", 60)) << swarm.output();
    swarm.stop();
    const std::string swarmOutput = swarm.output();
    std::cout << "[          ] " << lines(swarmOutput, "before ").at(0) << "\n[          ] "
              << lines(swarmOutput, "after ").at(0) << "\n[          ] threshold " << threshold[0] << "\n";
    for (const auto& line : lines(load.output(), "load "))
        std::cout << "[          ] load " << line << "\n";
    for (const auto& line : lines(node.output(), "node "))
        std::cout << "[          ] node " << line << "\n";
    for (const auto& line : lines(swarmOutput, "asked "))
        std::cout << "[          ] asked " << line << "\n";
    EXPECT_EQ(nodeStatus, 0) << node.output();
    EXPECT_EQ(loadStatus, 0) << load.output();

    // libtorrent took our nodes into its tables (they announced to it) and asks them; they make its
    // lookups wait no longer than before. A lookup waits on a node only while a query to it goes
    // unanswered: an answer or an error frees the slot at once, silence holds it until libtorrent's
    // timeout. So every query libtorrent sent to one of our clients until its second timing ended
    // got its answer, however slowly the machine ran them both. "asked IP QUERIES UNANSWERED".
    // One datagram may be lost (the load floods the same bridge, and on a busy machine a socket
    // buffer overflows); a client of ours that stalled its answers would leave many unanswered.
    // Both timings ("before|after COUNT MAX T1 ... T12") stay in the log for reading, and every
    // lookup must have ended.
    EXPECT_GT(std::stoi(lines(node.output(), "node heard ").at(0)), 0);
    for (const auto& label : {"before", "after"})
        EXPECT_EQ(split(lines(swarmOutput, std::string(label) + " ").at(0), ' ').at(0), "12") << label;
    std::map<std::string, std::pair<int, int>> queried; // by our client's address
    for (const auto& line : lines(swarmOutput, "asked ")) {
        const auto w = split(line, ' ');
        ASSERT_EQ(w.size(), 3u) << line;
        queried[w[0]] = {std::stoi(w[1]), std::stoi(w[2])};
    }
    EXPECT_GT(queried[split(nodeSelf, ':').at(0)].first, 0) << "libtorrent never asked the node";
    int unanswered = 0;
    for (const auto& [host, counts] : queried)
        unanswered += counts.second;
    EXPECT_LE(unanswered, 1) << "queries from libtorrent that our clients never answered";

    // The many-port host got at most one place (one asked port) per asker and lookup, and one
    // announcement. "mp METHOD IP HASH PORT"; the load looks each hash up once, the node its
    // network key once within its run.
    std::map<std::string, std::set<std::string>> ports;
    std::map<std::string, int> asked;
    for (const auto& line : lines(swarmOutput, "mp ")) {
        const auto w = split(line, ' ');
        ASSERT_EQ(w.size(), 4u) << line;
        ports[w[0] + " " + w[1] + " " + w[2]].insert(w[3]);
        asked[w[1]] += w[0] == "get_peers";
    }
    for (const auto& [key, used] : ports)
        EXPECT_EQ(used.size(), 1u) << key;
    EXPECT_GT(asked["192.0.2.2"], 0);
    EXPECT_GT(asked["203.0.113.2"], 0);

    // Every announcing lookup of the load reached a node: libtorrent stored it or the host took it.
    std::set<std::string> stored;
    for (const auto& line : lines(swarmOutput, "stored 192.0.2.2 "))
        stored.insert(line);
    for (const auto& line : lines(swarmOutput, "mp announce_peer 192.0.2.2 "))
        stored.insert(split(line, ' ').at(0));
    std::set<std::string> announcing;
    for (int i = 0; i < 200; i += 2)
        announcing.insert(voveravu::hex(hashOf("netns load " + std::to_string(i))));
    std::vector<std::string> unexpected;
    std::set_difference(stored.begin(), stored.end(), announcing.begin(), announcing.end(),
                        std::back_inserter(unexpected));
    std::vector<std::string> missing;
    std::set_difference(announcing.begin(), announcing.end(), stored.begin(), stored.end(),
                        std::back_inserter(missing));
    EXPECT_EQ(stored.size(), 100u) << "announced and never stored: "
                                   << (missing.empty() ? "" : missing.front());
    EXPECT_TRUE(unexpected.empty()) << "stored but never announced: " << unexpected.front();
}
