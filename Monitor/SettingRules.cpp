/*
 * Checks the stored settings against one table of rules and words the complaints about those that
 * break them. The number readers give a value only when its key has a rule and the value lies in
 * that rule's range. `settingsProblems` walks the keys in the file and reports unknown ones and
 * broken values, while `networkRefusal` handles the network alone, since a wrong network stops the
 * start instead of being replaced. Both word the stored value with `storedText` and suggest a
 * likely spelling with `nearestName`.
 */
#include "Monitor/SettingRules.hpp"

#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanWire/VoverAvuwork.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace monitor {

namespace {

using RuleKind = SettingRule::Kind;
using rovanwire::VoverAvuwork;

constexpr std::array<std::string_view, 2> knownNetworks{VoverAvuwork::main, VoverAvuwork::test};

// Each row gives key, kind, lowest, highest, standard and standard text. Booleans keep their
// standard as 1 or 0 and leave the range at zero, which `keepsToRule` does not look at for them;
// only integers and numbers have a real range. The array's size is part of its type, so a new row
// needs the count raised too.
constexpr std::array<SettingRule, 11> settingTable{{
    {MonitorModel::networkKey, RuleKind::network, 0, 0, 0, VoverAvuwork::main},
    {MonitorModel::relayKey, RuleKind::boolean, 0, 0, 1, {}},
    {MonitorModel::relayPortKey, RuleKind::integer, 1, 65535, MonitorModel::defaultRelayPort, {}},
    {MonitorModel::relayMbpsKey,
     RuleKind::number,
     MonitorModel::minRelayMbps,
     MonitorModel::maxRelayMbps,
     MonitorModel::defaultRelayMbps,
     {}},
    {MonitorModel::ledgerKey, RuleKind::boolean, 0, 0, 1, {}},
    {MonitorModel::openPortKey, RuleKind::boolean, 0, 0, 1, {}},
    {MonitorModel::watchLimitKey,
     RuleKind::integer,
     1,
     MonitorModel::maxWatchLimit,
     MonitorModel::defaultWatchLimit,
     {}},
    {MonitorModel::peerDataKey,
     RuleKind::integer,
     1,
     MonitorModel::maxPeerDataMB,
     PeerDataBudget::defaultMegabytes,
     {}},
    {MonitorModel::startInMenuBarKey, RuleKind::boolean, 0, 0, 0, {}},
    // Written by the nodes themselves; one that does not read counts as an empty cache.
    {rovancore::NetCacheStore::watcherKey, RuleKind::record, 0, 0, 0, "an empty cache"},
    {rovancore::NetCacheStore::relayKey, RuleKind::record, 0, 0, 0, "an empty cache"},
}};

// Both comparisons are false for a NaN, so it counts as outside the range.
bool withinRule(double value, const SettingRule& rule) {
    return value >= rule.lowest && value <= rule.highest;
}

// A number of the rule as the file would hold it.
std::string numberText(const SettingRule& rule, double value) {
    return rule.kind == RuleKind::integer ? std::to_string(static_cast<std::int64_t>(value))
                                          : rovancore::JSONValue::canonicalNumber(value);
}

std::string ruleRange(const SettingRule& rule) {
    return numberText(rule, rule.lowest) + " to " + numberText(rule, rule.highest);
}

// What the model takes instead of a value that breaks the rule.
std::string standardText(const SettingRule& rule) {
    switch (rule.kind) {
    case RuleKind::boolean:
        return rule.standard != 0 ? "true" : "false";
    case RuleKind::integer:
    case RuleKind::number:
        return numberText(rule, rule.standard);
    case RuleKind::network:
    case RuleKind::record:
        break;
    }
    return std::string(rule.standardText);
}

// What a value of the rule is, as the line says it was expected.
std::string ruleExpects(const SettingRule& rule) {
    switch (rule.kind) {
    case RuleKind::boolean:
        return "true or false";
    case RuleKind::integer:
        return "a whole number from " + ruleRange(rule);
    case RuleKind::number:
        return "a number from " + ruleRange(rule);
    case RuleKind::network:
        return "one of the networks";
    case RuleKind::record:
        return "an object";
    }
    return {};
}

// The stored value as it stands in the file, kept to one line and to a readable length.
std::string storedText(const rovancore::JSONValue& value) {
    std::string text;
    // A value that cannot be written as canonical text must not stop the report, so its kind is
    // named instead.
    try {
        text = value.canonicalString();
    } catch (const std::exception&) {
        text = std::string(value.kindName());
    }
    constexpr std::size_t longest = 80;
    if (text.size() > longest) {
        // Cut where a character begins, never inside one.
        std::size_t cut = longest;
        // UTF-8 bytes after a character's first have the form 10xxxxxx. While the first byte to be
        // dropped is one of these, the cut would split a character: with a three-byte character at
        // 79 to 81, `cut` goes from 80 to 79 and the whole character is left out.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "…";
    }
    // Escaped last, so that the cut cannot fall inside an escape; the result may therefore be
    // longer than the limit.
    return rovancore::escapedForLog(text);
}

bool keepsToRule(const rovancore::Defaults& settings, const SettingRule& rule) {
    switch (rule.kind) {
    case RuleKind::boolean:
        return settings.boolean(rule.key).has_value();
    case RuleKind::integer: {
        const auto value = settings.integer(rule.key);
        return value && withinRule(static_cast<double>(*value), rule);
    }
    case RuleKind::number: {
        const auto value = settings.number(rule.key);
        return value && withinRule(*value, rule);
    }
    case RuleKind::network: {
        const auto value = settings.string(rule.key);
        return value && std::find(knownNetworks.begin(), knownNetworks.end(), *value) != knownNetworks.end();
    }
    case RuleKind::record: {
        const auto value = settings.value(rule.key);
        return value && value->isObject();
    }
    }
    return false;
}

std::string settingLineStart(const rovancore::Defaults& settings, std::string_view key) {
    return "setting \"" + rovancore::escapedForLog(key) + "\" in " + settings.file().string();
}

std::array<std::string_view, settingTable.size()> ruleKeys() {
    std::array<std::string_view, settingTable.size()> out{};
    std::transform(settingTable.begin(), settingTable.end(), out.begin(),
                   [](const SettingRule& rule) { return rule.key; });
    return out;
}

} // namespace

