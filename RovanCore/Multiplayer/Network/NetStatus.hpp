// A node's health in words for riders and operators (a problem flag, a headline, advice and one
// line of facts, translated), and NetCacheStore, which keeps a node's cache of known nodes in the
// settings between runs. The texts are pure functions of the health and the current language; the
// store touches only the settings, which any thread may use.
#pragma once

#include "VoverAvu/Mesh/MeshTypes.hpp"

#include <string>
#include <string_view>

namespace rovancore {

class Defaults;

// Offline or blocked.
bool isProblem(const voveravu::NetHealth& health);
std::string headline(const voveravu::NetHealth& health);
std::string advice(const voveravu::NetHealth& health);
// One lower-case line, parts joined with " · ".
std::string facts(const voveravu::NetHealth& health);

struct NetCacheStore {
    NetCacheStore() = delete;

    // The monitor's keys: the watcher's and the relay node's.
    static constexpr std::string_view watcherKey = "monitor.netCache";
    static constexpr std::string_view relayKey = "server.relayCache";

    // The cache stored under the key (its JSON object); empty when missing or unreadable.
    static voveravu::NetCache load(std::string_view key, const Defaults& defaults);
    // Stores the cache's JSON under the key; a value the store refuses is dropped.
    static void save(const voveravu::NetCache& cache, std::string_view key, Defaults& defaults);
};

} // namespace rovancore
