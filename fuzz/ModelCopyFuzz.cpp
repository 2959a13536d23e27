// Plans the copy of a model whose file, source materials.json and target materials.json are
// untrusted bytes (three parts joined by "\n---\n"). Nothing may crash; the one refusal is a target
// materials.json that would need rewriting but doesn't read; every planned path stays inside the
// target's models/, textures/ or its materials.json, and a written materials.json parses.
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/YourModels.hpp"

#include <cstdlib>
#include <string_view>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// Copies the characters, so the result doesn't point into the fuzzer's buffer.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Tells whether a planned path, relative to the target folder, is one the plan may write. With the
// name bench, models/bench.far.obj passes and models/other.obj doesn't. The 9 is the length of
// "textures/", so a nested textures/a/b hands a/b to the plain name test.
bool insideTarget(const std::string& path, const std::string& name) {
    if (path == "materials.json") return true;
    if (path.starts_with("textures/")) return ModelFolder::isPlainName(std::string_view(path).substr(9));
    for (const std::string_view level : {"", ".far", ".mid", ".distant", ".hi"})
        if (path == "models/" + name + std::string(level) + ".obj") return true;
    return false;
}

void check(const ModelCopy::Folder& from, const ModelCopy::Folder& into, bool replace) {
    std::optional<ModelCopy::Plan> plan;
    try {
        plan = ModelCopy::plan("bench", from, into, std::nullopt, replace);
    } catch (const ModelCopyError& error) {
        // A refusal that blames any other path counts as a failure.
        if (error.path != "materials.json") std::abort();
        return;
    }
    // The name must be plain before the loop uses it, since insideTarget builds its allowed model
    // paths from it.
    if (!plan || !ModelCopy::plainName(plan->name + ".obj")) std::abort();
    for (const auto& [path, data] : plan->files) {
        if (!insideTarget(path, plan->name)) std::abort();
        if (path == "materials.json") {
            if (!data || data->empty() || data->back() != '\n') std::abort();
            // This parse stands outside the try block, so text that doesn't parse throws out of
            // the harness and ends the run.
            if (!JSONValue::parse(std::span<const std::uint8_t>(*data)).isObject()) std::abort();
        }
    }
    for (const auto& path : plan->fresh)
        if (!plan->files.contains(path)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view separator = "\n---\n";
    std::string_view parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // A missing separator makes find return npos, which is cut to the input's size. For
        // "A\n---\nB" the parts are A, B and empty: start reaches 12 in an input of 7, and the
        // clamps below keep substr in range. The last part keeps any further separators.
        const std::size_t end = i == 2 ? input.size() : std::min(input.find(separator, start), input.size());
        parts[i] = input.substr(std::min(start, input.size()), end - std::min(start, input.size()));
        start = end + separator.size();
    }
    ModelCopy::usemtl(bytes(parts[0]));
    const auto from = ModelCopy::Folder::files({{"models/bench.obj", bytes(parts[0])},
                                                {"models/bench.hi.obj", bytes(parts[0])},
                                                {"materials.json", bytes(parts[1])},
                                                {"textures/lamp.png", bytes("lamp")},
                                                {"textures/lamp", bytes("lamp")}});
    // The target already holds a bench and a different lamp.png, so the plan meets clashes of both
    // model and texture names, once with replace off and once with it on.
    const auto into = ModelCopy::Folder::files({{"models/bench.obj", bytes("old")},
                                                {"models/bench.far.obj", bytes("old")},
                                                {"materials.json", bytes(parts[2])},
                                                {"textures/lamp.png", bytes("other lamp")}});
    check(from, into, false);
    check(from, into, true);
    return 0;
}
