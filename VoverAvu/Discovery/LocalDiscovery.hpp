// Finds nodes on the local network through the Avahi daemon: advertises this node's DNS-SD service
// (a text record with the network name, the UDP port and the node's endpoints) and browses for
// others of the same network. Owned by one node; start(), startListener() and stop() run on the
// node's queue, and every callback (addresses, onFound, log) is called there through `post`.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace voveravu {

class LocalDiscovery {
public:
    // Hands work to the node's queue; called from any thread, it must queue the work, never run it
    // inline.
    using Post = std::function<void(std::function<void()>)>;
    using Addresses = std::function<std::vector<Endpoint>()>;
    using Found = std::function<void(const std::vector<Endpoint>&)>;
    using Log = std::function<void(std::string_view)>;
    // The strings of one DNS-SD text record, each "key=value" (or a bare "key").
    using TextRecord = std::vector<std::string>;

    static constexpr std::chrono::seconds rescanInterval{20};
    static constexpr std::string_view recordVersion = "2";
    // One DNS-SD string carries at most 255 bytes, its key and "=" included.
    static constexpr std::size_t maxTextString = 255;

    // Only stores the values; `rescan` is the re-scan period (shorter in tests).
    LocalDiscovery(std::string serviceType, std::string name, std::uint16_t port, std::string network,
                   bool advertise, Post queue, Addresses addresses, Found onFound,
                   std::chrono::milliseconds rescan = rescanInterval);
    // Stops first if still running.
    ~LocalDiscovery();
    LocalDiscovery(const LocalDiscovery&) = delete;
    LocalDiscovery& operator=(const LocalDiscovery&) = delete;

    // Where the one line about a missing daemon goes (standard error when unset); set before start().
    Log log;

    // Connects to the daemon, then advertises (when `advertise`), browses and starts the re-scan.
    // Without a daemon it logs one line, once per object, and stays idle.
    void start();
    // (Re)advertises with a text record built from addresses() now; replaces any earlier record.
    // Does nothing before start() or without a daemon.
    void startListener();
    // Withdraws the advertisement, ends browsing and the re-scan; no onFound runs after it returns
    // when called on the node's queue. Calling it twice is harmless.
    void stop();

    const std::string& serviceType() const { return serviceType_; }
    const std::string& name() const { return name_; }
    std::uint16_t port() const { return port_; }
    const std::string& network() const { return network_; }
    bool advertises() const { return advertise_; }

    // The advertised record: "p" port, "e" endpoints, "n" network, "v" version. Endpoints that would
    // push "e" past one DNS-SD string are left out, whole, choosing global before private and IPv4
    // before IPv6; the chosen keep their given order. Absent when the network name alone is too long.
    static std::optional<TextRecord> textRecord(std::uint16_t port, std::span<const Endpoint> endpoints,
                                                std::string_view network);
    // The value of the first string whose key matches (ASCII case-insensitively, as DNS-SD keys do);
    // absent for a missing key or a bare key without "=".
    static std::optional<std::string_view> textValue(const TextRecord& record, std::string_view key);
    // The endpoints a result set offers: records of `network` and version "2" with a valid "p"; an
    // endpoint at one of `own` addresses (port ignored) is preceded by 127.0.0.1 on that "p". A result
    // without a record (not resolved yet) offers nothing.
    static std::vector<Endpoint> endpointsIn(std::span<const std::optional<TextRecord>> results,
                                             std::string_view network, std::span<const Endpoint> own);

private:
    struct Core;

    std::string serviceType_;
    std::string name_;
    std::uint16_t port_;
    std::string network_;
    bool advertise_;
    std::shared_ptr<Core> core_;
};

} // namespace voveravu
