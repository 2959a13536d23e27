// A maintainer-signed list of where to begin on the main game network: hash-table routers and
// mesh nodes, each "host:port", with a version and an issue time. Signed over
// "rovan-network-start|<main network>|<version>|<issued>|<routers joined by ,>|<nodes joined by ,>",
// always naming the main network, so a list verifies on any network. Nothing in the server makes,
// fetches or reads one yet: the record and its rules only.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct NetworkStart {
    std::int64_t version = 0;           // 1...1000000000
    double issued = 0;                  // whole seconds since 1970
    std::vector<std::string> routers{}; // "host:port"
    std::vector<std::string> nodes{};   // "host:port"
    std::string signature{};            // lower-case hex of the 64-byte signature over signedBytes()
    std::string maintainer{};           // hex of the maintainer's 32-byte public key

    bool operator==(const NetworkStart&) const = default;

    static constexpr std::string_view kind = "rovan-network-start|";
    // The most routers, and the most nodes, a valid list holds.
    static constexpr std::size_t maxEntries = 32;
    static constexpr std::int64_t maxVersion = 1'000'000'000;

    voveravu::Bytes signedBytes() const;
    // `issued` finite in 0...1e11, `version` in 1...maxVersion, at most maxEntries routers and
    // nodes, each a host and port (isHostPort), `maintainer` one of the trusted texts exactly, and
    // its signature verifying over signedBytes(). Never throws.
    bool isValid(std::span<const std::string> trusted) const;
    // "host:port" with exactly one colon (so no IPv6 address), a port of 1 to 65535 in decimal
    // digits, and a host of 1 to 253 ASCII letters, digits, "." and "-" that does not begin with
    // "." or "-".
    static bool isHostPort(std::string_view text);
    // A list signed by `maintainerIdentity`, issued at `at` rounded to whole seconds (halves away
    // from zero). The routers and nodes go in unchecked. A failed signing leaves 64 zero bytes.
    static NetworkStart makeSigned(std::int64_t version, std::vector<std::string> routers,
                                   std::vector<std::string> nodes,
                                   const voveravu::Identity& maintainerIdentity,
                                   std::chrono::system_clock::time_point at);

    JSONValue toJSON() const;
    // All six keys are required.
    static NetworkStart fromJSON(const JSONValue& value);
};

} // namespace rovancore

template <> struct std::hash<rovancore::NetworkStart> {
    std::size_t operator()(const rovancore::NetworkStart& list) const noexcept;
};
