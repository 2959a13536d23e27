// Paths and kinds of a package, and its readers and writers. A folder is listed first (every
// folder it may hold, in byte order of names, bounded by the record limit) and then judged path by
// path in byte order, so the same folder always gives the same package or the same error. Files
// are opened relative to the folder already opened, never through a link, and read no further than
// one byte past their limit.
#include "RovanCore/Maps/MapWad.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rovancore {

namespace fs = std::filesystem;
using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Descriptor;

namespace {

// Both readers put the path and a space before this text, so it starts in mid-sentence. The names
// are written out by hand: a change to topFiles or to the folders in kind has to be made here too.
constexpr std::string_view notPartOfAMap =
    "isn't part of a map: a map holds map.json, theme.json, props.json, materials.json, cast.json, "
    "preview.png, signatures.json, heights.png, roadside.json, villages.json, life.json, structures.json, "
    "landmarks.json, city-kit.json, signs.json, viewpoints.json, chart.json, chart.png or chart.jpg, "
    "crowds.json, models/<name>.obj (and its .far.obj, .mid.obj, .distant.obj and .hi.obj), "
    "textures/<name>.png, skins/<name>.json, scenes/<name>.json and billboards/<name>.jpg or .png "
    "(names of a–z, 0–9, - and _)";

// Joined straight to the folder's path with no space, so a folder "extra" reads as "extra/ isn't a
// folder a map has".
constexpr std::string_view notAMapFolder =
    "/ isn't a folder a map has (models/, textures/, skins/, scenes/ and billboards/)";

// Must hold the same folders that kind has a branch for. A folder missing here makes readFolder
// refuse a package that decode would take from an archive.
constexpr std::array<std::string_view, 5> mapFolders = {"models", "textures", "skins", "scenes",
                                                        "billboards"};

// Top-level files in the order of MapWad::topFiles.
constexpr std::array<MapWad::Kind::Case, 20> topCases = {
    MapWad::Kind::Case::map,          MapWad::Kind::Case::theme,   MapWad::Kind::Case::props,
    MapWad::Kind::Case::materials,    MapWad::Kind::Case::cast,    MapWad::Kind::Case::preview,
    MapWad::Kind::Case::signatures,   MapWad::Kind::Case::heights, MapWad::Kind::Case::roadside,
    MapWad::Kind::Case::villages,     MapWad::Kind::Case::life,    MapWad::Kind::Case::structures,
    MapWad::Kind::Case::landmarks,    MapWad::Kind::Case::cityKit, MapWad::Kind::Case::signs,
    MapWad::Kind::Case::viewpoints,   MapWad::Kind::Case::chart,   MapWad::Kind::Case::chartPicture,
    MapWad::Kind::Case::chartPicture, MapWad::Kind::Case::crowds};

// The name before `extension`, when the file name ends in it.
std::optional<std::string_view> stem(std::string_view file, std::string_view extension) {
    // The result can be empty, as for ".obj" with extension ".obj"; isName then refuses it. It is
    // a view into the caller's text and owns nothing.
    if (!file.ends_with(extension)) return std::nullopt;
    return file.substr(0, file.size() - extension.size());
}

// Compares the whole relative path, so "models" matches but "models/textures" doesn't. This keeps
// the walk to one level below the root.
bool isMapFolder(std::string_view path) {
    return std::find(mapFolders.begin(), mapFolders.end(), path) != mapFolders.end();
}

[[noreturn]] void fail(const std::string& message) {
    throw MapWadError(message);
}

// Carries an errno value to the caller as a std::filesystem::filesystem_error, while fail throws
// MapWadError. Both can leave readFolder and read.
[[noreturn]] void fileError(int error, const std::string& what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::string grouped(std::int64_t n) {
    return MapPackage::groupedNumber(n);
}

// At most limit + 1 bytes of an open file; none when there are more than `limit`.
std::optional<Bytes> readAtMost(int fd, std::int64_t expected, std::int64_t limit, const fs::path& shown) {
    Bytes bytes;
    // Negative numbers are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned ones. With a limit of 10, `most` is 11: 10 bytes pass below, while an 11th proves
    // the file too long.
    const auto most = static_cast<std::uint64_t>(std::max<std::int64_t>(limit, 0)) + 1;
    if (const auto error = voveravu::AtomicFile::readUpTo(
            fd, static_cast<std::uint64_t>(std::max<std::int64_t>(expected, 0)), most, bytes))
        fileError(error.value(), "can't read the file", shown);
    if (bytes.size() >= most) return std::nullopt;
    return bytes;
}

// One thing the listing met: its path relative to the root and what lstat said of it.
struct Item {
    std::string path;
    // Only the S_IFMT bits of the mode, so it can be compared directly with S_IFREG, S_IFDIR and
    // S_IFLNK.
    mode_t type = 0;
    // The size when the folder was listed. It serves for early refusals; readFolder asks again
    // once the file is open.
    std::int64_t size = 0;
};

// Lists a folder and the map folders under it, without following links, counting every thing met
// against `records`.
class Listing {
public:
    Listing(const MapWadLimits& limits, std::string shownRoot)
        : limits_(limits), shownRoot_(std::move(shownRoot)) {}

    // Takes over the descriptor of the folder at `prefix` ("" for the root, else "models/" and kin).
    void list(int folderFd, const std::string& prefix) {
        // Drops the trailing slash for messages, so "models/" is shown as "models".
        const std::string shown = prefix.empty() ? shownRoot_ : prefix.substr(0, prefix.size() - 1);
        // On success the stream owns the descriptor and closedir closes it. On failure it is still
        // ours, hence the explicit close below.
        DIR* dir = ::fdopendir(folderFd);
        if (!dir) {
            ::close(folderFd);
            fail(shown + " can't be read");
        }
        std::vector<std::string> names;
        bool failed = false;
        for (;;) {
            // readdir returns null both at the end and on failure, and only errno tells them
            // apart. It is cleared before every call because work done in the loop may have left a
            // value in it.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                failed = errno != 0;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // The count runs on through the subfolders and takes in clutter that visit later
            // skips. With a limit of 3 the fourth entry fails at once, so `names` can't grow
            // without bound.
            if (++count_ > limits_.zip.records) {
                ::closedir(dir);
                fail("the folder has more than " + std::to_string(limits_.zip.records) + " things in it");
            }
            // Copied, because the entry's memory may be reused by the next readdir or freed by
            // closedir.
            names.emplace_back(name);
        }
        if (failed) {
            ::closedir(dir);
            fail(shown + " can't be read");
        }
        // readdir gives names in no fixed order. Sorting them before the visits makes the same
        // entry fail first each time.
        std::sort(names.begin(), names.end());
        // The stream must stay open during the visits, which work relative to its descriptor.
        // visit can throw, also from a subfolder's list, so each level closes its own stream
        // before passing the error on.
        try {
            for (const std::string& name : names)
                visit(::dirfd(dir), prefix, name);
        } catch (...) {
            ::closedir(dir);
            throw;
        }
        ::closedir(dir);
    }

    // Holds links, foreign folders and special files too. They are judged in readFolder after
    // sorting, not here.
    std::vector<Item> items;

private:
    void visit(int folderFd, const std::string& prefix, const std::string& name) {
        std::string path = prefix + name;
        // Comes before the stat and the record, so a skipped name is passed over whatever it is,
        // even a link.
        if (MapWad::isSkipped(path)) return; // nor walked into
        struct stat st {};
        // Without AT_SYMLINK_NOFOLLOW a link would be reported as its target, and readFolder
        // couldn't tell that it was one.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            fileError(errno, "can't read what the file is", path);
        const mode_t type = st.st_mode & S_IFMT;
        items.push_back({path, type, static_cast<std::int64_t>(st.st_size)});
        // Only a map folder is walked into; any other fails when its turn comes.
        if (type != S_IFDIR || !isMapFolder(path)) return;
        // The flags make the open fail if the folder has been replaced by a link or a file since
        // the stat.
        const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) fail(path + " can't be read");
        // list takes over `sub`, so it isn't closed here. The recursion ends after one level,
        // since a path with a slash is never a map folder.
        list(sub, path + "/");
    }

    // A reference, so the limits must outlive the Listing.
    const MapWadLimits& limits_;
    std::string shownRoot_;
    std::int64_t count_ = 0;
};

// Opens a regular file at a relative path of one or two parts under the root, following no link.
Descriptor openBeneath(int rootFd, const std::string& path) {
    // Declared outside the branch so that the folder's descriptor is still held when the file is
    // opened through `at`.
    Descriptor folder;
    int at = rootFd;
    std::string file = path;
    // O_NOFOLLOW guards only the last part of a path. Opening "models/a.obj" in one go would still
    // follow a link named "models", so each part is opened by itself.
    if (const auto slash = path.find('/'); slash != std::string::npos) {
        const std::string name = path.substr(0, slash);
        folder = Descriptor(::openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) {
            // A link opened with both O_DIRECTORY and O_NOFOLLOW can be reported as either of
            // these errors, depending on the system.
            if (errno == ELOOP || errno == ENOTDIR) fail(name + " is a link, which isn't allowed");
            fileError(errno, "can't open the folder", name);
        }
        at = folder.get();
        file = path.substr(slash + 1);
    }
    // Non-blocking, so a pipe put in the file's place can't stall the open.
    Descriptor fd(::openat(at, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP) fail(path + " is a link, which isn't allowed");
        fileError(errno, "can't open the file", path);
    }
    return fd;
}

} // namespace

