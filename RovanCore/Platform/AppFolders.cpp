#include "RovanCore/Platform/AppFolders.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path homeFolder() {
    if (auto home = absoluteVariable("HOME")) return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    // No home anywhere: the working folder is the one place left that the user chose.
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? fs::path(".") : here;
}

fs::path xdgFolder(const char* variable, const char* underHome) {
    if (auto base = absoluteVariable(variable)) return *base / AppFolders::folderName;
    return homeFolder() / underHome / AppFolders::folderName;
}

} // namespace

AppFolders AppFolders::fromEnvironment(const std::optional<fs::path>& dataOverride) {
    AppFolders folders;
    folders.config = xdgFolder("XDG_CONFIG_HOME", ".config");
    folders.data = dataOverride ? *dataOverride : xdgFolder("XDG_DATA_HOME", ".local/share");
    return folders;
}

} // namespace rovancore
