// The library folder and writing a plan into a folder. Every folder below the library's own is
// opened relative to its parent without following a link, so a link planted in the library (or in
// a package copied into it) can't send a write elsewhere.
#include "RovanCore/Models/YourModels.hpp"

#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rovancore {

namespace fs = std::filesystem;
using voveravu::Descriptor;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The parts of a relative path with "/" separators; none when the path could leave its folder or
// name another file than it shows (absolute, an empty, "." or ".." part, a NUL).
std::optional<std::vector<std::string>> partsOf(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        std::string part(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(std::move(part));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// The folder of the first `count` parts under `root`, opened without following a link, each made
// first when `make` is set; none (errno set) when it can't be.
Descriptor openFolder(int root, const std::vector<std::string>& parts, std::size_t count, bool make) {
    Descriptor at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < count && at.get() >= 0; ++i) {
        if (make && ::mkdirat(at.get(), parts[i].c_str(), 0700) != 0 && errno != EEXIST) return Descriptor();
        int next;
        do {
            next = ::openat(at.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (next < 0 && errno == EINTR);
        const int error = errno;
        at.reset(next);
        errno = error;
    }
    return at;
}

void apply(int root, const fs::path& folder, const std::string& path,
           const std::optional<voveravu::Bytes>& bytes, bool fresh) {
    const fs::path shown = folder / path;
    const auto parts = *partsOf(path);
    const Descriptor parent = openFolder(root, parts, parts.size() - 1, bytes.has_value());
    if (parent.get() < 0) {
        // Nothing to remove where the folder isn't.
        if (!bytes && errno == ENOENT) return;
        throw fs::filesystem_error(bytes ? "can't make the folder of" : "can't open the folder of", shown,
                                   lastError());
    }
    if (bytes) {
        using voveravu::AtomicFile;
        if (const auto error =
                AtomicFile::writeAt(parent.get(), parts.back(), *bytes, AtomicFile::Access::shared,
                                    fresh ? AtomicFile::Existing::refuse : AtomicFile::Existing::replace))
            throw fs::filesystem_error("can't write the file", shown, error);
    } else if (::unlinkat(parent.get(), parts.back().c_str(), 0) != 0 && errno != ENOENT) {
        throw fs::filesystem_error("can't remove the file", shown, lastError());
    }
}

} // namespace

fs::path YourModels::folder() {
    const fs::path home = AppFolders::accountHome().value_or(AppFolders::home());
    return AppFolders::documents(home) / std::string(name);
}

fs::path YourModels::models(const fs::path& folder) {
    return folder / "models";
}

fs::path YourModels::materials(const fs::path& folder) {
    return folder / "materials.json";
}

fs::path YourModels::textures(const fs::path& folder) {
    return folder / "textures";
}

std::vector<std::string> YourModels::list(const fs::path& models) {
    std::set<std::string> names;
    for (const auto& entry : ModelFolder(models).files)
        if (auto model = ModelCopy::plainName(entry.first)) names.insert(std::move(*model));
    return {names.begin(), names.end()};
}

void YourModels::write(const ModelCopy::Files& files, const fs::path& folder,
                       const std::set<std::string, std::less<>>& fresh) {
    for (const auto& entry : files)
        if (!partsOf(entry.first))
            throw fs::filesystem_error("won't write outside the folder", folder / entry.first,
                                       std::make_error_code(std::errc::invalid_argument));
    if (const auto error = voveravu::AtomicFile::makeFolder(folder))
        throw fs::filesystem_error("can't make the folder", folder, error);
    const Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) throw fs::filesystem_error("can't open the folder", folder, lastError());
    // The files that must be new go first: when one is there already, nothing else has changed.
    for (const bool first : {true, false})
        for (const auto& [path, bytes] : files)
            if (fresh.contains(path) == first) apply(root.get(), folder, path, bytes, first);
}

void YourModels::write(const ModelCopy::Plan& plan, const fs::path& folder) {
    write(plan.files, folder, plan.fresh);
}

} // namespace rovancore
