/*
 * Finds a resource folder by offering candidate paths in a fixed order to the caller's test, then
 * lists and reads the files inside one. Search::current takes a snapshot of the process and locate
 * works from that alone, so a search can also run on values put together by hand. The starting
 * points of a walk are standardised first, because walkUp climbs by dropping the path's last part.
 * Filesystem errors land in error codes or errno and end as an empty result or a fallback path.
 */
#include "RovanCore/Support/ResourceFolder.hpp"

#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/ProcessArguments.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

// An absolute path without "." and ".." parts or a trailing separator; a relative path lies in
// `workingDirectory`.
fs::path standardised(const fs::path& path, const fs::path& workingDirectory) {
    // Works on the text alone: "/a/link/.." becomes "/a" wherever the link points.
    fs::path out = (path.is_absolute() ? path : workingDirectory / path).lexically_normal();
    // "/a/b/" has an empty file name and "/a/b" as its parent. Left as it is, the first step up
    // would drop only the separator and waste one of the walk's tests.
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

} // namespace

ResourceFolder::Search ResourceFolder::Search::current(std::string_view environmentVariable) {
    Search search;
    if (!environmentVariable.empty())
        if (const char* value = std::getenv(std::string(environmentVariable).c_str()))
            search.environment = std::string(value);
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) search.executable = std::move(executable);
    // A successful call clears the code, so a failed link read above isn't mistaken for a failure
    // here.
    search.workingDirectory = fs::current_path(error);
    if (error) search.workingDirectory = "/";
    const std::vector<std::string> arguments = processArguments();
    if (!arguments.empty() && !arguments.front().empty()) search.firstArgument = arguments.front();
    return search;
}

std::optional<fs::path> ResourceFolder::locate(const Search& search, std::string_view name,
                                               const Accepts& accepts) {
    // An empty path, as from a variable set to "", is passed over without asking the caller's
    // test.
    auto accepted = [&](const fs::path& folder) { return !folder.empty() && accepts(folder); };
    if (search.chosen && accepted(*search.chosen)) return search.chosen;
    if (search.environment && accepted(fs::path(*search.environment))) return fs::path(*search.environment);
    // The installation's own folder stands where a bundle's resources would.
    if (search.executable) {
        const fs::path installed = search.executable->parent_path() / name;
        if (accepted(installed)) return installed;
    }
    const fs::path workingDirectory = standardised(search.workingDirectory, "/");
    if (auto found = walkUp(workingDirectory, name, accepts)) return found;
    // With no first argument the walk starts at the root. A bare command name has no parent and
    // becomes ".", the working directory; "build/app" run from "/src" starts at "/src/build".
    const fs::path first = search.firstArgument ? fs::path(*search.firstArgument) : fs::path("/");
    const fs::path programFolder = first.has_parent_path() ? first.parent_path() : fs::path(".");
    return walkUp(standardised(programFolder, workingDirectory), name, accepts);
}

std::optional<fs::path> ResourceFolder::walkUp(const fs::path& from, std::string_view name,
                                               const Accepts& accepts) {
    std::error_code error;
    fs::path folder = from.is_absolute() ? from : fs::absolute(from, error);
    if (error) folder = fs::path("/") / from;
    folder = standardised(folder, "/");
    for (int tests = 0; tests < walkedFolders; ++tests) {
        const fs::path candidate = folder / "Content" / name;
        if (accepts(candidate)) return candidate;
        // The root is its own parent, so a walk from "/a/b" ends after three tests.
        const fs::path parent = folder.parent_path();
        if (parent == folder || parent.empty()) break;
        folder = parent;
    }
    return std::nullopt;
}

bool ResourceFolder::isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::vector<fs::path> ResourceFolder::jsonFiles(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string extension = entry->path().extension().string();
        // The extension keeps its dot: "maps." yields just "." and is skipped, and a file named
        // ".json" has no extension at all.
        if (extension.size() > 1 && lowercased(std::string_view(extension).substr(1)) == "json")
            items.push_back(entry->path());
    }
    // A listing that fails part way is no listing: the caller reads nothing rather than a part.
    if (error) return {};
    std::stable_sort(items.begin(), items.end(), [](const fs::path& a, const fs::path& b) {
        return canonicalCompare(a.filename().string(), b.filename().string()) < 0;
    });
    return items;
}

std::optional<voveravu::Bytes> ResourceFolder::readCapped(const fs::path& file, std::uint64_t most) {
    int fd;
    // Non-blocking, so that a FIFO in a file's place can't stall the reader; fstat then turns it
    // away before any read.
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::optional<voveravu::Bytes> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        voveravu::Bytes bytes;
        // The result tests true on failure, so a read that breaks off gives none rather than the
        // bytes read so far.
        if (!voveravu::AtomicFile::readUpTo(fd, static_cast<std::uint64_t>(st.st_size), most, bytes))
            out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

} // namespace rovancore
