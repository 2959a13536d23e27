// The city lump check: the lump's shape, its lists against the city limits, and every text in it
// for links and words the filter hides. A lump may hold millions of texts, so only the first few
// of each finding are reported.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanJSON/JSON.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace rovancore {

namespace {

using voveravu::integerText;

// The depth cap also bounds the recursion of TextScan::visit, which goes one call deeper for each
// level of nesting.
constexpr JSONParseLimits cityParseLimits{.depth = 8, .values = 8'000'000, .stringBytes = 65'536};
constexpr std::int64_t reportedTexts = 5; // of each finding the scan makes
// Texts shorter than this are also judged as one piece by the word filter.
constexpr std::size_t wholeTextBelow = 49;

// Lists that must be present. "stations" is absent because a lump may leave it out.
constexpr std::array<std::string_view, 10> requiredLists{"route",     "thames",    "thamesCentre", "lakes",
                                                         "buildings", "greens",    "trees",        "bridges",
                                                         "rails",     "footprints"};
// Lists that share the cityFeatures limit, optional "stations" included; buildings and trees have
// limits of their own.
constexpr std::array<std::string_view, 6> featureLists{"lakes", "greens",     "bridges",
                                                       "rails", "footprints", "stations"};

// The scan of every text of a lump, in a fixed order: list elements in order, object members in
// ascending byte order of their keys.
struct TextScan {
    // The caller's own list, so findings on texts are added behind those already there.
    std::vector<MapIssue>& issues;
    // Both counters run over the whole lump, not per list, and go on counting after reporting has
    // stopped.
    std::int64_t links = 0;
    std::int64_t offensive = 0;

    void visit(const JSONValue& value, const std::string& path) {
        switch (value.kind()) {
        case JSONValue::Kind::string:
            judge(value.asString(), path);
            break;
        case JSONValue::Kind::array: {
            const auto elements = value.elements();
            for (std::size_t i = 0; i < elements.size(); ++i)
                visit(elements[i], JSONValue::elementPath(path, i));
            break;
        }
        case JSONValue::Kind::object: {
            // Sorting pointers leaves the members where they are. The fixed order decides which
            // texts are among the first five, so without it the same content with its members in
            // another order could give different findings.
            std::vector<const JSONValue::Member*> members;
            members.reserve(value.size());
            for (const JSONValue::Member& member : value.members())
                members.push_back(&member);
            std::sort(members.begin(), members.end(),
                      [](const auto* a, const auto* b) { return a->key() < b->key(); });
            for (const JSONValue::Member* member : members)
                visit(member->value(), path + "." + std::string(member->key()));
            break;
        }
        default:
            break;
        }
    }

    // Gives a text one finding at most: a link wins, and the word filter is asked only when there
    // is none. That holds past the fifth link as well, since the count is tested inside the
    // branch. A text of 48 graphemes is also judged as one piece, one of 49 is not.
    void judge(std::string_view text, const std::string& path) {
        if (MapText::hasLink(text)) {
            // The count is compared before it grows, so values 0 to 4 report and the sixth link is
            // only counted.
            if (links++ < reportedTexts)
                issues.push_back(MapIssue::error(path, "\u201C" + std::string(text) +
                                                           "\u201D has a link, address or handle"));
        } else if (MapText::isOffensive(text, graphemeCount(text) < wholeTextBelow)) {
            if (offensive++ < reportedTexts)
                issues.push_back(
                    MapIssue::warning(path, "\u201C" + std::string(text) +
                                                "\u201D is on the word filter, so the app shows it "
                                                "without its name"));
        }
    }
};

} // namespace

// Only a lump that doesn't parse or isn't an object ends the check early, with a single finding.
// After that, a missing or overlong list doesn't keep the rest from being judged, so one call
// returns everything found, shape first and texts last.
std::vector<MapIssue> MapValidation::cityIssues(voveravu::ByteView data, std::string_view path,
                                                const MapLimits& limits) {
    const std::string base(path);
    JSONValue city;
    try {
        city = JSONValue::parse(data, cityParseLimits);
    } catch (const JSONParseError& error) {
        return {MapIssue::error(base, std::string("isn't valid JSON (") + error.what() + ")")};
    }
    if (!city.isObject()) return {MapIssue::error(base, "expected an object { \u2026 }")};

    std::vector<MapIssue> issues;
    auto member = [&](std::string_view key) { return city.find(key); };
    // False for a member that is missing or isn't a list, so a wrong shape isn't reported a second
    // time as a length. A list exactly at the limit passes.
    auto listLonger = [&](std::string_view key, std::int64_t most) {
        const JSONValue* list = member(key);
        return list && list->isArray() && static_cast<std::int64_t>(list->size()) > most;
    };
    auto error = [&](std::string_view key, std::string message) {
        issues.push_back(MapIssue::error(base + "." + std::string(key), std::move(message)));
    };

    for (const std::string_view key : requiredLists) {
        const JSONValue* list = member(key);
        if (!list || !list->isArray()) error(key, "is missing or isn't a list");
    }
    if (const JSONValue* lap = member("lap"); !lap || !lap->isNumber())
        error("lap", "is missing or isn't a number");
    if (listLonger("buildings", limits.cityBuildings))
        error("buildings", "more than " + integerText(limits.cityBuildings) + " buildings");
    // Absence is accepted here, unlike for the required lists; only a "stations" of another type
    // is an error.
    if (const JSONValue* stations = member("stations"); stations && !stations->isArray())
        error("stations", "isn't a list");
    for (const std::string_view key : featureLists)
        if (listLonger(key, limits.cityFeatures)) error(key, "more than " + integerText(limits.cityFeatures));
    if (listLonger("trees", limits.cityTrees))
        error("trees", "more than " + integerText(limits.cityTrees) + " trees");

    // Starts at the root, so texts under keys that no check above names are judged too. Member
    // names themselves are not; they only build the path, as in ".buildings[3].name" after the
    // base.
    TextScan{issues}.visit(city, base);
    return issues;
}

} // namespace rovancore
