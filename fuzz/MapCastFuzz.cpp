// Reads untrusted bytes as cast.json. Nothing may throw; a read gives riders with warnings only, or
// no rider and one error last; every issue names the file; each rider keeps the reader's promises
// (an identifier unique in the cast, one emoji that isn't rude, a skin of the package, numbers in
// range, lines of known events that pass the line rule) and becomes a bot.
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Rider/BotProfile.hpp"

#include <algorithm>
#include <cstdlib>

using rovancore::MapCastRider;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::set<std::string, std::less<>> skins{"navy", "red"};
    const MapCastRider::Read read =
        MapCastRider::read(voveravu::ByteView(data, size), skins, rovancore::MapWadLimits::standard);
    for (const rovancore::MapIssue& issue : read.issues)
        if (!issue.path.starts_with("cast.json") || issue.message.empty()) std::abort();
    const auto errors = std::count_if(read.issues.begin(), read.issues.end(),
                                      [](const rovancore::MapIssue& issue) { return issue.isError(); });
    if (errors > 1 || (errors == 1 && (!read.riders.empty() || !read.issues.back().isError()))) std::abort();
    if (read.riders.size() > static_cast<std::size_t>(rovancore::MapWadLimits::standard.castRiders))
        std::abort();
    std::set<std::string, std::less<>> ids;
    for (std::size_t i = 0; i < read.riders.size(); ++i) {
        const MapCastRider& rider = read.riders[i];
        if (!rovancore::MapText::isIdentifier(rider.id) || !ids.insert(rider.id).second) std::abort();
        if (!MapCastRider::isEmoji(rider.emoji) || MapCastRider::isRude(rider.emoji)) std::abort();
        if (MapCastRider::riderNameProblem(rider.name)) std::abort();
        if (rider.skin && !skins.contains(*rider.skin)) std::abort();
        if (!(rider.strength >= 0.8 && rider.strength <= 1.2) ||
            !(rider.aggression >= 0 && rider.aggression <= 1) ||
            !(rider.chattiness >= 0 && rider.chattiness <= 1))
            std::abort();
        for (const auto& [event, said] : rider.lines) {
            if (std::find(MapCastRider::events.begin(), MapCastRider::events.end(), event) ==
                MapCastRider::events.end())
                std::abort();
            if (said.size() > static_cast<std::size_t>(MapCastRider::linesPerEvent)) std::abort();
            for (const std::string& line : said)
                if (MapCastRider::lineProblem(line)) std::abort();
        }
        const rovancore::BotProfile bot = rider.bot(nullptr, static_cast<std::int64_t>(i));
        if (bot.id != rider.botID() || bot.lines != rider.lines) std::abort();
    }
    return 0;
}