std::span<const SettingRule> settingRules() {
    return settingTable;
}

const SettingRule* settingRule(std::string_view key) {
    const auto found = std::find_if(settingTable.begin(), settingTable.end(),
                                    [&](const SettingRule& rule) { return rule.key == key; });
    return found == settingTable.end() ? nullptr : &*found;
}

// A boolean has no range, so the table is not consulted; unlike the number readers, this does not
// turn away a key without a rule.
std::optional<bool> settingBoolean(const rovancore::Defaults& settings, std::string_view key) {
    return settings.boolean(key);
}

std::optional<std::int64_t> settingInteger(const rovancore::Defaults& settings, std::string_view key) {
    const auto* rule = settingRule(key);
    const auto value = settings.integer(key);
    // A key without a rule gives none even when the file holds a number for it, so a new number
    // setting has to be in the table before it can be read here.
    if (!rule || !value || !withinRule(static_cast<double>(*value), *rule)) return std::nullopt;
    return value;
}

std::optional<double> settingNumber(const rovancore::Defaults& settings, std::string_view key) {
    const auto* rule = settingRule(key);
    const auto value = settings.number(key);
    if (!rule || !value || !withinRule(*value, *rule)) return std::nullopt;
    return value;
}

std::vector<std::string> settingsProblems(const rovancore::Defaults& settings) {
    static const auto known = ruleKeys();
    std::vector<std::string> lines;
    for (const std::string& key : settings.keys()) {
        const auto* rule = settingRule(key);
        if (!rule) {
            std::string line = settingLineStart(settings, key) + " is not one the server reads";
            if (const auto meant = nearestName(key, known)) line += " (\"" + std::string(*meant) + "\" is)";
            lines.push_back(line + "; it stays in the file and changes nothing");
            continue;
        }
        // A wrong network is not replaced by a standard, so the closing words of the line below
        // would be false for it; `networkRefusal` reports it.
        if (rule->kind == RuleKind::network || keepsToRule(settings, *rule)) continue;
        // `value(key)` is dereferenced without a test, which relies on `keys()` listing only
        // stored keys.
        lines.push_back(settingLineStart(settings, key) + " is " + storedText(*settings.value(key)) +
                        ", not " + ruleExpects(*rule) + "; " + standardText(*rule) + " is used instead");
    }
    return lines;
}

std::optional<std::string> networkRefusal(const rovancore::Defaults& settings) {
    const auto* rule = settingRule(MonitorModel::networkKey);
    const auto stored = settings.value(MonitorModel::networkKey);
    // The rule is dereferenced without a null test, so the network's key must stay in the table. A
    // missing network is no reason to refuse.
    if (!stored || keepsToRule(settings, *rule)) return std::nullopt;
    std::string line = settingLineStart(settings, MonitorModel::networkKey) + " is " + storedText(*stored) +
                       ", not one of the networks: \"" + std::string(VoverAvuwork::main) +
                       "\" (the game's) or \"" + std::string(VoverAvuwork::test) + "\" (for tests)";
    if (stored->isString())
        if (const auto meant = nearestName(stored->asString(), knownNetworks))
            line += "; did you mean \"" + std::string(*meant) + "\"?";
    return line;
}

std::optional<std::string_view> nearestName(std::string_view word, std::span<const std::string_view> names) {
    // Optimal string alignment distance: insertions, deletions, changes and swaps of neighbours.
    const auto distance = [](std::string_view a, std::string_view b) {
        // `d[i][j]` is the fewest edits that turn the first i bytes of `a` into the first j bytes
        // of `b`. The first row and column hold the cost of starting from or ending with nothing.
        // Bytes are compared, so case matters and a character of several bytes can count as
        // several edits.
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
                // Two neighbours swapped cost one edit instead of two: for "prot" and "port", at i
                // = j = 3 the pair "ro" meets "or", and the entry becomes d[1][1] + 1 = 1.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    constexpr std::size_t most = 2;
    // Longer words than any name could not be near one; the table stays small.
    if (word.size() > 64) return std::nullopt;
    std::optional<std::string_view> best;
    // Starts one above the limit, so a name three edits away is not taken. The strict comparison
    // below keeps the earlier of two equally near names.
    std::size_t bestDistance = most + 1;
    for (const std::string_view name : names) {
        const std::size_t d = distance(word, name);
        if (d > 0 && d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace monitor
