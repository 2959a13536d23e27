// The built-in banter: ready-made lines a computer rider of each personality says at each moment
// of a ride, for the rider application. The lines may hold placeholders in braces ("{user}",
// "{grade}", "{gap}"...) that the caller fills; choosing a line and how often to speak are the
// caller's too. The tables are constant and compiled in from the data files in Content/Banter/;
// any thread may read them.
#pragma once

#include "RovanCore/Maps/Personality.hpp"
#include "RovanCore/Rider/BanterEvent.hpp"

#include <span>
#include <string_view>

namespace rovancore {

struct BanterLines {
    // The lines for that personality and moment, in table order; empty when there are none.
    static std::span<const std::string_view> lines(Personality personality, BanterEvent event);
};

} // namespace rovancore
