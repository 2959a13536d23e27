// Reads untrusted bytes as a model file under both presets. Nothing may crash and the only failure
// is an OBJError with a message; a model that reads must keep the reader's promises: within its
// limits, every part with meshes, per-vertex lists of one length, indexes in range, colours and
// sway in 0–1, unit normals.
#include "RovanCore/Models/OBJModel.hpp"

#include <cmath>
#include <cstdlib>
#include <span>

using rovancore::OBJError;
using rovancore::OBJLimits;
using rovancore::OBJModel;

namespace {

bool unit(float x) {
    return x >= 0 && x <= 1;
}

void check(const OBJModel& model, const OBJLimits& limits) {
    if (model.triangles() == 0 || static_cast<std::int64_t>(model.triangles()) > limits.triangles)
        std::abort();
    if (static_cast<std::int64_t>(model.parts.size()) > limits.parts || model.warnings.size() > 16)
        std::abort();
    if (static_cast<std::int64_t>(model.materials().size()) > limits.materials + 1) std::abort();
    for (const auto& part : model.parts) {
        if (part.meshes.empty()) std::abort();
        for (const auto& mesh : part.meshes) {
            const std::size_t n = mesh.positions.size();
            if (mesh.normals.size() != n || mesh.indices.size() % 3 != 0) std::abort();
            if (!mesh.colors.empty() && mesh.colors.size() != n) std::abort();
            if (!mesh.uvs.empty() && mesh.uvs.size() != n) std::abort();
            if (!mesh.sway.empty() && mesh.sway.size() != n) std::abort();
            for (const std::uint32_t i : mesh.indices)
                if (i >= n) std::abort();
            for (const auto& c : mesh.colors)
                if (!unit(c.x) || !unit(c.y) || !unit(c.z)) std::abort();
            for (const float s : mesh.sway)
                if (!unit(s)) std::abort();
            for (const auto& v : mesh.normals)
                if (std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1) > 1e-3f) std::abort();
            for (const auto& p : mesh.positions)
                if (!(std::fabs(p.x) <= limits.coordinate && std::fabs(p.y) <= limits.coordinate &&
                      std::fabs(p.z) <= limits.coordinate))
                    std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const OBJLimits& limits : {OBJLimits::model, OBJLimits::far}) {
        try {
            check(OBJModel::read(std::span(data, size), limits), limits);
        } catch (const OBJError& error) {
            if (error.message.empty() || error.line < 0) std::abort();
        }
    }
    return 0;
}
