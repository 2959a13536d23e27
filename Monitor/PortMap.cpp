/*
 * Each request carries a generation number: open, close and the destructor bump it, and any queued
 * job or late reply holding an older one gives up. Control runs in a loop: ask posts the blocking
 * call to the worker queue, the answer comes back over the main queue to received, which has reply
 * pick the State and then sets the two times that tick compares with the clock. Withdrawals go
 * through the same worker queue as the calls they undo, so the code relies on jobs running in the
 * order posted.
 */
#include "Monitor/PortMap.hpp"

#include "Monitor/WorkerThread.hpp"

#include <atomic>
#include <charconv>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace monitor {

using std::chrono::steady_clock;

// Shared by the PortMap and the jobs it posts to the worker, so that a job still queued when the
// PortMap goes (a withdrawal, or a late reply) finds its backend alive. `current` is written on the
// main queue and read by jobs; the rest is touched only by jobs, one at a time.
struct PortMap::Worker {
    std::unique_ptr<PortMapBackend> backend;
    std::atomic<std::uint64_t> current{0};  // the live request's generation; a job of another gives up
    std::optional<std::uint16_t> attempted; // a port the router may hold a mapping of
};

namespace {

// The longest 64-bit value, sign included, takes 20 characters, so 24 bytes cannot overflow and
// the conversion's error code needs no check. to_chars ignores the locale, so a port never gets a
// thousands separator.
void appendNumber(std::string& out, std::int64_t value) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, end);
}

std::string withNumber(std::string text, std::int64_t value) {
    appendNumber(text, value);
    return text;
}

constexpr auto tickInterval = std::chrono::seconds(1);

} // namespace

std::string PortMap::State::text() const {
    std::string out;
    switch (kind) {
    case Kind::open:
        out = "The router opened the port: riders reach this computer at " + address + ":";
        appendNumber(out, port);
        return out;
    case Kind::direct:
        return "This computer has a public address (" + address + "): nothing to open";
    case Kind::doubleNAT:
        if (isProviderShared(address))
            return "Your router opened the port, but your provider puts its own NAT in front of it "
                   "(carrier-grade NAT: the router's outside address is " +
                   address +
                   "), so the internet still can't reach it. A public IPv4 address from your provider "
                   "fixes that";
        out = "Your router opened " + address + ":";
        appendNumber(out, port);
        out += ", but there's another router in front of it that hasn't: open UDP ";
        appendNumber(out, port);
        out += " on that one too";
        return out;
    case Kind::refused:
        return message;
    case Kind::off:
        return "Not asking the router";
    case Kind::asking:
        return "Asking the router to open the port\u2026";
    }
    return {};
}

PortMap::PortMap(voveravu::WorkQueue& main, Options options)
    : main_(main), worker_(std::make_shared<Worker>()), clock_(std::move(options.clock)),
      ownAddress_(std::move(options.ownAddress)), alive_(std::make_shared<int>(0)) {
    worker_->backend = options.backend ? std::move(options.backend) : makeRouterBackend();
    if (options.worker) {
        queue_ = std::move(options.worker);
    } else {
        queue_ = std::make_shared<WorkerThread>();
        ownsQueue_ = true;
    }
    if (!clock_) clock_ = [] { return steady_clock::now(); };
    if (!ownAddress_) ownAddress_ = [](std::uint32_t address) { return PortMap::ownAddress(address); };
    // Started last because tick reads clock_ and the callback holds a bare `this`; the destructor
    // cancels it first for the same reason.
    timer_ = main_.every(tickInterval, [this] { tick(); });
}

PortMap::~PortMap() {
    if (timer_) timer_->cancel();
    onChange = nullptr;
    // Must come before queue_ is released, since the unmap job is posted there.
    if (live_) withdraw();
    worker_->current.store(++generation_); // a job still queued or under way gives up
    // Replies already waiting on the main queue hold a weak pointer to this. Once it is gone they
    // return without using their raw `self`.
    alive_.reset();
    if (ownsQueue_) queue_.reset(); // runs the withdrawal, then joins
}

