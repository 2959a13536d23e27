// Plain folders of models outside a package (the base library, the user's own models), organised in
// subfolders of any depth: a model file is known by its file name wherever it lies. A ModelFolder is
// one scan of such a folder, a plain value that any thread may read; BaseFolder names the base
// library's folders under a root.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rovancore {

struct ModelFolder {
    std::filesystem::path root;
    // Every regular file under root by its file name; of a name found more than once, the file whose
    // full path sorts first in byte order.
    std::map<std::string, std::filesystem::path, std::less<>> files;
    std::set<std::string, std::less<>> twice; // the names found more than once

    ModelFolder() = default;
    // Walks root and every subfolder, passing over hidden names (a leading "."), links, anything
    // but a regular file and whatever can't be read; never fails (a root that can't be walked gives
    // no files).
    explicit ModelFolder(std::filesystem::path root);

    // The folder holding the model's ".obj" file, else its ".usdz" file; none when neither is there.
    std::optional<std::filesystem::path> folder(std::string_view model) const;
    // Where the file `file` of the model belongs: beside the model's file when the folder has it,
    // else in the subfolder `kind` of root (root itself when kind is empty). None when `file`, or a
    // kind that isn't empty, is not one plain name, which could lead outside root.
    std::optional<std::filesystem::path> place(std::string_view file, std::string_view model,
                                               std::string_view kind) const;

    // One file or folder name that stays where it is joined: not empty, no "/", "\", NUL, and no
    // leading "." (so neither "." nor ".." nor a hidden name).
    static bool isPlainName(std::string_view name) noexcept;

    bool operator==(const ModelFolder&) const = default;
};

// The base library of shared models, textures and books inside a root folder.
struct BaseFolder {
    static constexpr std::string_view name = "Base";
    static constexpr std::string_view models = "Base/models";
    static constexpr std::string_view textures = "Base/textures";

    // root / "Base".
    static std::filesystem::path url(const std::filesystem::path& root);
    // root / "Base/models".
    static std::filesystem::path modelsIn(const std::filesystem::path& root);
    // root / "Base" / file: a book such as "forests.json". None when `file` is not one plain name.
    static std::optional<std::filesystem::path> book(std::string_view file,
                                                     const std::filesystem::path& root);
};

} // namespace rovancore
