// What the server takes from each key of "defaults.json": its kind, its range and what stands in
// when the stored value is missing or breaks the rule. The model reads its settings through these
// rules, and the programs tell the person at start of every stored value that breaks one (a wrong
// kind, a value out of range, a key the server does not read), so that nothing is taken silently.
// A network name that is not one of the game's networks is refused outright: a test server must
// never join the main network through a typo.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {
class Defaults;
}

namespace monitor {

struct SettingRule {
    enum class Kind : std::uint8_t { boolean, integer, number, network, record };
    std::string_view key;
    Kind kind = Kind::boolean;
    // The range of an integer or a number, both ends included.
    double lowest = 0;
    double highest = 0;
    // What the model takes when the stored value is missing or breaks the rule: 1 or 0 for true or
    // false, the number, or (for a network or a record) the text.
    double standard = 0;
    std::string_view standardText;
};

// Every key the server reads, with its rule.
std::span<const SettingRule> settingRules();
// The rule of a key; none for a key the server does not read.
const SettingRule* settingRule(std::string_view key);

// A stored value that keeps to its key's rule; none when missing or when it breaks the rule.
std::optional<bool> settingBoolean(const rovancore::Defaults& settings, std::string_view key);
std::optional<std::int64_t> settingInteger(const rovancore::Defaults& settings, std::string_view key);
std::optional<double> settingNumber(const rovancore::Defaults& settings, std::string_view key);

// One line for each stored value the server will not use as it stands, in the keys' sorted order:
// "setting "server.relayPort" in FILE is "47001", not a whole number from 1 to 65535; 46881 is used
// instead". A key the server does not read is kept in the file, and its line says so (naming the
// key meant when one differs by a letter or two). The network is left to networkRefusal.
std::vector<std::string> settingsProblems(const rovancore::Defaults& settings);

// Why the server must not start on the stored network: a "monitor.network" that is not one of the
// game's networks, with the known names. None when it is one of them, or when none is stored.
std::optional<std::string> networkRefusal(const rovancore::Defaults& settings);

// The known name nearest `word`, when it is at most two edits away (a letter left out, added,
// changed or two swapped) and is not `word` itself.
std::optional<std::string_view> nearestName(std::string_view word, std::span<const std::string_view> names);

} // namespace monitor
