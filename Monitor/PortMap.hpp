// Asks the home router to forward the relay's UDP port to this machine and turns each answer into a
// State with a sentence for the operator. Confined to the main queue: every member, and onChange,
// runs there. The blocking router calls run on a worker of the PortMap's own (or one a test passes);
// their replies hop back to the main queue. A granted mapping is renewed at half its lease, and
// closing or destroying the PortMap withdraws it from the router.
#pragma once

#include "Monitor/PortMapBackend.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

class PortMap {
public:
    struct State {
        enum class Kind : std::uint8_t { open, direct, doubleNAT, refused, off, asking };

        Kind kind = Kind::off;
        std::string address;    // dotted IPv4 text: open, direct, doubleNAT
        std::uint16_t port = 0; // open, doubleNAT
        std::string message;    // refused

        static State open(std::string address, std::uint16_t port) {
            return {Kind::open, std::move(address), port, {}};
        }
        static State direct(std::string address) { return {Kind::direct, std::move(address), 0, {}}; }
        static State doubleNAT(std::string address, std::uint16_t port) {
            return {Kind::doubleNAT, std::move(address), port, {}};
        }
        static State refused(std::string message) { return {Kind::refused, {}, 0, std::move(message)}; }
        static State off() { return {}; }
        static State asking() { return {Kind::asking, {}, 0, {}}; }

        // The sentence shown to the operator.
        std::string text() const;
        bool operator==(const State&) const = default;
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // This machine's own IPv4 address equal to the given one, as dotted text, if it has it.
    using OwnAddress = std::function<std::optional<std::string>(std::uint32_t)>;

    struct Options {
        std::unique_ptr<PortMapBackend> backend; // default: the router (NAT-PMP, then UPnP)
        // Where the blocking calls run; default a thread of the PortMap's own, which its destructor
        // joins once the withdrawal is done. A passed-in worker must outlive the work posted to it.
        std::shared_ptr<voveravu::WorkQueue> worker;
        Clock clock;           // default: the steady clock
        OwnAddress ownAddress; // default: the interface list (getifaddrs)
    };

    // The lease asked for; the router may grant another.
    static constexpr std::uint32_t requestedLease = 7200;

    // `main` must outlive the PortMap and its worker's last reply.
    explicit PortMap(voveravu::WorkQueue& main, Options options = {});
    ~PortMap();
    PortMap(const PortMap&) = delete;
    PortMap& operator=(const PortMap&) = delete;

    // Asks the router to map UDP `port` to the same external port; the outcome comes as states.
    // Port 0, or the port already asked for while the request is live, changes nothing.
    void open(std::uint16_t port);
    // Ends the request, withdraws the mapping from the router (in the background) and reports off.
    void close();

    const State& state() const { return state_; }
    std::function<void(const State&)> onChange;

    // Renews a mapping due for it and notices one that lapsed. The main queue's timer calls this
    // every second; where the queue has no timers (a manual queue) the owner calls it.
    void tick();

    // Whether a dotted address text lies in 100.64.0.0/10.
    static bool isProviderShared(std::string_view address);
    // Whether an external address is not a public one (private, provider-shared, loopback,
    // link-local or "this network"); first octet in the top byte.
    static bool isPrivate(std::uint32_t address);
    static std::string dottedText(std::uint32_t address);
    // The interface list's IPv4 address equal to `address`, as dotted text.
    static std::optional<std::string> ownAddress(std::uint32_t address);

private:
    void set(State next);
    void reply(const PortMapReply& reply);
    void received(std::uint64_t generation, const PortMapReply& reply);
    void ask();
    void withdraw();

    struct Worker; // what the worker's jobs share, outliving the PortMap when they must

    voveravu::WorkQueue& main_;
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<voveravu::WorkQueue> queue_; // the worker's queue
    bool ownsQueue_ = false;
    Clock clock_;
    OwnAddress ownAddress_;
    std::unique_ptr<voveravu::WorkQueue::Timer> timer_;
    std::shared_ptr<int> alive_; // replies posted to the main queue check it before touching us

    State state_;
    std::uint16_t port_ = 0;
    bool live_ = false;
    std::uint64_t generation_ = 0; // of the live request; replies of older ones are dropped
    bool renewing_ = false;
    std::optional<std::chrono::steady_clock::time_point> renewAt_;
    std::optional<std::chrono::steady_clock::time_point> lapsesAt_;
};

} // namespace monitor