std::size_t MapWad::Kind::hash() const {
    // Covers the same three members that the defaulted == compares, so equal kinds hash alike. A
    // member added to Kind belongs here too.
    return ValueHash::of(which, name, level);
}

std::string_view MapWad::rawValue(ModelLevel level) noexcept {
    switch (level) {
    case ModelLevel::near:
        return "";
    case ModelLevel::far:
        return ".far";
    case ModelLevel::mid:
        return ".mid";
    case ModelLevel::distant:
        return ".distant";
    case ModelLevel::hi:
        return ".hi";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::optional<MapWad::ModelLevel> MapWad::modelLevel(std::string_view raw) noexcept {
    // The leading dot is part of the raw value: ".far" gives far and "" gives near, but "far"
    // gives none.
    for (const ModelLevel level : allModelLevels)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

bool MapWad::isName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64 || name[0] == '-' || name[0] == '_') return false;
    // Ranges are compared directly, so the locale plays no part, and bytes outside ASCII are
    // refused on signed and unsigned char alike.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}

std::optional<MapWad::Kind> MapWad::kind(std::string_view path) {
    // The two arrays are matched by index, so an entry added to or moved in one must be changed in
    // the other.
    for (std::size_t i = 0; i < topFiles.size(); ++i)
        if (topFiles[i] == path) return Kind::of(topCases[i]);
    const std::size_t slash = path.find('/');
    // Past the top-level files, exactly one slash is required: "extra.json" and "models/a/b.obj"
    // both have no kind.
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view folder = path.substr(0, slash);
    const std::string_view file = path.substr(slash + 1);
    if (folder == "models") {
        auto name = stem(file, ".obj");
        if (!name) return std::nullopt;
        ModelLevel level = ModelLevel::near;
        // Tested in this order; the near level has no suffix.
        for (const ModelLevel suffixed :
             {ModelLevel::far, ModelLevel::mid, ModelLevel::distant, ModelLevel::hi}) {
            // "tree.far.obj" has become "tree.far" by now, and gives "tree" at level far. Only one
            // suffix is removed: "tree.far.mid.obj" leaves "tree.far", whose dot isName refuses.
            if (auto bare = stem(*name, rawValue(suffixed))) {
                name = bare;
                level = suffixed;
                break;
            }
        }
        if (!isName(*name)) return std::nullopt;
        return Kind::model(std::string(*name), level);
    }
    if (folder == "textures") {
        const auto name = stem(file, ".png");
        if (!name || !isName(*name)) return std::nullopt;
        // The rule is checked on the bare name, but the kind keeps the extension: "bark.png", not
        // "bark".
        return Kind::texture(std::string(file));
    }
    if (folder == "skins" || folder == "scenes") {
        const auto name = stem(file, ".json");
        if (!name || !isName(*name)) return std::nullopt;
        return folder == "skins" ? Kind::skin(std::string(*name)) : Kind::scene(std::string(*name));
    }
    if (folder == "billboards") {
        auto name = stem(file, ".jpg");
        if (!name) name = stem(file, ".png");
        if (!name || !isName(*name)) return std::nullopt;
        // Keeping the extension makes "sign.jpg" and "sign.png" two different kinds.
        return Kind::billboard(std::string(file));
    }
    return std::nullopt;
}

std::optional<std::string> MapWad::pathProblem(std::string_view path) {
    if (kind(path)) return std::nullopt;
    const std::string lower = lowercased(path);
    // The hint is given only when lower case alone would mend the path: "models/Tree.obj" is
    // answered with "models/tree.obj". Otherwise the full list of allowed files is the answer.
    if (lower != path && kind(lower)) return "names are lower case: " + lower;
    return std::string(notPartOfAMap);
}

bool MapWad::isSkipped(std::string_view path) noexcept {
    if (MapZip::isSkipped(path)) return true;
    // Whole paths are compared, so these names are matched only at the top level.
    if (std::find(toolFiles.begin(), toolFiles.end(), path) != toolFiles.end()) return true;
    // The slash test keeps the match to the folder itself: "tools" and "tools/a.txt" are skipped,
    // while "tools-old/a.txt" isn't matched.
    return path == makersFolder ||
           (path.starts_with(makersFolder) && path.substr(makersFolder.size()).starts_with('/'));
}

std::string_view MapWad::family(std::string_view model) noexcept {
    // Without "--", find gives npos and substr returns the whole name. "oak--tall--red" gives
    // "oak". The result is a view into the argument.
    return model.substr(0, model.find("--"));
}

MapWad MapWad::decode(ByteView data, const MapWadLimits& limits) {
    MapZip::Files files;
    try {
        files = MapZip::read(data, limits.zip);
    } catch (const MapZip::ZipError& error) {
        // Turned into the error type that callers of decode are promised.
        throw MapWadError(error.message());
    }
    MapWad wad;
    // The map keeps byte order, so of several bad paths the first is always the one named.
    for (auto& [path, bytes] : files) {
        // Must come before pathProblem, which finds no kind for something like "tools/a.txt" and
        // would fail the whole package.
        if (isSkipped(path)) continue;
        if (auto problem = pathProblem(path)) fail(path + " " + *problem);
        wad.files.emplace(path, std::move(bytes));
    }
    return wad;
}

MapWad MapWad::readFolder(const fs::path& folder, const MapWadLimits& limits) {
    const std::string shown = folder.string();
    std::error_code error;
    // Resolves links in the path the caller gave, so the root itself may be reached through one.
    // Messages keep the caller's spelling in `shown`.
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error) || error) fail(shown + " isn't a folder");
    Descriptor rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (rootFd.get() < 0) fail(shown + " can't be read");
    // The listing closes the descriptor it is given, while rootFd is still needed to open the
    // files. The duplicate shares its read position, so rootFd serves only as a base for openat.
    const int listed = ::fcntl(rootFd.get(), F_DUPFD_CLOEXEC, 0);
    if (listed < 0) fail(shown + " can't be read");

    Listing listing(limits, shown);
    listing.list(listed, "");
    // The walk puts a folder's contents right after the folder, which isn't byte order:
    // "models/a.obj" is met before "models-x", yet "-" sorts before "/". Without this sort a
    // different bad path could be named than decode would name.
    std::sort(listing.items.begin(), listing.items.end(),
              [](const Item& a, const Item& b) { return a.path < b.path; });

    const MapZip::Limits& zip = limits.zip;
    MapWad wad;
    std::int64_t total = 0;
    for (const Item& item : listing.items) {
        const std::string& path = item.path;
        if (item.type == S_IFLNK) fail(path + " is a link, which isn't allowed");
        if (item.type == S_IFDIR) {
            if (isMapFolder(path)) continue;
            fail(path + std::string(notAMapFolder));
        }
        if (item.type != S_IFREG) fail(path + " isn't an ordinary file");
        if (auto problem = pathProblem(path)) fail(path + " " + *problem);
        const std::int64_t limit = path == mapEntry ? zip.mapJSONBytes : zip.entryBytes;
        const auto tooLarge = [&](std::int64_t size) {
            fail(path + " is " + grouped(size) + " bytes; it can be at most " + grouped(limit));
        };
        // Checked before the size is added, so `total` can't pass totalRawBytes by more than one
        // file's limit.
        if (item.size > limit) tooLarge(item.size);
        total += item.size;
        if (total > zip.totalRawBytes)
            fail("the map's files add up to more than " + grouped(zip.totalRawBytes) + " bytes");
        // Tested before the file is added: with a limit of 2, the third file fails without being
        // opened.
        if (static_cast<std::int64_t>(wad.files.size()) >= zip.files)
            fail("the map has more than " + grouped(zip.files) + " files");

        // What was listed may have been swapped since: judge what is actually open.
        const Descriptor fd = openBeneath(rootFd.get(), path);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) fileError(errno, "can't read what the file is", path);
        if (!S_ISREG(st.st_mode)) fail(path + " isn't an ordinary file");
        if (st.st_size > limit) tooLarge(st.st_size);
        auto bytes = readAtMost(fd.get(), st.st_size, limit, path);
        // The size was within the limit just above, so reading more than the limit means that the
        // file has grown since.
        if (!bytes) fail(path + " grew while it was read");
        wad.files.emplace(path, std::move(*bytes));
    }
    return wad;
}

