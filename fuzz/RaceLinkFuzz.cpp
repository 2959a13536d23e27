// Feeds the input as a typed private code and as a race link: reading may refuse but never crash,
// and the parts of a link that parses come back unchanged through both link forms we write.
// Codes name built-in maps, so the built-in packs are loaded first (found as the programs find them).
#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/PrivateCode.hpp"
#include "RovanCore/Multiplayer/RaceInvite.hpp"

#include <cstdlib>
#include <string_view>

using namespace rovancore;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuiltInPacks::loadOrExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto reading = PrivateCode::read(text);
    if ((reading.kind == PrivateCode::Reading::Kind::race) != reading.event.has_value()) std::abort();
    PrivateCode::isComplete(text);

    const auto url = URL::parse(text);
    if (!url) return 0;
    const auto parts = RaceLink::parse(*url);
    if (!parts) return 0;
    if (parts->code.empty() || (parts->mapID && !CustomMapNet::isMapID(*parts->mapID))) std::abort();
    if (RaceLink::parse(RaceLink::web(*parts)) != parts || RaceLink::parse(RaceLink::app(*parts)) != parts)
        std::abort();
    const auto linked = PrivateCode::read(*parts);
    if (linked.kind == PrivateCode::Reading::Kind::needsMap && !linked.invite->isCustom()) std::abort();
    return 0;
}
