// The readers of a kind of village and of its house choices. A kind's members are read in a fixed
// order (the rings, then the shops they need, then the street models and switches), so a kind with
// several faults always reports the same one.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Models/VillageReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using Choice = VillageBook::Choice;

constexpr std::size_t mostHouses = 16;
constexpr std::size_t mostChoices = 16;
constexpr std::size_t mostShops = 64;
constexpr std::size_t longestShop = 32; // characters
constexpr std::size_t mostCars = 16;
// Shares written to a few places may add up to a hair above 1.
constexpr double mostShares = 1.0001;

bool allRefs(const std::vector<std::string>& refs) {
    return std::all_of(refs.begin(), refs.end(),
                       [](const std::string& ref) { return MapProps::validRef(ref); });
}

// An optional model reference.
std::optional<std::string> modelRef(JSONFields& fields, std::string_view key) {
    std::optional<std::string> ref = fields.optString(key);
    if (ref && !MapProps::validRef(*ref))
        throw MapDecodeError(fields.at(key), std::string(villagereading::modelRule));
    return ref;
}

std::vector<Choice> ring(JSONFields& fields, std::string_view key) {
    const JSONValue* value = fields.value(key);
    return value ? VillageBook::choices(*value, fields.at(key)) : std::vector<Choice>{};
}

bool hasShop(const std::vector<Choice>& choices) {
    return std::any_of(choices.begin(), choices.end(), [](const Choice& choice) { return choice.shop; });
}

} // namespace

VillageBook::Choice VillageBook::choice(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Choice choice;
    // Absent houses read as none, so a choice without them meets the count's message.
    choice.houses = fields.strings("houses");
    if (choice.houses.empty() || choice.houses.size() > mostHouses || !allRefs(choice.houses))
        throw MapDecodeError(fields.at("houses"),
                             "1\u201316 house models, each its name or \"library:name\"");
    choice.share = villagereading::share(fields, "share");
    choice.shop = fields.boolean("shop", choice.shop);
    choice.walls = fields.strings("walls");
    if (!std::all_of(choice.walls.begin(), choice.walls.end(),
                     [](const std::string& wall) { return ModelMaterials::isBuildMaterial(wall); }))
        throw MapDecodeError(fields.at("walls"),
                             "building materials (" + ModelMaterials::buildMaterialList() + ")");
    bookkit::refuseUnread(fields, "a choice (share, houses, shop, walls)");
    return choice;
}

std::vector<VillageBook::Choice> VillageBook::choices(const JSONValue& value, const std::string& path) {
    std::vector<Choice> out = JSONValue::list(value, path, &VillageBook::choice);
    if (out.size() > mostChoices) throw MapDecodeError(path, "at most 16 choices");
    // The shares are drawn per wall material: the choices that may be built of one material share
    // it. A choice counts once however often it names the material.
    for (const std::string_view material : ModelMaterials::buildMaterials) {
        double sum = 0;
        for (const Choice& choice : out)
            if (std::find(choice.walls.begin(), choice.walls.end(), material) != choice.walls.end())
                sum += choice.share;
        if (sum > mostShares) throw MapDecodeError(path, "the shares for a house add up to more than 1");
    }
    return out;
}

VillageBook::Kind VillageBook::kind(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Kind kind;
    kind.core = ring(fields, "core");
    kind.inner = ring(fields, "inner");
    kind.edge = ring(fields, "edge");

    kind.shops = fields.strings("shops");
    if (kind.shops.size() > mostShops ||
        !std::all_of(kind.shops.begin(), kind.shops.end(), [](const std::string& name) {
            const std::size_t letters = graphemeCount(name);
            return letters >= 1 && letters <= longestShop;
        }))
        throw MapDecodeError(fields.at("shops"), "at most 64 names, each 1\u201332 characters");
    // Shop choices at the edge ask for no names.
    if ((hasShop(kind.core) || hasShop(kind.inner)) && kind.shops.empty())
        throw MapDecodeError(fields.at("shops"), "a kind with shops names them");

    kind.lamp = modelRef(fields, "lamp");
    kind.kerb = modelRef(fields, "kerb");
    kind.bunting = fields.boolean("bunting", kind.bunting);
    kind.lane = fields.optString("lane");
    if (kind.lane && *kind.lane != "wall" && *kind.lane != "fence")
        throw MapDecodeError(fields.at("lane"), "wall or fence");
    kind.square = fields.optString("square");
    if (kind.square && !MapWad::isName(*kind.square))
        throw MapDecodeError(fields.at("square"), std::string(villagereading::sceneRule));
    kind.pier = fields.boolean("pier", kind.pier);
    kind.jetties = fields.boolean("jetties", kind.jetties);
    kind.quay = fields.boolean("quay", kind.quay);
    kind.boats = fields.boolean("boats", kind.boats);
    kind.cars = fields.strings("cars");
    if (kind.cars.size() > mostCars || !allRefs(kind.cars))
        throw MapDecodeError(fields.at("cars"), "up to 16 models, each its name or \"library:name\"");
    kind.light = modelRef(fields, "light");
    kind.streetLife = fields.boolean("streetLife", kind.streetLife);
    kind.flowers = fields.boolean("flowers", kind.flowers);
    kind.washing = fields.boolean("washing", kind.washing);
    bookkit::refuseUnread(fields, "a kind of village (core, inner, edge, shops, lamp, kerb, bunting, lane, "
                                  "square, pier, jetties, quay, boats, cars, light, streetLife, flowers, "
                                  "washing)");
    return kind;
}

} // namespace rovancore
