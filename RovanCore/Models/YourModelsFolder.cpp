// Model folders for a copy: one on disk, read at call time beneath its root, and one in memory.
// A disk read tells a missing file (none) from one that is there but can't be read (thrown), so
// a copy never takes a file it couldn't read for one that isn't there.
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapZip.hpp"
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/YourModels.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rovancore {

namespace fs = std::filesystem;
using voveravu::Bytes;
using voveravu::Descriptor;

namespace {

constexpr std::string_view modelsFolder = "models/";

// No file of a model folder may be larger than a package holds in one file.
constexpr std::int64_t fileBytes = MapZip::Limits{}.entryBytes;

// What a disk folder keeps between reads: its root and where its scan found each model file.
struct DiskFolder {
    fs::path root;
    std::map<std::string, std::string, std::less<>> modelFiles; // file name to path under root
};

[[noreturn]] void unreadable(const std::string& path, const fs::path& shown, const std::string& why) {
    throw ModelCopyError(path, shown.string() + " " + why);
}

// The file at `path` beneath the root: no ".." and no link may lead out of it.
std::optional<Bytes> readBeneath(const fs::path& root, const std::string& path) {
    const fs::path shown = root / path;
    const Descriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        unreadable(path, shown, std::string("can't be read: ") + std::strerror(errno));
    }
    open_how how{};
    // Non-blocking, so a pipe put in the file's place can't stall the read.
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    // EAGAIN: a rename elsewhere in the folder raced the look-up.
    int tries = 0;
    do {
        fd = ::syscall(SYS_openat2, rootFd.get(), path.c_str(), &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || (errno == EAGAIN && ++tries < 8)));
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        if (errno == EXDEV)
            unreadable(path, shown, "leads out of " + root.string() + " through a link or \"..\"");
        unreadable(path, shown, std::string("can't be read: ") + std::strerror(errno));
    }
    const Descriptor file(static_cast<int>(fd));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        unreadable(path, shown, std::string("can't be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) unreadable(path, shown, "isn't an ordinary file");
    const auto tooLarge = [&] {
        unreadable(path, shown, "is larger than " + MapPackage::groupedNumber(fileBytes) + " bytes");
    };
    if (st.st_size > fileBytes) tooLarge();
    Bytes bytes;
    if (const auto error = voveravu::AtomicFile::readUpTo(file.get(), static_cast<std::uint64_t>(st.st_size),
                                                          static_cast<std::uint64_t>(fileBytes) + 1, bytes))
        unreadable(path, shown, "can't be read: " + error.message());
    if (static_cast<std::int64_t>(bytes.size()) > fileBytes) tooLarge();
    return bytes;
}

} // namespace

ModelCopy::Folder ModelCopy::Folder::disk(const fs::path& root) {
    auto state = std::make_shared<DiskFolder>();
    state->root = root;
    const fs::path models = root / "models";
    Folder folder;
    for (const auto& [name, location] : ModelFolder(models).files) {
        const fs::path under = location.lexically_relative(models);
        if (under.empty() || *under.begin() == "..") continue;
        state->modelFiles.emplace(name, std::string(modelsFolder) + under.generic_string());
        if (auto model = plainName(name)) folder.models.insert(std::move(*model));
    }
    folder.file = [state = std::shared_ptr<const DiskFolder>(std::move(state))](const std::string& path) {
        if (path.starts_with(modelsFolder)) {
            const auto found = state->modelFiles.find(std::string_view(path).substr(modelsFolder.size()));
            if (found == state->modelFiles.end()) return std::optional<Bytes>();
            return readBeneath(state->root, found->second);
        }
        return readBeneath(state->root, path);
    };
    return folder;
}

ModelCopy::Folder ModelCopy::Folder::files(std::map<std::string, Bytes, std::less<>> files) {
    Folder folder;
    for (const auto& entry : files)
        if (entry.first.starts_with(modelsFolder))
            if (auto model = plainName(std::string_view(entry.first).substr(modelsFolder.size())))
                folder.models.insert(std::move(*model));
    folder.file = [files = std::make_shared<const std::map<std::string, Bytes, std::less<>>>(
                       std::move(files))](const std::string& path) {
        const auto found = files->find(path);
        return found == files->end() ? std::optional<Bytes>() : std::optional<Bytes>(found->second);
    };
    return folder;
}

} // namespace rovancore
