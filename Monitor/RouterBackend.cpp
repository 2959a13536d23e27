// NAT-PMP first (one round trip, and most home routers speak it or PCP), UPnP-IGD when the gateway
// does not answer it. Without a default gateway there is no router to ask at all.
#include "Monitor/PortMapBackend.hpp"

#include <optional>

namespace monitor {

namespace {

class RouterBackend final : public PortMapBackend {
public:
    PortMapReply map(std::uint16_t port, std::uint32_t lifetime, const Cancelled& cancelled) override {
        const auto viaNatPmp = natPmp_->map(port, lifetime, cancelled);
        if (viaNatPmp.error == PortMapCode::mapped || viaNatPmp.error == PortMapCode::noRouter ||
            (cancelled && cancelled())) {
            used_ = natPmp_.get();
            return viaNatPmp;
        }
        const auto viaUpnp = upnp_->map(port, lifetime, cancelled);
        if (viaUpnp.error == PortMapCode::unsupported) {
            // No UPnP gateway either: NAT-PMP's answer says more (it may have said "turned off").
            used_ = natPmp_.get();
            return viaNatPmp;
        }
        used_ = upnp_.get();
        return viaUpnp;
    }

    void unmap(std::uint16_t port) override {
        if (used_ == natPmp_.get()) natPmp_->unmap(port);
        upnp_->unmap(port); // only deletes a mapping that UPnP granted
        used_ = nullptr;
    }

private:
    std::unique_ptr<PortMapBackend> natPmp_ = makeNatPmpBackend();
    std::unique_ptr<PortMapBackend> upnp_ = makeUpnpBackend();
    PortMapBackend* used_ = nullptr; // the protocol that last answered a request
};

} // namespace

std::unique_ptr<PortMapBackend> makeRouterBackend() {
    return std::make_unique<RouterBackend>();
}

} // namespace monitor
