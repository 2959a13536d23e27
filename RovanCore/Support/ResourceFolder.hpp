// The game's resource folders (the maps, the built-in workouts): finding one, listing the JSON files
// a catalogue folder holds in the order every catalogue reads them, and reading one such file with
// a cap. The search looks, in order, at a folder chosen in code, an environment variable, the
// install folder beside the executable (<folder of the executable>/<name>), then "Content/<name>"
// walking up from the working directory and from the folder of the command's first argument, so an
// installed program, a build folder inside the checkout and a test run from anywhere all find it.
// Stateless apart from the files it looks at; any thread may call it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct ResourceFolder {
    ResourceFolder() = delete;

    // The folders a walk up looks at: the start and 11 parents.
    static constexpr int walkedFolders = 12;

    // What the search looks at, gathered from the process by `current`.
    struct Search {
        std::optional<std::filesystem::path> chosen;     // chosen in code
        std::optional<std::string> environment;          // the environment variable's value
        std::optional<std::filesystem::path> executable; // the running program's file
        std::filesystem::path workingDirectory;          // absolute
        std::optional<std::string> firstArgument;        // the command line's first argument

        // The running process's, with the named environment variable's value (none when unset);
        // nothing chosen.
        static Search current(std::string_view environmentVariable);
    };

    // Whether a candidate folder is the resource folder wanted (maps: one holding "maps.json").
    using Accepts = std::function<bool(const std::filesystem::path&)>;

    // The first accepted candidate of the search for the resource folder `name`; candidates that
    // aren't accepted are passed over silently.
    static std::optional<std::filesystem::path> locate(const Search& search, std::string_view name,
                                                       const Accepts& accepts);
    // "Content/<name>" in `from` or one of its parents (walkedFolders at most), the first accepted;
    // `from` is made absolute and standardised first, so ".." and a trailing separator count no
    // folder.
    static std::optional<std::filesystem::path> walkUp(const std::filesystem::path& from,
                                                       std::string_view name, const Accepts& accepts);
    // A folder (a link to one counts).
    static bool isFolder(const std::filesystem::path& path);

    // The items directly inside `folder` (hidden ones too, no descent) whose extension, lower-cased,
    // is "json", sorted by file name with a stable sort comparing the names' NFC code points
    // (canonicalCompare): 10-hills.json before 9-sprints.json. Empty when the folder can't be
    // listed. Items are listed whatever they are: reading a folder or a FIFO fails in readCapped.
    static std::vector<std::filesystem::path> jsonFiles(const std::filesystem::path& folder);

    // The first `most` bytes of a regular file, or all of a shorter one; none when it can't be
    // opened, isn't a regular file (a FIFO, a device or a folder never blocks the read) or fails
    // to read. A reader with a size limit asks for one byte more, so a larger file meets its own
    // "too big" message.
    static std::optional<voveravu::Bytes> readCapped(const std::filesystem::path& file, std::uint64_t most);
};

} // namespace rovancore
