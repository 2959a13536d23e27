/*
 * Reads a placed thing's turn and size through one bounded number reader, and judges a model
 * reference by its prefix, then by name.
 */
#include "RovanCore/Models/PropReading.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSONFields.hpp"

namespace rovancore::propreading {

double yaw(JSONFields& fields) {
    return bookkit::number(fields, "yaw", 0, -3600, 3600, "yaw is degrees, " + bookkit::bounds(-3600, 3600));
}

double scale(JSONFields& fields) {
    return bookkit::number(fields, "scale", 1, 0.01, 100, bookkit::rangeMessage("scale", 0.01, 100));
}

std::optional<std::string> missingModel(std::string_view ref, const MapProps::Names& models) {
    if (ref.starts_with(ModelMaterials::basePrefix) || models.contains(ref)) return std::nullopt;
    // Only the reason is made here; PropScene::check pairs it with the file and piece path.
    return bookkit::quoted(ref) + " isn't in models/ (or a base model, \"base:<name>\")";
}

} // namespace rovancore::propreading
