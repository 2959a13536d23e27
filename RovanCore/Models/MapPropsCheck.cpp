// The package check of props.json: the file read strictly, then every name it uses held against
// what the package holds.
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/PropReading.hpp"

namespace rovancore {

MapProps::Checked MapProps::check(std::span<const std::uint8_t> data, const Names& models,
                                  const Names& scenes, const Names& routes, const Names& billboards,
                                  const Limits& limits) {
    constexpr std::string_view file = "props.json";
    Checked out;
    out.props = bookkit::checked(file, out.issues, [&] { return read(data, limits); });
    if (!out.props) return out;

    // One finding per missing name and file: a name placed a thousand times is one fault to mend.
    // The keys of scenes and pictures carry a word the model keys can't hold, so a scene and a
    // model of one name are two findings.
    std::set<std::string, std::less<>> reported;
    const auto once = [&](std::string key) { return reported.insert(std::move(key)).second; };
    for (std::size_t i = 0; i < out.props->props.size(); ++i) {
        const Placement& placement = out.props->props[i];
        const std::string prefix = bookkit::issuePath(file, JSONValue::elementPath("props", i));
        if (const auto* model = std::get_if<Thing::Model>(&placement.thing.value)) {
            if (std::optional<std::string> missing = propreading::missingModel(model->ref, models);
                missing && once(model->ref))
                out.issues.push_back(MapIssue::error(prefix + ".model", std::move(*missing)));
        } else if (const auto* scene = std::get_if<Thing::Scene>(&placement.thing.value)) {
            if (!scenes.contains(scene->name) && once("scene " + scene->name))
                out.issues.push_back(
                    MapIssue::error(prefix + ".scene", bookkit::quoted(scene->name) + " isn't in scenes/"));
        } else if (const auto* board = std::get_if<Billboard>(&placement.thing.value)) {
            if (board->image) {
                if (!billboards.contains(*board->image) && once("billboard " + *board->image))
                    out.issues.push_back(
                        MapIssue::error(prefix + ".billboard.image",
                                        bookkit::quoted(*board->image) + " isn't in billboards/"));
            } else if (billboards.empty() && once("billboards")) {
                out.issues.push_back(
                    MapIssue::warning(prefix + ".billboard",
                                      "the map has no pictures in billboards/, so its billboards are blank"));
            }
        }
        // Every placement on a missing route is its own fault: each must be moved or mended.
        if (const auto* along = std::get_if<Along>(&placement.place); along && !routes.contains(along->route))
            out.issues.push_back(MapIssue::error(
                prefix + ".along.route", bookkit::quoted(along->route) + " isn't one of the map's routes"));
    }
    return out;
}

} // namespace rovancore
