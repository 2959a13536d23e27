// UDP ports for tests: one held for as long as a test needs it taken, and free ones for a server's
// settings, so that no test needs the default ports free.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace rovantest {

// A UDP socket on `address` (127.0.0.1 unless another is asked) holding `port` for as long as it
// lives; port 0 takes one the system chooses. held() is false when the port was taken already.
class HeldPort {
public:
    explicit HeldPort(std::uint16_t port = 0, std::uint32_t address = INADDR_LOOPBACK)
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(port);
        bound.sin_addr.s_addr = htonl(address);
        socklen_t size = sizeof bound;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(bound.sin_port);
    }
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Two UDP ports in a row on 127.0.0.1 that were free a moment ago: a server's relay and its
// watcher (the one after it). Gives the first, or 0.
inline std::uint16_t freePortPair() {
    for (int tries = 0; tries < 50; ++tries) {
        const HeldPort first;
        if (!first.held() || first.port() == 65535) continue;
        const HeldPort second(static_cast<std::uint16_t>(first.port() + 1));
        if (second.held()) return first.port();
    }
    return 0;
}

// The server's settings in `home` (config/rovan-server/defaults.json) with its relay on `relay` and
// its watcher on the port after it; `more` is any further members of the object
// (`"server.startInMenuBar": true`). Gives false when the file could not be written.
inline bool writeRelayPort(const std::filesystem::path& home, std::uint16_t relay,
                           const std::string& more = {}) {
    const auto folder = home / "config" / "rovan-server";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "defaults.json");
    out << "{\"server.relayPort\": " << relay << (more.empty() ? "" : ", " + more) << "}\n";
    out.close();
    return static_cast<bool>(out);
}

// The same on two ports of its own, free a moment ago, so that the server needs neither default
// port free. Gives the relay's port, or 0 when no pair was free or the file could not be written.
inline std::uint16_t writeOwnPorts(const std::filesystem::path& home, const std::string& more = {}) {
    const std::uint16_t relay = freePortPair();
    return relay != 0 && writeRelayPort(home, relay, more) ? relay : 0;
}

} // namespace rovantest
