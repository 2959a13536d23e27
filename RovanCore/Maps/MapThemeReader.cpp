// Reading theme.json whole: the bounds on its bytes and its JSON, the members in their fixed order,
// the rules that tie the members together, and the turning of the first error into an issue.
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapWad.hpp"

namespace rovancore {

namespace {

// Bounded before anything is built from it: a theme is a small hand-written file.
constexpr JSONParseLimits themeLimits{.depth = 8, .values = 6'000, .stringBytes = 256};

// The rules that no single member can check: what belongs to the whole map's ground stays out of
// zones, and the ground's blocks, layers and kinds don't stand together.
void checkWholeMap(const MapTheme& theme) {
    // Asks the predicate of each zone's ground until one says yes. A theme without zones gives
    // false, so the three zone rules then pass by themselves.
    auto anyZone = [&](auto&& gives) {
        return std::any_of(theme.zones.begin(), theme.zones.end(),
                           [&](const MapTheme::Zone& zone) { return gives(zone.look.ground); });
    };
    // A zone's look can hold these ground members, so the refusal comes here, once everything is
    // read. The first broken rule throws and the later ones go unjudged.
    if (anyZone([](const MapTheme::Surface& g) { return g.blocks.has_value(); }))
        throw MapDecodeError("zones",
                             "ground.blocks is the whole map's: give it at the top level, not in a zone");
    if (anyZone([](const MapTheme::Surface& g) { return g.layers.has_value(); }))
        throw MapDecodeError("zones",
                             "ground.layers is the whole map's: give it at the top level, not in a zone");
    const MapTheme::Surface& ground = theme.ground;
    if (ground.layers && ground.blocks)
        throw MapDecodeError("ground.layers", "is the smooth ground's: a ground of blocks has its own kinds "
                                              "(blocks.stone, sand, snow)");
    if (anyZone([](const MapTheme::Surface& g) { return g.kinds.has_value(); }))
        throw MapDecodeError("zones",
                             "ground.kinds is the whole map's: give it at the top level, not in a zone");
    // Kinds with `none` set may stand beside a texture, layers or blocks. Without it, any one of
    // those three is a clash.
    if (ground.kinds && !ground.kinds->none && (ground.texture || ground.layers || ground.blocks))
        throw MapDecodeError("ground.kinds", "is the smooth ground's own photographs: a ground with a "
                                             "texture, layers or blocks of its own doesn't draw them");
}

// The members of theme.json in their fixed order, then the whole-map rules and the unread keys.
MapTheme readMembers(const JSONValue& document, const TextureNames& textures,
                     const std::optional<MapTheme::RouteIDs>& routes, std::string_view path,
                     std::vector<MapIssue>& issues) {
    // The order decides which error an author sees: the first member that throws ends the read.
    // Warnings gathered until then survive, because `issues` belongs to the caller.
    MapTheme theme;
    JSONFields fields(document, "");
    theme.timesOfDay = MapTheme::allowed<TimeOfDay>(fields, "time", timeOfDayFromRaw, MapTheme::timeWords);
    theme.weathers = MapTheme::allowed<Weather>(fields, "weather", weatherFromRaw, MapTheme::weatherWords);
    theme.pixelArt = fields.boolean("pixelArt", false);
    theme.youWear = fields.optString("youWear");
    // Only the form of the name is judged here, not whether such a skin exists.
    if (theme.youWear && !MapWad::isName(*theme.youWear))
        throw MapDecodeError(fields.at("youWear"),
                             themereading::quoted(*theme.youWear) + " isn't a skin's name");
    MapTheme::readLook(fields, theme, textures, issues);
    MapTheme::readPlants(fields, theme, issues);
    MapTheme::readZones(fields, theme, textures, routes, issues);
    // The empty body reads nothing, so each key inside one of these members becomes a warning,
    // while the member itself counts as asked for and isn't reported again below.
    for (const std::string_view ignored : {"textures", "times", "rain", "worlds", "post", "biomes"})
        object(fields, ignored, issues, [](JSONFields&) {});
    // Kept apart so that the findings on `build` follow the warnings on shading's own unread keys,
    // which object() appends as it finishes.
    std::vector<MapIssue> shadingIssues;
    object(fields, "shading", issues,
           [&](JSONFields& f) { theme.shading.build = MapTheme::readBuildPhotos(f, shadingIssues); });
    issues.insert(issues.end(), shadingIssues.begin(), shadingIssues.end());
    checkWholeMap(theme);
    // Must follow every read above: a member asked for later than this would be reported as
    // ignored.
    for (const std::string& key : fields.unknownKeys())
        issues.push_back(MapIssue::warning(std::string(path) + " " + key,
                                           "isn't a field this version of Rovan knows; it's ignored"));
    return theme;
}

// Removes the space left over when one side of a joined "path member" is empty: "theme.json "
// becomes "theme.json". Text of white space alone gives an empty string.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// Failures come back as issues: the size, the JSON and the members are judged in turn, and the
// first to fail adds one error and ends the read.
MapTheme::Reading MapTheme::read(std::span<const std::uint8_t> data, const TextureNames& textures,
                                 const std::optional<RouteIDs>& routes, std::string_view path) {
    Reading reading;
    // Moves `reading` out, so every use must return at once. Warnings already gathered go with it,
    // ahead of the error.
    auto fail = [&](std::string at, std::string message) {
        reading.issues.push_back(MapIssue::error(std::move(at), std::move(message)));
        return std::move(reading);
    };
    // Comes before parsing, so an oversized file costs no parsing work.
    if (data.size() > maxBytes)
        return fail(std::string(path),
                    "is " + MapPackage::groupedNumber(static_cast<std::int64_t>(data.size())) +
                        " bytes; at most " + MapPackage::groupedNumber(static_cast<std::int64_t>(maxBytes)));
    JSONValue document;
    try {
        document = JSONValue::parse(data, themeLimits);
    } catch (const JSONParseError& error) {
        return fail(std::string(path), std::string("isn't valid JSON (") + error.what() + ")");
    }
    try {
        // Assigned only when readMembers returns, so a failed read leaves no half-filled theme
        // behind.
        reading.theme = readMembers(document, textures, routes, path, reading.issues);
    } catch (const MapDecodeError& error) {
        return fail(trimmed(std::string(path) + " " + error.path), error.message);
    } catch (const std::exception& error) {
        // These exceptions carry no member path, so the issue stands at the file itself.
        return fail(std::string(path), error.what());
    }
    return reading;
}

} // namespace rovancore
