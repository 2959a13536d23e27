// The rider phases of the folder package check: skins, the cast, the models attached to skins and
// the jerseys.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace rovancore::wadcheck {

namespace {

// Joins the file and the member at fault: "knight" and "attach" give "skins/knight.json attach".
std::string skinPath(std::string_view id, std::string_view member) {
    std::string out = "skins/";
    out += id;
    out += ".json ";
    out += member;
    return out;
}

// A model with no entry counts as 0, so a version that is absent or couldn't be read adds nothing
// to a rider's total.
std::int64_t entry(const std::map<std::string, std::int64_t>& table, const std::string& key) {
    const auto found = table.find(key);
    return found == table.end() ? 0 : found->second;
}

// Binary search, so report.models has to be in ascending order. A model is found by its main
// version's name, even if that file failed to read.
bool hasModel(const MapReport& report, std::string_view model) {
    return std::binary_search(report.models.begin(), report.models.end(), model);
}

// A skin's attachments in ascending order of the part's text ("forearm-left" before "helmet"),
// the order its findings are given in.
std::vector<std::pair<MapSkin::Part, const std::string*>> attachmentsByName(const MapSkin& skin) {
    std::vector<std::pair<MapSkin::Part, const std::string*>> out;
    for (const auto& [part, model] : skin.attach)
        out.emplace_back(part, &model);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return toRaw(a.first) < toRaw(b.first); });
    return out;
}

// A total equal to the limit passes. The words in what open the message and tell the three totals
// of one skin apart.
void budget(WadCheck& check, const std::string& path, std::int64_t total, std::int64_t most,
            std::string_view what) {
    if (total <= most) return;
    check.error(path, std::string(what) + MapPackage::groupedNumber(total) + " triangles together; at most " +
                          MapPackage::groupedNumber(most) + " a rider");
}

// The pointer to member lets one loop serve both the jersey texture and the jersey tint.
void jerseyWidths(WadCheck& check, std::string_view member,
                  const std::optional<std::string> MapSkin::*texture) {
    for (const auto& [id, skin] : check.report.skins) {
        const std::optional<std::string>& name = skin.*texture;
        if (!name) continue;
        const auto width = check.report.textures.find(*name);
        // A texture with no recorded width was refused or isn't in the package, so there is no
        // size to compare and it is passed over here. The width is enough, since it stands for a
        // picture the texture phase accepted.
        if (width == check.report.textures.end() || width->second == 512) continue;
        check.warning(skinPath(id, member), *name + " is " + voveravu::integerText(width->second) +
                                                " px; jersey textures are 512 px");
    }
}

} // namespace

// Reads each skin into the report for cast, skinModels and jerseys to use. Going over the limit is
// one error, and the skins beyond it are still read.
void skins(WadCheck& check) {
    const auto count = static_cast<std::int64_t>(check.skinNames.size());
    if (count > check.wadLimits.skins)
        check.error("skins", "at most " + voveravu::integerText(check.wadLimits.skins) +
                                 " skins; this map has " + voveravu::integerText(count));
    for (const std::string& id : check.skinNames) {
        const voveravu::Bytes* bytes = check.file("skins/" + id + ".json");
        if (!bytes) continue; // every skin name comes from a path of the package
        // The texture names and the limits go in with the bytes, so the findings on a skin's own
        // fields come back together in read.issues.
        MapSkin::Read read = MapSkin::read(*bytes, id, check.textureNames, check.wadLimits);
        // A skin enters the report only if reading gave one, but its issues are appended either
        // way.
        if (read.skin) check.report.skins.insert_or_assign(id, std::move(*read.skin));
        check.append(std::move(read.issues));
    }
}

// The cast file is optional. The riders are read against the names of the skin files, so a rider
// can refer to a skin whose own contents were refused.
void cast(WadCheck& check) {
    const voveravu::Bytes* bytes = check.file("cast.json");
    if (!bytes) return;
    MapCastRider::Read read = MapCastRider::read(*bytes, check.skinNames, check.wadLimits);
    check.report.cast = std::move(read.riders);
    check.append(std::move(read.issues));
}

