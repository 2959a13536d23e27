// The command line of rovan-peer: what the node does, where it listens and whom it greets. Every
// address is a loopback one, or one of a network namespace that a test made: the program is a test
// rig.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rovanpeer {

struct PeerOptions {
    // What the node does once linked: publish one message of every topic, or only print; or, as a
    // script, a field of riders riding the calendar's races; or watch as an observer node that
    // takes every channel.
    // Or, reading an archive folder, print the records it holds.
    enum class Role : std::uint8_t { publish, observe, script, archive, watch };

    Role role = Role::observe;
    std::uint16_t port = 0; // 0: the system chooses
    std::vector<voveravu::Endpoint> seeds{};
    // The hide list's signing key: read, or generated and written when absent (publish only).
    std::optional<std::filesystem::path> keyFile{};
    std::string name = "Loopback rider";
    // The script's field and pace.
    std::int64_t riders = 20;
    double lapSeconds = 20;
    // Observing, the node waits in the pen of the race or heat that starts soonest at least this
    // many seconds on, as a person waiting for fill bots.
    std::optional<double> penAhead{};
    // In a network namespace that a test made: every address of the namespace, seeds anywhere.
    bool netns = false;
    // The archive folder to read (archive only).
    std::filesystem::path archiveFolder{};
};

// The parse's outcome: the options, the help text asked for, or the error naming the argument.
struct HelpAsked {};
struct OptionError {
    std::string message;
};
using ParsedOptions = std::variant<PeerOptions, HelpAsked, OptionError>;

ParsedOptions parseOptions(const std::vector<std::string>& arguments);
extern const char* const helpText;

} // namespace rovanpeer
