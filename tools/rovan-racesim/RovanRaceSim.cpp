// rovan-racesim: one whole race of fill bots and simulated people, run headless in simulated time
// on the caller's thread, and its summary printed. See --help. The bots' nodes live on an
// in-memory network and are never started: the program opens no socket.
#include "RovanCore/Bots/RaceSim.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tools/rovan-racesim/RaceSimOptions.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "rovan-racesim: %s\nTry 'rovan-racesim --help'.\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const auto parsed = rovanracesim::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                   std::getenv("ROVAN_SIM_DETAIL"));
    if (std::holds_alternative<rovanracesim::HelpAsked>(parsed)) {
        std::fputs(rovanracesim::helpText, stdout);
        return 0;
    }
    if (const auto* error = std::get_if<rovanracesim::OptionError>(&parsed))
        return usageError(error->message);
    const auto& options = std::get<rovanracesim::RaceSimOptions>(parsed);

    BuiltInPacks::loadOrExit();
    if (MapLibrary::multiplayerIDs().empty()) {
        std::fprintf(stderr, "rovan-racesim: the map library holds no map to race on\n");
        return 1;
    }
    const std::string map = options.map.value_or(MapLibrary::multiplayerIDs().front());
    if (const auto why = rovanracesim::mapError(map)) return usageError(*why);

    std::function<void(const std::string&)> trace;
    if (options.trace) trace = print;
    const auto report = RaceSim::run(map, options.mode, options.km, options.category, options.seed,
                                     options.bots, options.people, options.dt, trace);
    print(report.summary());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