// Equality covers all four fields, so a renewal that brings the same address and port stays
// silent. The new state is stored before onChange runs, so a callback that calls state() sees it
// too.
void PortMap::set(State next) {
    if (next == state_) return;
    state_ = std::move(next);
    if (onChange) onChange(state_);
}

void PortMap::open(std::uint16_t port) {
    if (port == 0) return;
    // A refused request is still live, so asking again for the same port takes a close() first.
    if (live_ && port == port_) return;
    // Posts the old port's unmap before the new port's map. Opening 5000 and then 6000 on a fresh
    // object takes the generation from 1 through 2 (withdrawn) to 3, and listeners see off before
    // asking.
    close();
    port_ = port;
    live_ = true;
    worker_->current.store(++generation_);
    set(State::asking());
    ask();
}

void PortMap::close() {
    // Has to precede clearing port_, which withdraw copies into its job.
    if (live_) withdraw();
    live_ = false;
    port_ = 0;
    set(State::off());
}

// Ends the live request: cancels its job and has the worker take the mapping back from the router.
void PortMap::withdraw() {
    // Bumping the number first makes a map call already under way see itself as cancelled, so the
    // unmap behind it need not wait for the full attempt.
    worker_->current.store(++generation_);
    renewing_ = false;
    renewAt_.reset();
    lapsesAt_.reset();
    queue_->post([worker = worker_, port = port_] {
        // When the map job gave up before it started, nothing was attempted and the router is left
        // alone.
        if (worker->attempted != port) return;
        worker->attempted.reset();
        worker->backend->unmap(port);
    });
}

void PortMap::ask() {
    const auto generation = generation_;
    // The job owns a share of the Worker but not of the PortMap; `self` is only passed along, to
    // be used on the main queue once `alive` has been checked.
    queue_->post([worker = worker_, main = &main_, alive = std::weak_ptr<int>(alive_), self = this,
                  generation, port = port_] {
        if (worker->current.load() != generation) return;
        // Noted before the call, because a call that is cancelled or fails part way may still have
        // left a mapping for withdraw to remove.
        worker->attempted = port;
        // The predicate refers to this job's locals, so a backend may use it only until map
        // returns.
        const auto answer =
            worker->backend->map(port, requestedLease, [&] { return worker->current.load() != generation; });
        main->post([alive, self, generation, answer] {
            if (alive.lock()) self->received(generation, answer);
        });
    });
}

void PortMap::received(std::uint64_t generation, const PortMapReply& answer) {
    // Catches what the alive check cannot: the PortMap still exists, but the request was closed or
    // replaced while the reply was on its way.
    if (!live_ || generation != generation_) return;
    renewing_ = false;
    renewAt_.reset();
    lapsesAt_.reset();
    reply(answer);
    // Judged from the state after reply has run. If onChange closed or reopened the request in the
    // meantime, the state is off or asking and no times are set. A double NAT counts as granted,
    // since the nearer router's mapping lapses as well.
    const bool granted = state_.kind == State::Kind::open || state_.kind == State::Kind::direct ||
                         state_.kind == State::Kind::doubleNAT;
    if (granted && answer.lifetime > 0) {
        const auto now = clock_();
        // 500 ms per second of lease is half of it: 7200 s renews after 3600 s. The 64-bit factor
        // keeps long leases from overflowing.
        renewAt_ = now + std::chrono::milliseconds(std::uint64_t{answer.lifetime} * 500);
        lapsesAt_ = now + std::chrono::seconds(answer.lifetime);
    }
}

void PortMap::tick() {
    if (!live_) return;
    const auto now = clock_();
    // Checked before the renewal so that, if both times passed between two ticks, the state turns
    // to asking and the new request still goes out in the same tick.
    if (lapsesAt_ && now >= *lapsesAt_) {
        // The renewal has not come back in time: the router has dropped the mapping by now.
        lapsesAt_.reset();
        set(State::asking());
    }
    // Clearing renewAt_ and setting renewing_ gives one renewal per grant. It keeps the current
    // generation, so a close cancels it like the first request.
    if (renewAt_ && now >= *renewAt_ && !renewing_) {
        renewing_ = true;
        renewAt_.reset();
        ask();
    }
}

