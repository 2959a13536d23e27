// The names of the game's networks and the application tag this program writes into its cards.
// A network name is opaque: nodes meet only under the same name, because it enters the mesh's
// rendezvous keys and local advertisement and is carried in every card.
#pragma once

#include <array>
#include <string_view>

namespace rovanwire {

struct VoverAvuwork {
    VoverAvuwork() = delete;

    // The public game network; every node's default.
    static constexpr std::string_view main = "rovan-main-2";
    static constexpr std::string_view test = "rovan-test-2";
    // The `app` field of the cards this program makes.
    static constexpr std::string_view appVersion = "rovan/1.1";
    // Host names of seed nodes: none are built in.
    static constexpr std::array<std::string_view, 0> seedHosts{};
};

} // namespace rovanwire
