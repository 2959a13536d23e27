// The login item as the desktop knows it: an XDG autostart entry "rovan-server.desktop" in
// $XDG_CONFIG_HOME/autostart that starts the program at login. The entry being there is the
// registration; switching on writes it (again only when its text differs), switching off removes it.
#pragma once

#include "Monitor/LoginItem.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace monitor {

class AutostartLoginItem final : public LoginItem {
public:
    static constexpr std::string_view fileName = "rovan-server.desktop";

    // `folder`: the autostart folder; `program`: the absolute path the entry starts.
    AutostartLoginItem(std::filesystem::path folder, std::filesystem::path program);
    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
    static std::filesystem::path standardFolder();

    std::optional<std::string> set(bool on) override;
    bool registered() const override;

    std::filesystem::path file() const { return folder_ / fileName; }
    // The entry's text for the program.
    static std::string entryText(const std::filesystem::path& program);
    // One argument of an Exec= value: quoted where it holds a reserved character, with the escapes
    // of a desktop entry's string values applied after ("%" as "%%").
    static std::string execArgument(std::string_view argument);

private:
    std::filesystem::path folder_;
    std::filesystem::path program_;
};

} // namespace monitor