MapWad MapWad::read(const fs::path& path, const MapWadLimits& limits) {
    std::error_code error;
    // Follows links, so a link to a folder is read as a folder. If the check itself fails, the
    // result is false and the calls below report the error.
    if (fs::is_directory(path, error)) return readFolder(path, limits);
    // The path the user gave may be a link; its target is opened without following another.
    fs::path file = fs::canonical(path, error);
    if (error) fileError(error.value(), "can't open the map", path);
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) fileError(errno, "can't open the map", path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fileError(errno, "can't read what the file is", path);
    // Also refuses a pipe or device, which the non-blocking open may have let through.
    if (!S_ISREG(st.st_mode)) fail(path.string() + " isn't an ordinary file");
    const std::int64_t most = limits.zip.fileBytes;
    const auto tooLarge = [&](std::int64_t size) {
        fail("the file is " + grouped(size) + " bytes; a map can be at most " + grouped(most));
    };
    if (st.st_size > most) tooLarge(st.st_size);
    const auto bytes = readAtMost(fd.get(), st.st_size, most, path);
    if (!bytes) fail(path.string() + " grew while it was read");
    return decode(*bytes, limits);
}

Bytes MapWad::zipped() const {
    // No path is judged here, unlike in writeFolder.
    return MapZip::write(files);
}

void MapWad::write(const fs::path& file) const {
    if (const auto error = voveravu::AtomicFile::write(file, zipped()))
        throw fs::filesystem_error("can't write the map", file, error);
}

void MapWad::writeFolder(const fs::path& folder) const {
    // Nothing is removed from a folder that exists already: a file there that this package lacks
    // stays, and a later readFolder will take it in or refuse it.
    if (const auto error = voveravu::AtomicFile::makeFolder(folder))
        throw fs::filesystem_error("can't make the folder", folder, error);
    for (const auto& [path, bytes] : files) {
        // `files` is open to any caller, so its paths needn't have passed a reader. An absolute
        // path or one with ".." has no kind and so never reaches the join below, where an absolute
        // path would replace the folder altogether.
        if (!kind(path)) continue;
        const fs::path file = folder / path;
        if (const auto error = voveravu::AtomicFile::write(file, bytes))
            throw fs::filesystem_error("can't write the file", file, error);
    }
}

} // namespace rovancore
