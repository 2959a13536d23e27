// Relayed frames per second through a relay node on loopback UDP, beside a bare recvmmsg/sendmmsg
// forwarder taking the same datagrams, in the same run, at three frame sizes. Prints both and the
// ratio, also per second of CPU time the forwarder used (on a shared machine its CPU is not all
// its own). Each side is fed by several senders at once, and the rate they offered is printed too:
// a forwarder that carries less than it is offered is the bottleneck, not its senders.
//
// With "overload" as the first argument: a relay whose seats hold less than its senders offer (2x
// and 4x what the seats allow), with the defences it runs with, one relay for every round as a
// relay lives. Prints, round by round, what it carried in all and for each sender beside what the
// bare forwarder carried of the same offered load, and fails when a round carried nothing.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace voveravu;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double seconds = 2.0;
constexpr int rounds = 5;
constexpr int senders = 3;
// What the relay adds around the frame it carries: the link frame's header and code, and the
// target's key in a relay request.
constexpr std::size_t relayOverhead = Wire::linkOverhead + 32;

struct Rates {
    double carried = 0; // frames per second through the forwarder
    double offered = 0; // frames per second its senders handed to the system
    double perCPU = 0;  // frames through the forwarder per second of the CPU time it used
};

// The CPU seconds a clock (a thread's or the process's) has counted.
double cpuSeconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The forwarder under test (the bare one's thread, or the relay's whole process) runs on one CPU
// of its own, and everything else (senders, sinks, B) on the others: where the scheduler put the
// senders beside the forwarder, its rate halved from one run to the next.
int forwarderCPU = -1;

void keepTo(pthread_t thread, bool forwarder) {
    if (forwarderCPU < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (forwarder) {
        CPU_SET(forwarderCPU, &set);
    } else {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (cpu != forwarderCPU) CPU_SET(cpu, &set);
    }
    ::pthread_setaffinity_np(thread, sizeof set, &set);
}

// The last CPU this process may use, when it may use at least three.
int chooseForwarderCPU() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 3) return -1;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) last = cpu;
    return last;
}

// A seat's allowance that no sender reaches: the relay's own speed is measured.
constexpr std::int64_t unlimited = 4'000'000'000;

// `allowance` is each seat's; the budget holds a seat for every sender.
std::shared_ptr<MeshNode> node(NodeRole role, std::function<void(const MeshEvent&)> onEvent,
                               std::int64_t allowance = unlimited) {
    MeshConfig config("relay-bench");
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    // Room for a seat for every sender: a sender without one would have its frames refused, and
    // the relay would spend its time checking frames it does not carry.
    config.relayAllowance = allowance;
    config.relayBudget = senders * config.relayAllowance;
    Identity id = *Identity::generate(0);
    auto n = MeshNode::make(std::move(id), NodeCard{role, "relay-bench", "bench", 0, {}}, config);
    n->onEvent = std::move(onEvent);
    return n;
}

int udpSocket(sockaddr_in& bound) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

// Calls `send(n)` (which sends n frames) in a loop until `sending` turns false: as fast as it goes
// with `rate` 0, else paced to `rate` frames a second.
template <class Send>
void feed(const std::atomic<bool>& sending, double rate, std::int64_t batch, Send send) {
    const auto start = Clock::now();
    std::int64_t sent = 0;
    while (sending) {
        std::int64_t n = batch;
        if (rate > 0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            n = std::min(batch, static_cast<std::int64_t>(rate * elapsed) - sent);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
        }
        send(n);
        sent += n;
    }
}

