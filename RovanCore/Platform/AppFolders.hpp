// Where the program keeps its files: settings in $XDG_CONFIG_HOME/rovan-server (default
// ~/.config/rovan-server), stored data in $XDG_DATA_HOME/rovan-server (default
// ~/.local/share/rovan-server). The program may point the data folder elsewhere (a command-line
// option, used by tests). Nothing is created here: writers create folders (0700) as they save.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace rovancore {

struct AppFolders {
    static constexpr std::string_view folderName = "rovan-server";

    std::filesystem::path config;
    std::filesystem::path data;

    // From the environment as it is now. A variable that is unset, empty or not an absolute path
    // counts as absent; without HOME the password database gives the home folder.
    static AppFolders
    fromEnvironment(const std::optional<std::filesystem::path>& dataOverride = std::nullopt);

    // The home folder: $HOME when it is an absolute path, else the password database's entry for
    // the process's user, else the working folder.
    static std::filesystem::path home();
    // The home folder the password database records for the process's user; none without an entry
    // or when its path is empty, not absolute or not valid UTF-8.
    static std::optional<std::filesystem::path> accountHome();
    // The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in $XDG_CONFIG_HOME (default
    // home/.config) when the file gives one as "$HOME/..." or an absolute path, else home/Documents.
    static std::filesystem::path documents(const std::filesystem::path& home);
};

} // namespace rovancore
