// The folder walk goes from descriptor to descriptor: each subfolder is opened relative to the one
// holding it and never through a link, so a link put in a library (to a folder or a file elsewhere)
// brings nothing in, and what was judged a folder is the folder walked.
#include "RovanCore/Models/ModelFolder.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

struct CloseFolder {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, CloseFolder>;

// Adds the regular files under the open folder `fd` (taken over) to `found`. Whatever can't be
// opened, listed or asked about is passed over and the walk goes on.
void walk(int fd, const fs::path& at, std::vector<fs::path>& found) {
    const OpenFolder dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    for (;;) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) return; // the end, or an error that ends this folder only
        const std::string_view name = entry->d_name;
        if (name.starts_with('.')) continue; // hidden, and "." and ".."
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            found.push_back(at / name);
        } else if (S_ISDIR(st.st_mode)) {
            const int sub =
                ::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) walk(sub, at / name, found);
        }
    }
}

} // namespace

bool ModelFolder::isPlainName(std::string_view name) noexcept {
    return !name.empty() && !name.starts_with('.') &&
           name.find_first_of(std::string_view("/\\\0", 3)) == name.npos;
}

ModelFolder::ModelFolder(fs::path folder) : root(std::move(folder)) {
    std::vector<fs::path> found;
    // The root itself may be a link (a library kept on another disk); what lies in it may not.
    if (const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
        walk(fd, root, found);
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (fs::path& file : found) {
        std::string name = file.filename().string();
        if (files.contains(name))
            twice.insert(std::move(name));
        else
            files.emplace(std::move(name), std::move(file));
    }
}

std::optional<fs::path> ModelFolder::folder(std::string_view model) const {
    for (const std::string_view extension : {".obj", ".usdz"}) {
        const auto found = files.find(std::string(model) + std::string(extension));
        if (found != files.end()) return found->second.parent_path();
    }
    return std::nullopt;
}

std::optional<fs::path> ModelFolder::place(std::string_view file, std::string_view model,
                                           std::string_view kind) const {
    if (!isPlainName(file) || (!kind.empty() && !isPlainName(kind))) return std::nullopt;
    fs::path base = folder(model).value_or(kind.empty() ? root : root / kind);
    return base / file;
}

fs::path BaseFolder::url(const fs::path& root) {
    return root / name;
}

fs::path BaseFolder::modelsIn(const fs::path& root) {
    return root / models;
}

std::optional<fs::path> BaseFolder::book(std::string_view file, const fs::path& root) {
    if (!ModelFolder::isPlainName(file)) return std::nullopt;
    return url(root) / file;
}

} // namespace rovancore
