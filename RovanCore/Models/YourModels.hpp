// The user's own model library ("Documents/Rovan Models": models/, materials.json, textures/) and
// the copy of one model, with its detail levels, materials and textures, from one model folder into
// another. A copy is planned first as a set of file writes and removals, reading only through the
// folders' `file`, then written by YourModels::write. Names from a folder never make a path that
// leaves the target: model names must be plain, texture names single path components.
// Plain values and functions; a Folder's `file` may be called from any thread.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

// A copy that can't be planned: a file of a folder that is there but can't be read, a target
// materials.json that would be rewritten but doesn't read, or a name that isn't a plain model name.
// `path` is the file or name at fault.
class ModelCopyError : public std::runtime_error {
public:
    ModelCopyError(std::string path, const std::string& message)
        : std::runtime_error(message), path(std::move(path)) {}
    std::string path;
};

struct ModelCopy {
    using Files = std::map<std::string, std::optional<voveravu::Bytes>, std::less<>>;

    // A model folder: its plain model names and its files by relative path ("/" separators).
    // `file` gives none for a file that isn't there and throws ModelCopyError for one that is
    // there but can't be read.
    struct Folder {
        std::set<std::string, std::less<>> models;
        std::function<std::optional<voveravu::Bytes>(const std::string& path)> file;

        // The folder on disk: models/ is scanned once, now, and a "models/<file>" path is found
        // by its file name in any subfolder of it; other paths are relative to the root. Files are
        // read when asked for, never through a link that leads out of the root.
        static Folder disk(const std::filesystem::path& root);
        // Files held in memory, by path.
        static Folder files(std::map<std::string, voveravu::Bytes, std::less<>> files);
    };

    struct Plan {
        std::string name; // the model's name in the target
        Files files;      // by path: the bytes to write, or none to remove the file
        // Paths of `files` that must not exist yet: written only where nothing is, so a model the
        // target's scan missed is never overwritten by a copy made without replace.
        std::set<std::string, std::less<>> fresh;
        bool operator==(const Plan&) const = default;
    };

    // The model name of a model file's name: the name without ".obj", provided that it is not empty
    // and holds none of ".", "--", "/", "\" and NUL (so tree.far.obj, a detail level, gives none).
    static std::optional<std::string> plainName(std::string_view file);
    // The name, or when it is taken the first free of name-2, name-3, … (the name cut to 60
    // characters before the "-").
    static std::string unique(std::string_view name, const std::set<std::string, std::less<>>& taken);
    // The material names a model file's "usemtl" lines give (not checked: the model reader does).
    static std::set<std::string, std::less<>> usemtl(std::span<const std::uint8_t> model);
    // The "materials" object of a materials file; empty when the bytes are missing, don't parse or
    // have no such object.
    static std::map<std::string, JSONValue, std::less<>>
    materialsObject(const std::optional<voveravu::Bytes>& bytes);

    // The copy of model `name` from one folder into the other, as `as` when given. Without replace
    // the target name is made unique among the target's models; with it, the target's model of that
    // name is replaced, its levels the source lacks removed and its own materials dropped. None
    // when the source has no models/<name>.obj. Throws ModelCopyError (see above).
    static std::optional<Plan> plan(const std::string& name, const Folder& from, const Folder& into,
                                    const std::optional<std::string>& as, bool replace);
};

struct YourModels {
    static constexpr std::string_view name = "Rovan Models";
    static constexpr std::string_view library = "your-models";

    // The library folder: "Rovan Models" in the user's documents folder (as user-dirs.dirs names it,
    // else "Documents"), under the home folder the password database gives the process's user, else
    // the platform's.
    static std::filesystem::path folder();
    static std::filesystem::path models(const std::filesystem::path& folder);
    static std::filesystem::path materials(const std::filesystem::path& folder);
    static std::filesystem::path textures(const std::filesystem::path& folder);

    // The plain model names of the model files in a models folder and its subfolders, sorted; empty
    // for a folder that doesn't exist.
    static std::vector<std::string> list(const std::filesystem::path& models);

    // Writes and removes files under the folder (made when missing), in ascending order of their
    // paths, the `fresh` ones first and only where nothing is yet. Each file goes to a side file
    // that then takes its place; nothing follows a link below the folder. A path that is absolute
    // or has an empty, "." or ".." part is refused before anything is done. The first failure stops
    // the write and is thrown (std::filesystem::filesystem_error); what was done before it stays.
    static void write(const ModelCopy::Files& files, const std::filesystem::path& folder,
                      const std::set<std::string, std::less<>>& fresh = {});
    static void write(const ModelCopy::Plan& plan, const std::filesystem::path& folder);
};

} // namespace rovancore
