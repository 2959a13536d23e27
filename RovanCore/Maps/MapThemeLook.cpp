// Reading a theme's look members (sky, sun, ambient, fog, ground, road, water, music) and its
// plants. The top level of theme.json and each zone's object go through the same look reader.
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapWad.hpp"

namespace rovancore {

namespace {

// One kind of block; `top` is needed before anything else is read.
MapTheme::Blocks::Kind readBlockKind(JSONFields& fields, std::string_view name,
                                     const TextureNames& textures) {
    MapTheme::Blocks::Kind kind;
    std::optional<std::string> top = texture(fields, "top", textures);
    // A block kind without a top fails here, before faults in its other members can be found.
    if (!top) throw MapDecodeError(fields.at("top"), "is needed: the texture on its blocks' tops");
    kind.top = std::move(*top);
    kind.side = texture(fields, "side", textures);
    kind.tile = ranged(fields, "tile", 0.25, 1000);
    // Snow takes neither branch, so `steep`, `deep` and `above` stay unset for it. Stone and sand
    // get defaults of 0.5 and 2, while a stone's `deep` stays unset when left out.
    if (name == "stone") {
        kind.steep = ranged(fields, "steep", 0, 1).value_or(0.5);
        kind.deep = ranged(fields, "deep", 0.5, 200);
    } else if (name == "sand") {
        kind.above = ranged(fields, "above", 0, 20).value_or(2);
    }
    return kind;
}

MapTheme::Blocks readBlocks(JSONFields& fields, const TextureNames& textures, std::vector<MapIssue>& issues) {
    MapTheme::Blocks blocks;
    // Falls back to the member's own initial value, 4, so the default is written in one place
    // only.
    blocks.size = ranged(fields, "size", 2, 32).value_or(blocks.size);
    // Left unset rather than filled in: stepHeight() then uses the size, so blocks of size 8
    // without a step rise by 8.
    blocks.step = ranged(fields, "step", 0.25, 64);
    blocks.side = texture(fields, "side", textures);
    blocks.sideTile = ranged(fields, "sideTile", 0.25, 1000);
    blocks.own = fields.boolean("own", false);
    // Each name is paired with the address of the member it fills, so the three kinds share one
    // reader. The lambda copies `name` and `kind` under their own names because not every compiler
    // lets a lambda capture structured bindings directly.
    for (const auto& [name, kind] : {std::pair{"stone", &blocks.stone}, std::pair{"sand", &blocks.sand},
                                     std::pair{"snow", &blocks.snow}})
        object(fields, name, issues, [&, name = std::string_view(name), kind = kind](JSONFields& nested) {
            *kind = readBlockKind(nested, name, textures);
        });
    return blocks;
}

// The ground or the road. The ground's layers, kinds and blocks report their issues after the
// surface's own unread keys, so an author reads about the surface first.
void readSurface(JSONFields& fields, std::string_view key, bool isGround, MapTheme::Surface& surface,
                 const TextureNames& textures, std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value(key);
    // Without the member the surface keeps what it held.
    if (!member) return;
    JSONFields nested(*member, fields.at(key));
    // Filled apart and moved into `surface` only at the end, so a fault thrown halfway leaves the
    // caller's surface as it was.
    MapTheme::Surface read;
    read.color = colour(nested, "color");
    // On the ground these two keys are never asked for, so they are still unread when
    // warnUnreadKeys runs below.
    if (!isGround) {
        read.edge = colour(nested, "edge");
        read.lines = colour(nested, "lines");
    }
    read.texture = texture(nested, "texture", textures);
    read.tile = ranged(nested, "tile", 0.25, 1000);
    // Two lists fix the order of the warnings: the surface's own, then those of layers and kinds,
    // then those of the blocks, although the blocks are read before the first of them is passed
    // on.
    std::vector<MapIssue> groundIssues;
    std::vector<MapIssue> blockIssues;
    if (isGround) {
        read.layers = MapTheme::readGroundLayers(nested, textures, groundIssues);
        read.kinds = MapTheme::readGroundKinds(nested, textures, groundIssues);
        object(nested, "blocks", blockIssues,
               [&](JSONFields& blocks) { read.blocks = readBlocks(blocks, textures, blockIssues); });
    }
    // Has to follow every read of `nested`; any earlier, and valid keys such as `layers` or
    // `blocks` would be reported as unread.
    warnUnreadKeys(nested, issues);
    issues.insert(issues.end(), groundIssues.begin(), groundIssues.end());
    issues.insert(issues.end(), blockIssues.begin(), blockIssues.end());
    surface = std::move(read);
}

// An exact, case-sensitive match against the list.
bool isPlantKind(std::string_view key) {
    const auto& kinds = MapTheme::Plants::kinds;
    return std::find(kinds.begin(), kinds.end(), key) != kinds.end();
}

} // namespace

// Writes straight into `theme`, so after a throw the members read before the fault remain set. The
// order of the calls here, not the order in the file, decides which of several faults is thrown: a
// bad music word comes before a bad sky colour.
void MapTheme::readLook(JSONFields& fields, MapTheme& theme, const TextureNames& textures,
                        std::vector<MapIssue>& issues) {
    if (const std::optional<std::string> music = fields.optString("music")) {
        theme.music = musicFromRaw(*music);
        // A music word that is present but unknown is an error, while an absent one leaves
        // `theme.music` untouched.
        if (!theme.music)
            throw MapDecodeError(fields.at("music"),
                                 themereading::quoted(*music) + " isn't bright, driving, dark or spacey");
    }
    object(fields, "sky", issues, [&](JSONFields& f) {
        theme.sky.zenith = colour(f, "zenith");
        theme.sky.horizon = colour(f, "horizon");
        theme.sky.stars = f.optBoolean("stars");
        theme.sky.texture = texture(f, "texture", textures);
        theme.sky.height = ranged(f, "height", 2, 90);
    });
    object(fields, "sun", issues, [&](JSONFields& f) {
        theme.sun.color = colour(f, "color");
        theme.sun.strength = ranged(f, "strength", 0, 2);
        theme.sun.height = ranged(f, "height", 0, 90);
        theme.sun.from = ranged(f, "from", 0, 360);
    });
    object(fields, "ambient", issues, [&](JSONFields& f) {
        theme.ambient.color = colour(f, "color");
        theme.ambient.strength = ranged(f, "strength", 0, 2);
    });
    object(fields, "fog", issues, [&](JSONFields& f) {
        theme.fog.color = colour(f, "color");
        theme.fog.near = ranged(f, "near", 0, 20'000);
        theme.fog.far = ranged(f, "far", 20, 50'000);
        // Checked only when both are given. Equal distances fail as well: near 50 with far 50 is
        // refused, near 49 passes.
        if (theme.fog.near && theme.fog.far && !(*theme.fog.near < *theme.fog.far))
            throw MapDecodeError(f.at("near"), "must be nearer than far");
    });
    readSurface(fields, "ground", true, theme.ground, textures, issues);
    readSurface(fields, "road", false, theme.road, textures, issues);
    // The three stay optional because 0 is a real value: a flow of 0 replaces the atmosphere's
    // flow, an unset one leaves it.
    object(fields, "water", issues, [&](JSONFields& f) {
        theme.water.color = colour(f, "color");
        theme.water.glow = ranged(f, "glow", 0, 4);
        theme.water.flow = ranged(f, "flow", 0, 4);
    });
}

void MapTheme::readPlants(JSONFields& fields, MapTheme& theme, std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value("plants");
    if (!member) return;
    const std::string path = fields.at("plants");
    if (!member->isObject()) throw MapDecodeError(path, "must be an object: a kind and its model");
    // Sorted members make the warnings, and the fault that is thrown first, independent of the
    // order in the file.
    for (const JSONValue::Member* m : themereading::sortedMembers(*member)) {
        std::string at = path + "." + std::string(m->key());
        // Tested before the value is read, so an unknown kind gives only a warning, whatever its
        // value is.
        if (!isPlantKind(m->key())) {
            issues.push_back(MapIssue::warning(
                "theme.json " + at, "isn't a kind of the ground's scenery (" +
                                        themereading::joined(MapTheme::Plants::kinds) + "); it's ignored"));
            continue;
        }
        std::string model = JSONValue::string(m->value(), at);
        // Compared before the name test, so "none" always means no model and can't refer to a
        // model of that name. The entry is stored without a value, which keeps it distinct from a
        // kind the theme doesn't mention.
        if (model == "none") {
            theme.plants.insert_or_assign(std::string(m->key()), std::nullopt);
        } else if (MapWad::isName(model)) {
            theme.plants.insert_or_assign(std::string(m->key()), std::move(model));
        } else {
            throw MapDecodeError(std::move(at), themereading::quoted(model) +
                                                    " isn't a model's name in models/ (or \"none\")");
        }
    }
}

} // namespace rovancore
