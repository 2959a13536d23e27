// NAT-PMP to the default gateway through libnatpmp. The library retries on its own schedule; we
// wait in short slices so that a cancelled request gives up quickly, and stop after a few seconds
// instead of the protocol's two minutes, since an answer that late is no use to the operator.
#include "Monitor/PortMapBackend.hpp"

#include <chrono>

#include <natpmp.h>
#include <poll.h>

namespace monitor {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds askBudget{4000};      // four tries: 250, 500, 1000 and 2000 ms
constexpr milliseconds withdrawBudget{1000}; // two tries
constexpr milliseconds slice{100};

// A NAT-PMP result as a PortMap code: the router's "not authorised" means mapping is turned off;
// no answer, or an answer in a version or operation it doesn't know, means it doesn't speak NAT-PMP.
std::int32_t codeOf(int result) {
    switch (result) {
    case NATPMP_ERR_CANNOTGETGATEWAY:
        return PortMapCode::noRouter;
    case NATPMP_ERR_NOTAUTHORIZED:
        return PortMapCode::disabled;
    case NATPMP_TRYAGAIN:
    case NATPMP_ERR_NOGATEWAYSUPPORT:
    case NATPMP_ERR_UNSUPPORTEDVERSION:
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
    case NATPMP_ERR_RECVFROM:
    case NATPMP_ERR_CONNECTERR:
    case NATPMP_ERR_SENDERR:
        return PortMapCode::unsupported;
    default:
        return result;
    }
}

class Session {
public:
    Session() { opened_ = ::initnatpmp(&handle_, 0, 0); }
    ~Session() {
        if (opened_ == 0) ::closenatpmp(&handle_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int opened() const { return opened_; }
    natpmp_t* handle() { return &handle_; }

    // Waits for the answer to the request just sent; gives libnatpmp's result.
    int await(natpmpresp_t& response, milliseconds budget, const PortMapBackend::Cancelled& cancelled) {
        const auto end = steady_clock::now() + budget;
        for (;;) {
            const int result = ::readnatpmpresponseorretry(&handle_, &response);
            if (result != NATPMP_TRYAGAIN) return result;
            const auto now = steady_clock::now();
            if (now >= end || (cancelled && cancelled())) return NATPMP_TRYAGAIN;
            pollfd wait{handle_.s, POLLIN, 0};
            const auto left = std::chrono::duration_cast<milliseconds>(end - now);
            ::poll(&wait, 1, static_cast<int>(std::min(left, slice).count()) + 1);
        }
    }

private:
    natpmp_t handle_{};
    int opened_ = -1;
};

class NatPmpBackend final : public PortMapBackend {
public:
    PortMapReply map(std::uint16_t port, std::uint32_t lifetime, const Cancelled& cancelled) override {
        PortMapReply reply;
        Session session;
        if (session.opened() != 0) {
            reply.error = codeOf(session.opened());
            return reply;
        }
        natpmpresp_t response{};
        int result = ::sendpublicaddressrequest(session.handle());
        if (result >= 0) result = session.await(response, askBudget, cancelled);
        if (result < 0) {
            reply.error = codeOf(result);
            return reply;
        }
        reply.address = ntohl(response.pnu.publicaddress.addr.s_addr);
        result = ::sendnewportmappingrequest(session.handle(), NATPMP_PROTOCOL_UDP, port, port, lifetime);
        if (result >= 0) result = session.await(response, askBudget, cancelled);
        if (result < 0) {
            reply.error = codeOf(result);
            reply.address = 0;
            return reply;
        }
        reply.port = response.pnu.newportmapping.mappedpublicport;
        reply.lifetime = response.pnu.newportmapping.lifetime;
        if (reply.lifetime == 0) reply.port = 0; // a lease of nothing is no mapping
        return reply;
    }

    void unmap(std::uint16_t port) override {
        Session session;
        if (session.opened() != 0) return;
        // Lifetime 0 deletes the mapping; the external port must be 0 as well.
        if (::sendnewportmappingrequest(session.handle(), NATPMP_PROTOCOL_UDP, port, 0, 0) < 0) return;
        natpmpresp_t response{};
        session.await(response, withdrawBudget, {});
    }
};

} // namespace

std::unique_ptr<PortMapBackend> makeNatPmpBackend() {
    return std::make_unique<NatPmpBackend>();
}

} // namespace monitor
