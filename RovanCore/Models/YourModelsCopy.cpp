// Planning a model copy: the names, the "usemtl" scan, the merge of the materials files and the
// textures the copied materials carry. Nothing here touches the disk but through a Folder's `file`.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/YourModels.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <string>
#include <utility>

namespace rovancore {

using voveravu::Bytes;

namespace {

constexpr std::string_view modelsFolder = "models/";
constexpr std::string_view texturesFolder = "textures/";
constexpr std::string_view materialsFile = "materials.json";
constexpr std::string_view materialsMember = "materials";
constexpr std::string_view objExtension = ".obj";

// A materials file as the copy sees it: its document when it parses, its "materials" object, and
// why it can't be rewritten without losing something (none when it can, or when it is missing).
struct MaterialsFile {
    std::optional<JSONValue> document;
    std::map<std::string, JSONValue, std::less<>> materials;
    std::optional<std::string> fault;
};

MaterialsFile readMaterials(const std::optional<Bytes>& bytes) {
    MaterialsFile file;
    if (!bytes) return file;
    try {
        file.document = JSONValue::parse(std::span<const std::uint8_t>(*bytes));
    } catch (const JSONParseError& error) {
        file.fault = "doesn't parse (" + error.description() + ")";
        return file;
    }
    if (!file.document->isObject()) {
        file.fault = "isn't an object { … }";
        return file;
    }
    const JSONValue* materials = file.document->find(materialsMember);
    if (!materials || materials->isNull()) return file;
    if (!materials->isObject()) {
        file.fault = "has a \"materials\" that isn't an object { … }";
        return file;
    }
    for (const auto& member : materials->members())
        file.materials.insert_or_assign(std::string(member.key()), member.value());
    return file;
}

bool isPlain(std::string_view name) {
    return ModelCopy::plainName(std::string(name) + std::string(objExtension)) == name;
}

void requirePlain(const std::string& name) {
    if (!isPlain(name))
        throw ModelCopyError(name, "“" + name +
                                       "” isn't a model name: it can't be empty or hold \".\", \"--\", "
                                       "\"/\" or \"\\\"");
}

// lamp.png gives lamp-2.png; a name without an extension takes the number at its end (lamp-2).
std::string numbered(std::string_view name, int number) {
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string_view::npos && dot != 0 && dot + 1 < name.size();
    std::string out(extension ? name.substr(0, dot) : name);
    out += '-';
    out += std::to_string(number);
    if (extension) out += name.substr(dot);
    return out;
}

// The byte length of the line break at `i`, or 0: LF, VT, FF, CR, NEL and the line and paragraph
// separators (text already repaired to well-formed UTF-8).
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) >= 0x0A && byte(i) <= 0x0D) return 1;
    if (byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
    if (byte(i) == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 &&
        (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
        return 3;
    return 0;
}

// One copy being planned: the folders, the names and the writes collected so far.
class Planner {
public:
    Planner(const ModelCopy::Folder& from, const ModelCopy::Folder& into) : from_(from), into_(into) {}

    ModelCopy::Plan plan;

    // The material as the target names it: its texture and normal pictures carried over.
    JSONValue carried(const JSONValue& material) {
        if (!material.isObject()) return material;
        std::vector<std::pair<std::string, JSONValue>> members;
        for (const auto& member : material.members())
            members.emplace_back(std::string(member.key()), member.value());
        // In this order, so that numbered names are given the same way every time.
        for (const std::string_view key : {std::string_view("texture"), std::string_view("normal")}) {
            const JSONValue* picture = material.find(key);
            if (!picture || !picture->isString()) continue;
            const std::string name = texture(std::string(picture->asString()));
            members.emplace_back(std::string(key), JSONValue(name)); // replaces the member
        }
        return JSONValue::makeObject(std::move(members));
    }

private:
    // The texture's name in the target, its file planned when the target hasn't got it.
    std::string texture(const std::string& name) {
        if (name.starts_with(ModelMaterials::basePrefix)) return name;
        // A name with a path in it would read or write outside textures/: the material keeps it.
        if (!ModelFolder::isPlainName(name)) return name;
        const auto bytes = from_.file(std::string(texturesFolder) + name);
        if (!bytes) return name;
        for (int n = 1;; ++n) {
            std::string candidate = n == 1 ? name : numbered(name, n);
            const std::string path = std::string(texturesFolder) + candidate;
            std::optional<Bytes> there;
            if (const auto pending = plan.files.find(path); pending != plan.files.end())
                there = pending->second;
            else
                there = into_.file(path);
            if (!there) {
                plan.files.insert_or_assign(path, *bytes);
                return candidate;
            }
            if (*there == *bytes) return candidate;
        }
    }

    const ModelCopy::Folder& from_;
    const ModelCopy::Folder& into_;
};

} // namespace

std::optional<std::string> ModelCopy::plainName(std::string_view file) {
    if (!file.ends_with(objExtension)) return std::nullopt;
    const std::string_view name = file.substr(0, file.size() - objExtension.size());
    if (name.empty() || name.find_first_of(std::string_view("./\\\0", 4)) != std::string_view::npos ||
        name.find("--") != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

std::string ModelCopy::unique(std::string_view name, const std::set<std::string, std::less<>>& taken) {
    if (!taken.contains(name)) return std::string(name);
    const std::string stem(graphemePrefix(name, 60));
    for (int n = 2;; ++n) {
        std::string candidate = stem + "-" + std::to_string(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

std::set<std::string, std::less<>> ModelCopy::usemtl(std::span<const std::uint8_t> model) {
    const std::string text =
        voveravu::repairUTF8(std::string_view(reinterpret_cast<const char*>(model.data()), model.size()));
    std::set<std::string, std::less<>> names;
    const std::string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = start;
        std::size_t breakLength = 0;
        while (end < all.size() && (breakLength = lineBreakAt(all, end)) == 0)
            ++end;
        std::string_view line = all.substr(start, end - start);
        start = end + breakLength;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with("usemtl ") && !line.starts_with("usemtl\t")) continue;
        line.remove_prefix(7);
        line = line.substr(0, line.find('#'));
        const std::string_view name = voveravu::trimmedBlanks(line, false);
        if (!name.empty()) names.emplace(name);
    }
    return names;
}

std::map<std::string, JSONValue, std::less<>> ModelCopy::materialsObject(const std::optional<Bytes>& bytes) {
    return readMaterials(bytes).materials;
}

std::optional<ModelCopy::Plan> ModelCopy::plan(const std::string& name, const Folder& from,
                                               const Folder& into, const std::optional<std::string>& as,
                                               bool replace) {
    requirePlain(name);
    const std::string source = std::string(modelsFolder) + name;
    auto plain = from.file(source + std::string(objExtension));
    if (!plain) return std::nullopt;
    std::string target = as.value_or(name);
    requirePlain(target);
    if (!replace) target = unique(target, into.models);
    // "a-" made unique is "a--2", which no listing would show as a model.
    requirePlain(target);

    Planner planner(from, into);
    Plan& plan = planner.plan;
    plan.name = target;
    std::set<std::string, std::less<>> used;
    for (const MapWad::ModelLevel level : MapWad::allModelLevels) {
        const std::string suffix = std::string(MapWad::rawValue(level)) + std::string(objExtension);
        const std::string path = std::string(modelsFolder) + target + suffix;
        auto bytes = level == MapWad::ModelLevel::near ? std::move(plain) : from.file(source + suffix);
        if (bytes) {
            used.merge(usemtl(*bytes));
            plan.files.insert_or_assign(path, std::move(bytes));
            if (!replace) plan.fresh.insert(path);
        } else if (replace && into.file(path)) {
            // So that a stale level of the replaced model doesn't survive it.
            plan.files.insert_or_assign(path, std::nullopt);
        }
    }

    const auto sourceMaterials = readMaterials(from.file(std::string(materialsFile))).materials;
    const MaterialsFile targetFile = readMaterials(into.file(std::string(materialsFile)));
    auto materials = targetFile.materials;
    if (replace) {
        const std::string own = target + "/";
        std::erase_if(materials, [&](const auto& entry) { return entry.first.starts_with(own); });
    }
    for (const std::string& material : used) {
        if (const auto own = sourceMaterials.find(name + "/" + material); own != sourceMaterials.end()) {
            materials.insert_or_assign(target + "/" + material, planner.carried(own->second));
        } else if (const auto shared = sourceMaterials.find(material); shared != sourceMaterials.end()) {
            JSONValue value = planner.carried(shared->second);
            const auto there = materials.find(material);
            if (there == materials.end())
                materials.emplace(material, std::move(value));
            else if (!(there->second == value))
                // The target's own material of that name stays: this model gets its own.
                materials.insert_or_assign(target + "/" + material, std::move(value));
        }
    }
    if (materials != targetFile.materials) {
        // Rewriting a file that didn't read would lose whatever it held.
        if (targetFile.fault)
            throw ModelCopyError(std::string(materialsFile),
                                 "the target's materials.json " + *targetFile.fault +
                                     ": mend it or move it aside before copying a model that adds materials");
        std::vector<std::pair<std::string, JSONValue>> members;
        if (targetFile.document)
            for (const auto& member : targetFile.document->members())
                members.emplace_back(std::string(member.key()), member.value());
        std::vector<std::pair<std::string, JSONValue>> entries(materials.begin(), materials.end());
        members.emplace_back(std::string(materialsMember), JSONValue::makeObject(std::move(entries)));
        std::string text;
        JSONValue::makeObject(std::move(members)).writePretty(text, 0);
        text += '\n';
        plan.files.insert_or_assign(std::string(materialsFile), Bytes(text.begin(), text.end()));
    }
    return std::move(plan);
}

} // namespace rovancore