// The bare forwarder: takes batches with recvmmsg and passes them on with sendmmsg, fed by
// `senders` threads each sending batches of up to 64 datagrams with sendmmsg (at `rate` datagrams
// a second each, or as fast as they go with 0). With `codes`, it also does the cryptographic work
// the wire asks of any relay for each frame: it checks the code of the incoming link frame and
// seals the outgoing one (with the node's own link-code functions).
Rates bareForwarder(std::size_t datagram, bool codes, double rate = 0) {
    sockaddr_in in{}, out{}, sink{};
    const int rx = udpSocket(in), tx = udpSocket(out), dst = udpSocket(sink);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> forwarded{0}, offered{0};
    Key32 key{};
    randomBytes(key);
    const LinkSecret secret = LinkSecret::keyed(key, true);
    std::int64_t checked = 0; // frames whose code held (none: the senders' frames carry no code)
    std::thread forward([&] {
        keepTo(::pthread_self(), true);
        constexpr int batch = 256;
        static std::uint8_t buffers[batch][2048];
        mmsghdr msgs[batch]{};
        iovec iovs[batch];
        timeval timeout{0, 100'000};
        ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (!done) {
            for (int i = 0; i < batch; ++i) {
                iovs[i] = {buffers[i], sizeof buffers[i]};
                msgs[i].msg_hdr = {};
                msgs[i].msg_hdr.msg_iov = &iovs[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(rx, msgs, batch, MSG_WAITFORONE, nullptr);
            if (n <= 0) continue;
            for (int i = 0; i < n; ++i) {
                iovs[i].iov_len = msgs[i].msg_len;
                if (codes && msgs[i].msg_len > Wire::linkOverhead) {
                    const ByteView frame(buffers[i], msgs[i].msg_len);
                    const ByteView covered = frame.first(frame.size() - Wire::codeSize);
                    if (secret.verify(frame.last(Wire::codeSize), covered)) checked += 1;
                    if (const auto code = secret.code(covered))
                        std::copy(code->begin(), code->end(), buffers[i] + covered.size());
                }
                msgs[i].msg_hdr.msg_name = &sink;
                msgs[i].msg_hdr.msg_namelen = sizeof sink;
            }
            ::sendmmsg(tx, msgs, static_cast<unsigned>(n), 0);
            forwarded += n;
        }
    });
    // The sink drains what arrives, as the relay's target does.
    std::thread drain([&] {
        keepTo(::pthread_self(), false);
        static std::uint8_t buffer[2048];
        timeval timeout{0, 100'000};
        ::setsockopt(dst, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (!done)
            (void)::recv(dst, buffer, sizeof buffer, 0);
    });
    const std::vector<std::uint8_t> frame(datagram, 7);
    std::atomic<bool> sending{true};
    std::vector<std::thread> feeds;
    for (int s = 0; s < senders; ++s)
        feeds.emplace_back([&] {
            keepTo(::pthread_self(), false);
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            constexpr int batch = 64;
            mmsghdr msgs[batch]{};
            iovec iov{const_cast<std::uint8_t*>(frame.data()), frame.size()};
            for (auto& m : msgs) {
                m.msg_hdr.msg_iov = &iov;
                m.msg_hdr.msg_iovlen = 1;
                m.msg_hdr.msg_name = &in;
                m.msg_hdr.msg_namelen = sizeof in;
            }
            feed(sending, rate, batch, [&](std::int64_t count) {
                const int n = ::sendmmsg(fd, msgs, static_cast<unsigned>(count), 0);
                if (n > 0) offered += n;
            });
            ::close(fd);
        });
    // On a shared machine the forwarder's CPU is not all its own: its frames per CPU second it used
    // compare the forwarders whatever else ran there.
    clockid_t forwarderClock{};
    const bool clocked = ::pthread_getcpuclockid(forward.native_handle(), &forwarderClock) == 0;
    const std::int64_t before = forwarded.load();
    const double cpuBefore = clocked ? cpuSeconds(forwarderClock) : 0;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::int64_t after = forwarded.load();
    const double cpu = clocked ? cpuSeconds(forwarderClock) - cpuBefore : 0;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    sending = false;
    for (auto& t : feeds)
        t.join();
    done = true;
    forward.join();
    drain.join();
    for (int fd : {rx, tx, dst})
        ::close(fd);
    if (checked > 0)
        std::fprintf(stderr, "%lld frames of constant bytes had a good code\n",
                     static_cast<long long>(checked));
    return {static_cast<double>(after - before) / elapsed, static_cast<double>(offered.load()) / elapsed,
            cpu > 0 ? static_cast<double>(after - before) / cpu : 0};
}

// The relay, in a process of its own
// The relay node R runs alone in a child process, so its queue has a core of its own as the bare
// forwarder's thread does; its senders and its target B run in this process (with their own
// queues they would otherwise take R's threads). The two talk in lines over pipes.

Bytes keyOf(const MeshNode& n) {
    return Bytes(n.identity().publicKey().begin(), n.identity().publicKey().end());
}

std::string readLine(std::FILE* in) {
    std::string line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line += static_cast<char>(c);
    return line;
}

void writeLine(std::FILE* out, const std::string& line) {
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// The child's side: "port P KEY" out; "seat TARGET K1 K2 ..." in (grants or renews a seat to each
// K, waiting until R takes them and the target as linked), "seats N" out; "measure" in, "carried
// BYTES SECONDS" out, followed by the bytes carried on each seat in the order of the last "seat",
// the packets the seats dropped, the peers the defences banned, whether the target is still
// linked directly and the CPU seconds the process used meanwhile; "stop" in. With `allowance` 0 the seats
// carry whatever comes and the per-peer frame budget of the defences is lifted, to see what one core of the
// relay carries.
int relayProcess(int cpu, std::int64_t allowance) {
    // Set before any thread starts, so every thread of the process keeps to it.
    forwarderCPU = cpu;
    keepTo(::pthread_self(), true);
    auto r = node(NodeRole::relay, nullptr, allowance > 0 ? allowance : unlimited);
    r->start();
    writeLine(stdout, "port " + std::to_string(r->port()) + " " + hex(keyOf(*r)));
    Bytes target;
    std::vector<Bytes> seated;
    const auto seatBytes = [&] {
        std::vector<std::int64_t> bytes;
        const auto& seats = MeshNodeTestAccess(r).seats();
        for (const auto& key : seated) {
            const auto it = seats.find(key);
            bytes.push_back(it == seats.end() ? 0 : it->second.carried);
        }
        return bytes;
    };
    for (;;) {
        const std::string line = readLine(stdin);
        if (line.rfind("seat ", 0) == 0) {
            std::vector<Bytes> keys;
            for (std::size_t at = 5; at + 64 <= line.size(); at += 65)
                keys.push_back(fromHex(line.substr(at, 64)).value_or(Bytes{}));
            if (keys.empty()) break;
            // R takes a peer as linked a moment after the peer takes R.
            const auto linkedAll = [&] {
                bool all = true;
                r->queue()->sync([&] {
                    const auto& peers = MeshNodeTestAccess(r).peers();
                    for (const auto& key : keys) {
                        const auto it = peers.find(key);
                        all = all && it != peers.end() && it->second.isDirect();
                    }
                });
                return all;
            };
            for (int wait = 0; wait < 500 && !linkedAll(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            target = keys.front();
            seated.assign(keys.begin() + 1, keys.end());
            std::size_t seats = 0;
            r->queue()->sync([&] {
                for (const auto& key : seated)
                    MeshNodeTestAccess(r).receiveRelayRequest(key);
                if (allowance <= 0)
                    MeshNodeTestAccess(r).linkPackets() = RateTable<Bytes, BytesHash>(1e9, 1e9, 8192);
                seats = MeshNodeTestAccess(r).seats().size();
            });
            writeLine(stdout, "seats " + std::to_string(seats));
        } else if (line == "measure") {
            std::int64_t before = 0, after = 0;
            std::vector<std::int64_t> seatsBefore, seatsAfter;
            r->queue()->sync([&] {
                before = MeshNodeTestAccess(r).relayedBytes();
                seatsBefore = seatBytes();
            });
            const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            std::int64_t dropped = 0, banned = 0;
            bool direct = false;
            r->queue()->sync([&] {
                after = MeshNodeTestAccess(r).relayedBytes();
                seatsAfter = seatBytes();
                dropped = MeshNodeTestAccess(r).relayStats().dropped;
                banned = MeshNodeTestAccess(r).defenceStats().peersBanned;
                const auto& peers = MeshNodeTestAccess(r).peers();
                const auto it = peers.find(target);
                direct = it != peers.end() && it->second.isDirect();
            });
            const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            std::string answer = "carried " + std::to_string(after - before) + " " + std::to_string(elapsed);
            for (std::size_t i = 0; i < seatsAfter.size(); ++i)
                answer += " " + std::to_string(seatsAfter[i] - std::min(seatsAfter[i], seatsBefore[i]));
            answer +=
                " " + std::to_string(dropped) + " " + std::to_string(banned) + " " + (direct ? "1" : "0");
            answer += " " + std::to_string(cpu);
            writeLine(stdout, answer);
        } else {
            break; // "stop", or the parent went away
        }
    }
    r->stop();
    return 0;
}

struct RelayChild {
    pid_t pid = -1;
    std::FILE* to = nullptr;
    std::FILE* from = nullptr;

    RelayChild(const char* self, std::int64_t allowance) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, down[0], 0);
        posix_spawn_file_actions_adddup2(&actions, up[1], 1);
        for (int fd : {down[0], down[1], up[0], up[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::string cpu = std::to_string(forwarderCPU);
        std::string each = std::to_string(allowance);
        char* argv[] = {const_cast<char*>(self), const_cast<char*>("--relay-process"), cpu.data(),
                        each.data(), nullptr};
        if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "can't start the relay process\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(down[0]);
        ::close(up[1]);
        to = ::fdopen(down[1], "w");
        from = ::fdopen(up[0], "r");
    }
    ~RelayChild() {
        writeLine(to, "stop");
        std::fclose(to);
        std::fclose(from);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::string ask(const std::string& line) {
        writeLine(to, line);
        return readLine(from);
    }
};

// What one round through the relay gave.
struct RelayRound {
    Rates rates;
    std::vector<double> bySender; // frames per second carried on each sender's seat
    long long dropped = 0;        // packets the seats dropped since the relay started
    long long banned = 0;         // peers its defences banned since it started
    bool targetDirect = false;    // the relay still links the target directly
};

// R (in its own process) carrying `relay` frames from `senders` nodes, each holding a seat of
// `allowance` bytes a second (0: no limit), to B. Set up once; rounds may follow one another.
class RelayWorld {
public:
    RelayWorld(const char* self, std::int64_t allowance) : child_(self, allowance) {
        const std::string hello = readLine(child_.from);
        unsigned port = 0;
        char keyText[65] = {};
        if (std::sscanf(hello.c_str(), "port %u %64s", &port, keyText) != 2) {
            std::fprintf(stderr, "the relay process said \"%s\"\n", hello.c_str());
            std::exit(1);
        }
        keyR_ = fromHex(keyText).value_or(Bytes{});
        std::mutex lock;
        std::condition_variable changed;
        int joins = 0;
        // Each of the senders and B counts once it is linked to R.
        auto onJoin = [&](const MeshEvent& e) {
            if (const auto* joined = std::get_if<MeshEvent::Joined>(&e.value);
                joined && joined->key == keyR_) {
                std::lock_guard guard(lock);
                ++joins;
                changed.notify_all();
            }
        };
        b_ = node(NodeRole::peer, onJoin);
        for (int s = 0; s < senders; ++s)
            from_.push_back(node(NodeRole::peer, onJoin));
        b_->start();
        for (auto& a : from_)
            a->start();
        const Endpoint relayAt = Endpoint::local(static_cast<std::uint16_t>(port));
        b_->connect({relayAt});
        for (auto& a : from_)
            a->connect({relayAt});
        {
            std::unique_lock guard(lock);
            changed.wait_for(guard, std::chrono::seconds(20), [&] { return joins >= senders + 1; });
        }
        // The events come from the nodes' queues: none may call the handler once it is gone.
        b_->onEvent = nullptr;
        for (auto& a : from_)
            a->onEvent = nullptr;
    }
    ~RelayWorld() {
        for (auto& a : from_)
            a->stop();
        b_->stop();
    }

    // Grants each sender a seat, or renews it (a seat lasts 90 s unless renewed); false, with a
    // line said, when not every sender holds one.
    bool seat() {
        std::string line = "seat " + hex(keyOf(*b_));
        for (auto& a : from_)
            line += ' ' + hex(keyOf(*a));
        const std::string seats = child_.ask(line);
        if (seats == "seats " + std::to_string(senders)) return true;
        std::printf("not every one of the %d senders holds a seat at the relay (%s)\n", senders,
                    seats.c_str());
        return false;
    }

    // Each sender sends frames of `frameSize` bytes to B through R, at `rate` frames a second (0:
    // as fast as it can); what R carried in `seconds` after `warmUp` seconds.
    RelayRound round(std::size_t frameSize, double rate, double warmUp = 0.2) {
        Bytes payload = keyOf(*b_);
        payload.resize(32 + frameSize, 9);
        std::atomic<bool> sending{true};
        std::atomic<std::int64_t> offered{0};
        std::vector<std::thread> feeds;
        for (auto& a : from_)
            feeds.emplace_back([&, a] {
                feed(sending, rate, 64, [&](std::int64_t n) {
                    a->queue()->sync([&] {
                        for (std::int64_t i = 0; i < n; ++i)
                            if (MeshNodeTestAccess(a).sendLink(Wire::LinkKind::relay, payload, keyR_))
                                offered += 1;
                    });
                });
            });
        std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
        const std::int64_t offeredBefore = offered.load();
        const auto start = Clock::now();
        const std::string carried = child_.ask("measure");
        const double offeredElapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const std::int64_t offeredAfter = offered.load();
        sending = false;
        for (auto& t : feeds)
            t.join();
        RelayRound out;
        std::istringstream in(carried);
        std::string word;
        long long bytes = 0;
        double elapsed = 0;
        in >> word >> bytes >> elapsed;
        std::vector<long long> seats(static_cast<std::size_t>(senders));
        for (auto& b : seats)
            in >> b;
        int direct = 0;
        double cpu = 0;
        in >> out.dropped >> out.banned >> direct >> cpu;
        if (word != "carried" || !in || !(elapsed > 0)) {
            std::fprintf(stderr, "the relay process said \"%s\"\n", carried.c_str());
            std::exit(1);
        }
        const auto frames = [&](long long b) {
            return static_cast<double>(b) / static_cast<double>(frameSize) / elapsed;
        };
        out.rates = {frames(bytes), static_cast<double>(offeredAfter - offeredBefore) / offeredElapsed,
                     cpu > 0 ? frames(bytes) * elapsed / cpu : 0};
        for (long long b : seats)
            out.bySender.push_back(frames(b));
        out.targetDirect = direct != 0;
        return out;
    }

private:
    RelayChild child_;
    Bytes keyR_;
    std::shared_ptr<MeshNode> b_;
    std::vector<std::shared_ptr<MeshNode>> from_;
};

// The relay at full speed: a fresh relay whose seats carry whatever comes.
Rates throughRelay(const char* self, std::size_t frameSize) {
    RelayWorld world(self, 0);
    if (!world.seat()) std::exit(1);
    return world.round(frameSize, 0).rates;
}

// The overloaded relay: seats of `allowance` bytes a second, offered 2x and 4x what they carry by
// the senders together, in `rounds` rounds each, beside the bare forwarder on the same load.
// False when a round carried nothing.
bool overload(const char* self, std::int64_t allowance, std::size_t frameSize) {
    // A seat's byte bucket is the tighter of its two for frames of 64 bytes or more.
    const double perSeat =
        static_cast<double>(allowance) / static_cast<double>(std::max<std::size_t>(frameSize, 64));
    std::printf("overload: seats of %lld bytes/s carry %.0f frames/s of %zu bytes each, %.0f for the %d "
                "senders together\n",
                static_cast<long long>(allowance), perSeat, frameSize, perSeat * senders, senders);
    RelayWorld world(self, allowance);
    bool everyRound = true;
    for (const int times : {2, 4}) {
        const double rate = times * perSeat; // each sender's
        for (int round = 1; round <= rounds; ++round) {
            if (!world.seat()) everyRound = false;
            // The seats fill up to two seconds' worth while idle; the warm-up spends that burst, so
            // the round measures what the seats carry for good.
            const RelayRound relay = world.round(frameSize, rate, 2 + 2.0 / (times - 1));
            const Rates bare = bareForwarder(frameSize + relayOverhead, false, rate);
            std::string each;
            for (double r : relay.bySender)
                each += (each.empty() ? "" : " ") + std::to_string(static_cast<long long>(r + 0.5));
            std::printf("%dx, frame %4zu bytes, round %d: relay node %7.0f frames/s of %7.0f offered (by "
                        "sender: %s; capacity %.0f); bare forwarder %7.0f of %7.0f offered; dropped by "
                        "seats %lld, peers banned %lld, target %s\n",
                        times, frameSize, round, relay.rates.carried, relay.rates.offered, each.c_str(),
                        perSeat * senders, bare.carried, bare.offered, relay.dropped, relay.banned,
                        relay.targetDirect ? "direct" : "not direct");
            std::fflush(stdout);
            if (!(relay.rates.carried > 0)) everyRound = false;
        }
    }
    return everyRound;
}

} // namespace

// Arguments, when given, are the frame sizes to measure (e.g. 1200 alone, to profile one size); or
// "overload", then pairs of a seat's allowance and a frame size (by default the server's own
// allowance with small frames, and a large one with full-sized frames).
int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--relay-process")
        return relayProcess(std::atoi(argv[2]), std::atoll(argv[3]));
    // This process's own threads (B's and the senders' queues among them) keep off the forwarder's CPU.
    forwarderCPU = chooseForwarderCPU();
    keepTo(::pthread_self(), false);
    if (argc > 1 && std::string_view(argv[1]) == "overload") {
        std::vector<std::pair<std::int64_t, std::size_t>> cases{{8000, 64}, {4'000'000, 1200}};
        if (argc > 3) {
            cases.clear();
            for (int i = 2; i + 1 < argc; i += 2)
                cases.emplace_back(std::atoll(argv[i]),
                                   static_cast<std::size_t>(std::strtoul(argv[i + 1], nullptr, 10)));
        }
        bool everyRound = true;
        for (const auto& [allowance, size] : cases)
            everyRound = overload(argv[0], allowance, size) && everyRound;
        if (!everyRound) std::printf("a round carried nothing\n");
        return everyRound ? 0 : 1;
    }
    std::vector<std::size_t> sizes{64, 512, 1200};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10)));
    }
    std::printf("%d senders on each side; the size is the frame the relay carries, its datagrams are "
                "%zu bytes longer\n",
                senders, relayOverhead);
    if (forwarderCPU >= 0)
        std::printf("the forwarder under test runs alone on CPU %d, everything else on the other CPUs\n",
                    forwarderCPU);
    else
        std::printf("fewer than three CPUs: the forwarder under test shares them with its senders\n");
    // The forwarders' rates swing from run to run (the bare one's by a factor of two on a shared
    // machine): each size is measured in several rounds, the three forwarders taking turns, and the
    // medians are compared.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (std::size_t size : sizes) {
        std::vector<double> relays, bares, codeds, relaysCPU, baresCPU;
        for (int round = 1; round <= rounds; ++round) {
            const Rates relay = throughRelay(argv[0], size);
            const Rates bare = bareForwarder(size + relayOverhead, false);
            const Rates coded = bareForwarder(size + relayOverhead, true);
            std::printf(
                "frame %4zu bytes, round %d: relay node %7.0f frames/s (offered %7.0f); bare forwarder "
                "%7.0f (offered %7.0f); with the two codes %7.0f; per CPU second: relay %7.0f, bare "
                "%7.0f\n",
                size, round, relay.carried, relay.offered, bare.carried, bare.offered, coded.carried,
                relay.perCPU, bare.perCPU);
            relays.push_back(relay.carried);
            bares.push_back(bare.carried);
            codeds.push_back(coded.carried);
            relaysCPU.push_back(relay.perCPU);
            baresCPU.push_back(bare.perCPU);
        }
        const double relay = median(relays), bare = median(bares), coded = median(codeds);
        std::printf(
            "frame %4zu bytes: medians: relay node %7.0f frames/s; bare recvmmsg/sendmmsg forwarder %7.0f; "
            "ratio relay / bare = %.3f; the bare forwarder also checking and sealing the two link "
            "codes %7.0f; ratio relay / that = %.3f\n",
            size, relay, bare, bare > 0 ? relay / bare : 0.0, coded, coded > 0 ? relay / coded : 0.0);
        const double relayCPU = median(relaysCPU), bareCPU = median(baresCPU);
        std::printf(
            "frame %4zu bytes: medians per CPU second of the forwarder: relay node %7.0f frames; bare "
            "forwarder %7.0f; ratio relay / bare = %.3f\n",
            size, relayCPU, bareCPU, bareCPU > 0 ? relayCPU / bareCPU : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
