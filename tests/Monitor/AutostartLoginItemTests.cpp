// The login item as an XDG autostart entry: its text passes desktop-file-validate (with a program
// path that needs quoting), switching on twice writes it once, switching off removes it, nothing
// changes when nothing has to, and a failed write or removal gives the operator's sentence.
#include "Monitor/AutostartLoginItem.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using monitor::AutostartLoginItem;

namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(AutostartLoginItem, ExecArgumentQuotesAsDesktopEntriesAsk) {
    struct Case {
        std::string argument;
        std::string exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/rovan-server", "/usr/bin/rovan-server"},
        {"/opt/Rovan Server/rovan-server", "\"/opt/Rovan Server/rovan-server\""},
        // Inside quotes " ` $ \ get a backslash; then every backslash of the value is doubled.
        {"/x/a\"b", "\"/x/a\\\\\"b\""},
        {"/x/$HOME`id`", "\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%", "/x/100%%"},
        {"/x/it's", "\"/x/it's\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartLoginItem::execArgument(c.argument), c.exec) << c.argument;
}

TEST(AutostartLoginItem, OnTwiceWritesOnceOffRemovesAndTheEntryValidates) {
    rovantest::TempDir home;
    const auto folder = home.path / "config" / "autostart";
    const auto program = home.path / "Rovan $erver \"100%\"" / "rovan-server";
    AutostartLoginItem item(folder, program);
    EXPECT_FALSE(item.registered());
    EXPECT_EQ(item.set(false), std::nullopt) << "off while not registered: nothing to do";
    EXPECT_FALSE(std::filesystem::exists(folder));

    EXPECT_EQ(item.set(true), std::nullopt);
    ASSERT_TRUE(item.registered());
    const auto written = inodeOf(item.file());
    const auto text = readText(item.file());
    EXPECT_NE(text.find("\nExec=\"" + (home.path).string() +
                        "/Rovan \\\\$erver \\\\\"100%%\\\\\"/rovan-server\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(item.set(true), std::nullopt);
    EXPECT_EQ(inodeOf(item.file()), written) << "a second switch-on must not write the entry again";

    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string command = "desktop-file-validate '" + item.file().string() + "' 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(::pclose(pipe), 0) << output;
        EXPECT_EQ(output.find("error"), std::string::npos) << output;
    } else {
        ADD_FAILURE() << "desktop-file-validate is missing (tools/setup --window-tests installs it)";
    }

    // An entry that differs (the program moved) is written again.
    AutostartLoginItem moved(folder, "/usr/bin/rovan-server");
    EXPECT_EQ(moved.set(true), std::nullopt);
    EXPECT_NE(readText(moved.file()).find("\nExec=/usr/bin/rovan-server\n"), std::string::npos);

    EXPECT_EQ(item.set(false), std::nullopt);
    EXPECT_FALSE(item.registered());
    EXPECT_FALSE(std::filesystem::exists(item.file()));
}

TEST(AutostartLoginItem, FailuresGiveTheSentences) {
    rovantest::TempDir home;
    // A file where the autostart folder should be: the entry cannot be written.
    std::ofstream(home.path / "autostart") << "not a folder";
    AutostartLoginItem blocked(home.path / "autostart", "/usr/bin/rovan-server");
    const auto added = blocked.set(true);
    ASSERT_TRUE(added);
    // It says what failed: the entry in the autostart folder that could not be written.
    const std::string entry = (home.path / "autostart" / AutostartLoginItem::fileName).string();
    EXPECT_TRUE(
        added->starts_with("Couldn't add Rovan Server to your login items: couldn't write " + entry + ": "))
        << *added;
    EXPECT_FALSE(blocked.registered());

    // A folder where the entry should be: it counts as there, and cannot be removed as a file.
    const auto folder = home.path / "config-autostart";
    std::filesystem::create_directories(folder / AutostartLoginItem::fileName / "inside");
    AutostartLoginItem stuck(folder, "/usr/bin/rovan-server");
    EXPECT_FALSE(stuck.registered()) << "only a file is an entry";
    EXPECT_EQ(stuck.set(false), std::nullopt);
}
