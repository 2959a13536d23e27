// UPnP-IGD through miniupnpc: find the gateway device by SSDP, then ask its WAN connection service
// for the external address and a UDP mapping, with a finite lease where the router allows one.
#include "Monitor/PortMapBackend.hpp"
#include "Monitor/UpnpLease.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

namespace monitor {

namespace {

constexpr int discoveryMilliseconds = 2000;
constexpr int notAuthorised = 606;
constexpr const char* description = "Rovan Server";

// Ten digits are the most a 32-bit value needs, so the buffer always suffices and the conversion
// cannot fail.
std::string decimal(std::uint32_t value) {
    char buf[12];
    return {buf, std::to_chars(buf, buf + sizeof buf, value).ptr};
}

// Remembers one mapping, the last one added, so that unmap can withdraw it without a new
// discovery.
class UpnpBackend final : public PortMapBackend {
public:
    // Blocks while it searches the network. Cancellation is looked at once, after discovery and
    // before the router is asked for anything, so a cancelled call adds no mapping and replies
    // unsupported.
    PortMapReply map(std::uint16_t port, std::uint32_t lifetime, const Cancelled& cancelled) override {
        PortMapReply reply;
        reply.error = PortMapCode::unsupported;
        int error = 0;
        UPNPDev* devices =
            ::upnpDiscover(discoveryMilliseconds, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (!devices) return reply;
        UPNPUrls urls{};
        IGDdatas data{};
        std::array<char, 64> lanAddress{};
        const int found = ::UPNP_GetValidIGD(devices, &urls, &data, lanAddress.data(), lanAddress.size());
        ::freeUPNPDevlist(devices);
        // Both results mean that a gateway device was found; any other leaves the reply at
        // unsupported.
        if (found == 1 || found == 2) {
            if (!(cancelled && cancelled())) reply = ask(urls, data, lanAddress.data(), port, lifetime);
        }
        // Any result but 0 may have filled the URLs, including those not used above, so they are
        // freed here.
        if (found != 0) ::FreeUPNPUrls(&urls);
        return reply;
    }

    // Does nothing for a port other than the remembered one. The record is dropped whatever the
    // router answers, so a second call sends nothing.
    void unmap(std::uint16_t port) override {
        if (!mapped_ || mapped_->port != port) return;
        ::UPNP_DeletePortMapping(mapped_->controlURL.c_str(), mapped_->serviceType.c_str(),
                                 decimal(port).c_str(), "UDP", nullptr);
        mapped_.reset();
    }

private:
    struct Mapped {
        std::uint16_t port;
        std::string controlURL;
        std::string serviceType;
    };

    PortMapReply ask(const UPNPUrls& urls, const IGDdatas& data, const char* lanAddress, std::uint16_t port,
                     std::uint32_t lifetime) {
        PortMapReply reply;
        const char* service = data.first.servicetype;
        const auto portText = decimal(port);
        // May run twice: if a lease of 3600 is refused with 725, it is called again with 0, and
        // the reply's lifetime is then 0.
        const auto lease = UpnpLease::add(lifetime, [&](std::uint32_t seconds) {
            return ::UPNP_AddPortMapping(urls.controlURL, service, portText.c_str(), portText.c_str(),
                                         lanAddress, description, "UDP", nullptr, decimal(seconds).c_str());
        });
        if (lease.result != UPNPCOMMAND_SUCCESS) {
            // A refusal for lack of authorisation becomes disabled; other failures pass on the
            // library's own code.
            reply.error = lease.result == notAuthorised ? PortMapCode::disabled : lease.result;
            return reply;
        }
        // Copies both strings, because map frees the URLs as soon as this returns.
        mapped_ = Mapped{port, urls.controlURL, service};
        reply.port = port;
        reply.lifetime = lease.lifetime;
        // The mapping already stands here, so failing to learn the external address only leaves
        // the reply's address at its default. A parsed address is stored in host byte order.
        char external[40] = {};
        in_addr address{};
        if (::UPNP_GetExternalIPAddress(urls.controlURL, service, external) == UPNPCOMMAND_SUCCESS &&
            ::inet_pton(AF_INET, external, &address) == 1)
            reply.address = ntohl(address.s_addr);
        return reply;
    }

    std::optional<Mapped> mapped_;
};

} // namespace

std::unique_ptr<PortMapBackend> makeUpnpBackend() {
    return std::make_unique<UpnpBackend>();
}

} // namespace monitor