// Needs both the skins and the models to have been read. The first loop holds each skin's attached
// models to the triangle budgets, and the second looks for gaps in armour that is meant to hide
// the rider.
void skinModels(WadCheck& check) {
    const MapReport& report = check.report;
    for (const auto& [id, skin] : report.skins) {
        if (skin.attach.empty()) continue;
        // Declared inside the loop so that each skin starts again from zero.
        std::int64_t near = 0, far = 0, distant = 0;
        for (const auto& [part, model] : attachmentsByName(skin)) {
            // A missing model is an error of its own and stays out of the sums, while the skin's
            // other attachments are still counted.
            if (!hasModel(report, *model)) {
                check.error(skinPath(id, "attach." + std::string(toRaw(part))),
                            themereading::quoted(*model) + " isn't in models/");
                continue;
            }
            // Counted once for each part, so a model of 300 triangles worn on both forearms adds
            // 600.
            near += entry(report.triangles, *model);
            far += entry(report.farTriangles, *model);
            distant += entry(report.lighterTriangles, *model + ".distant");
        }
        const std::string path = skinPath(id, "attach");
        budget(check, path, near, MapSkin::maxAttachTriangles, "its models are ");
        budget(check, path, far, MapSkin::maxAttachFarTriangles, "their far versions are ");
        budget(check, path, distant, MapSkin::maxAttachDistantTriangles, "their distant versions are ");
    }

    for (const auto& [id, skin] : report.skins) {
        // Only a skin that claims to hide the whole rider has to cover each piece of him.
        if (skin.hides != MapSkin::Hides::rider) continue;
        std::set<MapSkin::Part> near, far, distant;
        for (const auto& [part, model] : skin.attach) {
            if (!hasModel(report, model)) continue;
            near.insert(part);
            // Attaching a model covers a part close to; further off, it counts only if the model's
            // far or distant version was read. A helmet without a far version therefore leaves a
            // gap in that tier.
            if (report.farTriangles.contains(model)) far.insert(part);
            if (report.lighterTriangles.contains(model + ".distant")) distant.insert(part);
        }
        // The array holds pointers to the three sets above, which live as long as this turn of the
        // loop.
        const std::array<std::pair<std::string_view, const std::set<MapSkin::Part>*>, 3> tiers{{
            {"close to", &near},
            {"from 15 m (the far versions)", &far},
            {"beyond 60 m (the distant versions)", &distant},
        }};
        for (const auto& [label, parts] : tiers) {
            // Turns the attached parts into the pieces of the rider they cover. What is left is
            // listed in the order of allPieces, one warning a tier, and a tier with nothing
            // showing gives none.
            const std::set<MapSkin::Piece> covered = MapSkin::covers(*parts);
            std::string showing;
            for (const MapSkin::Piece piece : MapSkin::allPieces) {
                if (covered.contains(piece)) continue;
                if (!showing.empty()) showing += ", ";
                showing += toRaw(piece);
            }
            if (showing.empty()) continue;
            check.warning(skinPath(id, "hides"), "Rovan's rider still shows " + std::string(label) +
                                                     " where the armour doesn't cover it: " + showing);
        }
    }
}

// Runs after the theme, the textures and the skins. The skin the theme gives the player must be
// one that was read successfully, so a name whose file was refused is also an error here.
void jerseys(WadCheck& check) {
    const MapReport& report = check.report;
    if (report.theme && report.theme->youWear && !report.skins.contains(*report.theme->youWear))
        check.error("theme.json youWear", themereading::quoted(*report.theme->youWear) +
                                              " isn't one of the map's skins (skins/<name>.json)");
    // Skins are visited in ascending id, as everywhere else, so the same package always gives its
    // warnings in the same order.
    jerseyWidths(check, "jerseyTexture", &MapSkin::jerseyTexture);
    jerseyWidths(check, "jerseyTint", &MapSkin::jerseyTint);
}

} // namespace rovancore::wadcheck
