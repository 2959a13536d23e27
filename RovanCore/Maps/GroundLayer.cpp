/*
 * Reads a theme's ground "layers", a list ordered from level ground to the steepest slope.
 * readGroundLayers goes through the list in order and hands each layer's steepness to readLayer
 * for the next one, which enforces the rising order. Structural mistakes throw with the path of
 * the field, while unknown keys only add a warning.
 */
#include "RovanCore/Maps/GroundLayer.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/LocaleNumbers.hpp"
#include "RovanCore/Maps/MapTheme.hpp"

namespace rovancore {

namespace {

// A steepness as the interface writes numbers (30, 12.5), for the author to find it again.
std::string degreesText(double degrees) {
    // Falls back to the English locale when no format locale is available, so the error text can
    // always be built.
    const Locale locale = Localizer::shared().formatLocale().value_or(AppLanguage::english().locale());
    return localeNumbers::plain(locale, degrees, true);
}

// The index decides the rule for "from": forbidden on the first layer, required on each later one.
// Other optional numbers keep the defaults of GroundLayer.
GroundLayer readLayer(const JSONValue& value, std::string path, std::size_t index, double before,
                      const TextureNames& textures, std::vector<MapIssue>& issues) {
    JSONFields fields(value, std::move(path));
    GroundLayer layer;
    std::optional<std::string> name = texture(fields, "texture", textures);
    if (!name) throw MapDecodeError(fields.at("texture"), "is needed: the layer's picture");
    layer.texture = std::move(*name);
    layer.normal = texture(fields, "normal", textures);
    layer.tile = ranged(fields, "tile", 0.25, 1000).value_or(layer.tile);
    if (index > 0) {
        const std::optional<double> from = ranged(fields, "from", 0, 90);
        if (!from)
            throw MapDecodeError(fields.at("from"),
                                 "is needed: the steepness (degrees) from which this layer takes over");
        // Strictly steeper: after a layer from 30, another 30 is refused and 30.5 is accepted. Two
        // layers with the same start would leave the earlier one no range of its own.
        if (!(*from > before))
            throw MapDecodeError(fields.at("from"), "must be steeper than the layer before's (" +
                                                        degreesText(before) + "\u00B0)");
        layer.from = *from;
    } else if (fields.value("from")) {
        // An error rather than an ignored key, since a start angle here suggests that the level
        // layer was left out.
        throw MapDecodeError(fields.at("from"), "the first layer is the level ground's: it has no from");
    }
    layer.blend = ranged(fields, "blend", 0.5, 30).value_or(layer.blend);
    layer.own = fields.boolean("own", false);
    layer.color = colour(fields, "color");
    // An own layer may go without a colour, but a colour without own is refused instead of having
    // no effect.
    if (layer.color && !layer.own)
        throw MapDecodeError(fields.at("color"), "is an own layer's colour: give \"own\": true too");
    layer.contrast = ranged(fields, "contrast", 0, 3).value_or(layer.contrast);
    layer.bump = ranged(fields, "bump", 0, 3).value_or(layer.bump);
    warnUnreadKeys(fields, issues, "isn't a field of a ground layer; it's ignored");
    return layer;
}

} // namespace

std::vector<std::string> GroundLayer::textures() const {
    std::vector<std::string> out{texture};
    if (normal) out.push_back(*normal);
    return out;
}

std::optional<std::vector<GroundLayer>>
MapTheme::readGroundLayers(JSONFields& fields, const TextureNames& textures, std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value("layers");
    if (!member) return std::nullopt;
    const std::string path = fields.at("layers");
    const std::span<const JSONValue> entries = JSONValue::array(*member, path);
    // With an empty list refused, a returned value holds at least one layer, and an absent member
    // is the only way to get none.
    if (entries.empty() || entries.size() > GroundLayer::most)
        throw MapDecodeError(path, "has " + std::to_string(entries.size()) + " layers; 1 to " +
                                       std::to_string(GroundLayer::most));
    std::vector<GroundLayer> layers;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The layer before's steepness, which only a layer after the first reads.
        const double before = layers.empty() ? 0.0 : layers.back().from;
        // The second layer is compared with the first one's default from, as readLayer never sets
        // it there.
        layers.push_back(readLayer(entries[i], JSONValue::elementPath(path, i), i, before, textures, issues));
    }
    return layers;
}

} // namespace rovancore
