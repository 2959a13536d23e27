// The command line of rovan-serverd: the program's own "--" options, and the launch arguments it
// hands unchanged to the monitor model ("-bots", "-status", "-pane", "-seed" and the others the
// model and the ledger read by name).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovanserver {

struct ServerOptions {
    // Every packet stays on this host: the nodes bind 127.0.0.1, with no hash table, no
    // local-network service, no seed hosts, no router port mapping and no gallery fetch; the
    // status feed reads only files. For test rigs and soaks.
    bool loopback = false;
    // As loopback, for a host in a network namespace that a test made: the nodes bind every
    // address of the namespace and -seed may be any address there.
    bool netns = false;
    // A line for each rider who comes or goes, rather than their sum once a minute.
    bool verbose = false;
    std::vector<std::string> arguments; // for the model, in their order
};

struct HelpAsked {};
struct VersionAsked {};
struct OptionError {
    std::string message;
};
using ParsedOptions = std::variant<ServerOptions, HelpAsked, VersionAsked, OptionError>;

ParsedOptions parseOptions(const std::vector<std::string>& arguments);
// The text of --help of `program` ("rovan-serverd" or "rovan-server"), its settings keys from
// MonitorModel::settingKeys.
std::string helpText(std::string_view program);
// "rovan-serverd <version>" with the version the build was made from.

} // namespace rovanserver
