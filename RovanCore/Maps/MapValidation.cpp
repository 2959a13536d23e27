/*
 * Answers questions about a finished report by scanning its issues anew on each call, and holds
 * the word sets that a map's roads, surfaces, flavours and lumps are named from. Each set is a
 * function's static, built on the first call and then shared by reference.
 */
#include "RovanCore/Maps/MapValidation.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rovancore {

namespace {

// Returns copies in their original order, so the result doesn't depend on the report living on.
std::vector<MapIssue> ofSeverity(const std::vector<MapIssue>& issues, MapIssue::Severity severity) {
    std::vector<MapIssue> out;
    std::copy_if(issues.begin(), issues.end(), std::back_inserter(out),
                 [&](const MapIssue& issue) { return issue.severity == severity; });
    return out;
}

} // namespace

MapReport::MapReport(MapIssue failure) {
    issues.push_back(std::move(failure));
}

std::vector<MapIssue> MapReport::errors() const {
    return ofSeverity(issues, MapIssue::Severity::error);
}

std::vector<MapIssue> MapReport::warnings() const {
    return ofSeverity(issues, MapIssue::Severity::warning);
}

// A report without issues is ok.
bool MapReport::ok() const {
    return std::none_of(issues.begin(), issues.end(), [](const MapIssue& issue) { return issue.isError(); });
}

const MapValidation::Words& MapValidation::roadKinds() {
    static const Words words{"tarmac", "dirt", "tunnel", "bridge"};
    return words;
}

const MapValidation::Words& MapValidation::surfaces() {
    static const Words words{"tarmac", "gravel", "cobbles", "boardwalk", "concrete"};
    return words;
}

const MapValidation::Words& MapValidation::flavours() {
    // Built from flavourNames so the two can't differ, but the set iterates alphabetically, with
    // "alpine" first, not in that array's order.
    static const Words words(flavourNames.begin(), flavourNames.end());
    return words;
}

const MapValidation::Words& MapValidation::lumpKinds() {
    static const Words words{"city"};
    return words;
}

} // namespace rovancore
