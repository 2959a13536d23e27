/*
 * Works out the program's folders afresh at each call; no result is cached, so a changed
 * environment shows in the next call. Environment variables pass through absoluteVariable before a
 * path is built on them. The config and data folders ask home() for a base when their own XDG
 * variable gives none, while documents() takes the home folder from its caller and scans
 * user-dirs.dirs line by line through userDir.
 */
#include "RovanCore/Platform/AppFolders.hpp"

#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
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

// The value of a "NAME=\"...\"" line of user-dirs.dirs, as xdg-user-dirs writes it: "$HOME" with
// an optional "/..." after it, or an absolute path; a backslash keeps the character after it.
std::optional<fs::path> userDir(std::string_view line, std::string_view name, const fs::path& home) {
    // `line` is this function's own view, so the parse simply eats it from the front; the caller's
    // text stays as it was.
    const auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skipBlanks();
    // A prefix is enough here because "=" must follow: a longer name that starts the same fails at
    // that check, and a "#" comment line fails at this one.
    if (!line.starts_with(name)) return std::nullopt;
    line.remove_prefix(name.size());
    skipBlanks();
    if (!line.starts_with('=')) return std::nullopt;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);
    bool underHome = false;
    if (line.starts_with("$HOME")) {
        line.remove_prefix(5);
        // The variable's name has to end here: "$HOMEX/a" is refused, not read as home plus "X/a".
        if (!line.starts_with('/') && !line.starts_with('"')) return std::nullopt;
        underHome = true;
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }
    std::string rest;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            // For "$HOME/Docs" `rest` is "/Docs". Its leading slashes must go, since joining an
            // absolute path with `/` would drop `home` altogether; "$HOME/" leaves nothing and
            // gives `home` itself.
            if (!underHome) return fs::path(rest);
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return rest.empty() ? home : home / rest;
        }
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        rest += line[i];
    }
    return std::nullopt; // no closing quote
}

} // namespace

std::optional<fs::path> AppFolders::accountHome() {
    // getpwuid_r puts the entry's strings in this buffer, so it must live until the path is copied
    // out at the return.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/' || !voveravu::isValidUTF8(found->pw_dir))
        return std::nullopt;
    return fs::path(found->pw_dir);
}

fs::path AppFolders::home() {
    if (auto home = absoluteVariable("HOME")) return *home;
    if (auto home = accountHome()) return *home;
    // No home anywhere: the working folder is the one place left that the user chose.
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? fs::path(".") : here;
}

fs::path AppFolders::documents(const fs::path& home) {
    const fs::path config = absoluteVariable("XDG_CONFIG_HOME").value_or(home / ".config");
    const auto file = voveravu::AtomicFile::read(config / "user-dirs.dirs", 65'536);
    std::optional<fs::path> found;
    if (file.status == voveravu::FileRead::Status::ok) {
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        std::size_t start = 0;
        // A last line without a newline ends at the text's size, and the step past it ends the
        // loop: "a\nb" gives [0,1) and [2,3), then start is 4.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            // A later line for the same folder wins, as in xdg-user-dirs' own reader.
            if (auto dir = userDir(text.substr(start, end - start), "XDG_DOCUMENTS_DIR", home)) found = dir;
            start = end + 1;
        }
    }
    return found.value_or(home / "Documents");
}

namespace {

fs::path xdgFolder(const char* variable, const char* underHome) {
    if (auto base = absoluteVariable(variable)) return *base / AppFolders::folderName;
    return AppFolders::home() / underHome / AppFolders::folderName;
}

} // namespace

AppFolders AppFolders::fromEnvironment(const std::optional<fs::path>& dataOverride) {
    AppFolders folders;
    folders.config = xdgFolder("XDG_CONFIG_HOME", ".config");
    // An override is used as it stands: no folderName is added and it need not be absolute.
    folders.data = dataOverride ? *dataOverride : xdgFolder("XDG_DATA_HOME", ".local/share");
    return folders;
}

} // namespace rovancore
