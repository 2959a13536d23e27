/*
 * Reads launch arguments by name and reports what it can't use. The typed readers integer and
 * number both fetch their text through value and then parse it; a failure ends as one line to the
 * sink and an empty result, which leaves the fallback to the caller. unknownArguments works apart
 * from the class, comparing a whole argument list with the table of known names.
 */
#include "Monitor/LaunchArguments.hpp"

#include "Monitor/SettingRules.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

// takesValue tells unknownArguments to step over the next argument. A new argument has to be added
// here too, or it is reported as ignored even when it is read.
constexpr KnownArgument knownArgumentTable[] = {
    {"-bots", true},           {"-deploy-bots", false},   {"-status", true},
    {"-pane", true},           {"-seed", true},           {"-snapshot", true},
    {"-snapshot-delay", true}, {"-snapshot-every", true}, {"-bot-race-metres", true},
    {"-ledger-trust", true},   {"-ledger-settle", true},  {"-ledger-clock-ahead", true},
};

} // namespace

std::span<const KnownArgument> knownArguments() {
    return knownArgumentTable;
}

std::vector<std::string> unknownArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> names;
    for (const auto& argument : knownArgumentTable)
        names.push_back(argument.name);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto found = std::find_if(std::begin(knownArgumentTable), std::end(knownArgumentTable),
                                        [&](const KnownArgument& a) { return a.name == arguments[i]; });
        if (found != std::end(knownArgumentTable)) {
            // Steps over the value, whatever it looks like: in "-bots 24" the 24 is not reported.
            // When the name comes last, i ends up past the list and the loop stops.
            if (found->takesValue) ++i;
            continue;
        }
        std::string line =
            "launch argument " + rovancore::escapedForLog(arguments[i]) + ": not one the server knows";
        if (const auto meant = nearestName(arguments[i], names)) line += " (" + std::string(*meant) + " is)";
        lines.push_back(line + "; it is ignored");
    }
    return lines;
}

// Only a reference to the arguments is kept, so the vector must outlive this object; a temporary
// won't do.
LaunchArguments::LaunchArguments(const std::vector<std::string>& arguments, Warn warn)
    : arguments_(arguments), warn_(std::move(warn)) {}

bool LaunchArguments::has(std::string_view name) const {
    return std::find(arguments_.begin(), arguments_.end(), name) != arguments_.end();
}

std::optional<std::string> LaunchArguments::value(std::string_view name, std::string_view instead) const {
    const auto found = std::find(arguments_.begin(), arguments_.end(), name);
    if (found == arguments_.end()) return std::nullopt;
    if (std::next(found) == arguments_.end()) {
        if (warn_) warn_("launch argument " + std::string(name) + ": no value; " + std::string(instead));
        return std::nullopt;
    }
    return *std::next(found);
}

std::optional<std::int64_t> LaunchArguments::integer(std::string_view name, std::string_view instead) const {
    const auto text = value(name, instead);
    // value has already warned if a warning was due, so nothing is added here.
    if (!text) return std::nullopt;
    const auto whole = voveravu::parseInt64(*text);
    if (!whole) warn(name, *text, "not a whole number within the 64-bit range", instead);
    return whole;
}

std::optional<double> LaunchArguments::number(std::string_view name, std::string_view instead) const {
    const auto text = value(name, instead);
    if (!text) return std::nullopt;
    const auto read = voveravu::parseNumber(*text);
    // The order matters: *read may be touched only once read is known to hold a number.
    if (!read || !std::isfinite(*read)) {
        warn(name, *text, "not a finite number", instead);
        return std::nullopt;
    }
    return read;
}

void LaunchArguments::warn(std::string_view name, std::string_view value, std::string_view problem,
                           std::string_view instead) const {
    // Calling an empty std::function throws std::bad_function_call, so an absent sink is tested
    // for first.
    if (!warn_) return;
    warn_("launch argument " + std::string(name) + " '" + rovancore::escapedForLog(value) +
          "': " + std::string(problem) + "; " + std::string(instead));
}

} // namespace monitor
