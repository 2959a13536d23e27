// The lease of a UPnP mapping: a finite one is asked for first, so that a mapping the program could
// not withdraw (a crash, a pulled cable) still lapses; only a router that keeps nothing but
// permanent mappings (UPnP error 725) is asked for a permanent one.
#pragma once

#include <cstdint>
#include <functional>

namespace monitor {

struct UpnpLease {
    static constexpr int onlyPermanentLeases = 725;

    int result = 0;             // AddPortMapping's result for the lease kept
    std::uint32_t lifetime = 0; // the lease asked for; 0 is permanent

    // `add` asks the router for a mapping with the given lease and gives its result.
    static UpnpLease add(std::uint32_t lifetime, const std::function<int(std::uint32_t)>& add) {
        UpnpLease lease{add(lifetime), lifetime};
        if (lease.result == onlyPermanentLeases && lifetime != 0) lease = {add(0), 0};
        return lease;
    }
};

} // namespace monitor