void PortMap::reply(const PortMapReply& answer) {
    const auto dotted = dottedText(answer.address);
    // Tested ahead of the general error branch: the code is not zero, yet the port was mapped.
    if (answer.error == PortMapCode::doubleNAT) {
        set(State::doubleNAT(dotted, answer.port));
        return;
    }
    if (answer.error != PortMapCode::mapped) {
        switch (answer.error) {
        case PortMapCode::noRouter:
            set(State::refused("No router: this computer isn't on a network"));
            break;
        case PortMapCode::disabled:
            set(State::refused("The router can open ports for apps, but it's turned off: turn on UPnP or "
                               "NAT-PMP in its settings"));
            break;
        case PortMapCode::unsupported:
            set(State::refused(withNumber("The router can't open ports for apps (no UPnP, NAT-PMP or PCP): "
                                          "forward UDP ",
                                          port_) +
                               " to this computer by hand"));
            break;
        default:
            set(State::refused(withNumber("The router didn't open the port (error ", answer.error) + ")"));
        }
        return;
    }
    // Success without an address or port counts as a refusal, so no renewal is planned; the worker
    // still remembers the attempt, and a later close withdraws it.
    if (answer.address == 0 || answer.port == 0) {
        set(State::refused(withNumber("The router didn't open the port. Turn on UPnP or NAT-PMP in its "
                                      "settings, or forward UDP ",
                                      port_) +
                           " to this computer by hand"));
        return;
    }
    if (isPrivate(answer.address)) {
        set(State::doubleNAT(dotted, answer.port));
        return;
    }
    // Direct needs both the port asked for and an outside address found on this machine. With 5000
    // asked and 5001 granted, the state is open even if the address matches.
    if (answer.port == port_ && ownAddress_(answer.address) == dotted) {
        set(State::direct(dotted));
        return;
    }
    set(State::open(dotted, answer.port));
}

bool PortMap::isPrivate(std::uint32_t address) {
    const unsigned first = address >> 24;
    const unsigned second = (address >> 16) & 0xFF;
    switch (first) {
    case 0:   // "this network": no router outside address
    case 10:  // private
    case 127: // loopback
        return true;
    case 100: // provider-shared, 100.64.0.0/10
        return second >= 64 && second <= 127;
    case 169: // link-local: the router got no address from outside
        return second == 254;
    case 172:
        return second >= 16 && second <= 31;
    case 192:
        return second == 168;
    default:
        return false;
    }
}

bool PortMap::isProviderShared(std::string_view address) {
    unsigned numbers[4] = {};
    int count = 0;
    while (!address.empty()) {
        const auto dot = address.find('.');
        const auto piece = address.substr(0, dot);
        address = dot == std::string_view::npos ? std::string_view{} : address.substr(dot + 1);
        if (piece.empty()) continue;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Pieces such as "12x" or "300" are skipped like empty ones; four valid numbers must
        // remain in the end.
        if (error != std::errc{} || end != piece.data() + piece.size() || value > 255) continue;
        // A fifth number ends the search before it could be written past the array.
        if (count == 4) return false;
        numbers[count++] = value;
    }
    // Shifting by 6 leaves the top two bits of the second octet: 64 to 127 give 1, 63 gives 0 and
    // 128 gives 2.
    return count == 4 && numbers[0] == 100 && (numbers[1] >> 6) == 1;
}

std::string PortMap::dottedText(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        appendNumber(out, (address >> shift) & 0xFF);
        if (shift > 0) out += '.';
    }
    return out;
}

std::optional<std::string> PortMap::ownAddress(std::uint32_t address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> found;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (ntohl(in->sin_addr.s_addr) == address) {
            found = dottedText(address);
            // Leaves the loop rather than the function, so the list is freed on this path too.
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace monitor
