/*
 * Keeps a desktop autostart entry in step with the login item switch, with the file's presence as
 * the state: the object itself holds just the folder and program paths. Switching on builds the
 * entry's text, compares it with the file and writes on a difference; switching off removes the
 * file if it is there. The program path passes through two layers of escaping on its way into the
 * Exec line. A failure comes back as a message, and no value means success.
 */
#include "Monitor/AutostartLoginItem.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <system_error>

namespace monitor {

namespace {

// Bounds how much of an existing entry is read for the comparison in set().
constexpr std::uint64_t maxEntryBytes = 64 * 1024;

} // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path folder, std::filesystem::path program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

std::filesystem::path AutostartLoginItem::standardFolder() {
    return rovancore::AppFolders::fromEnvironment().config.parent_path() / "autostart";
}

std::string AutostartLoginItem::execArgument(std::string_view argument) {
    // The quoting rule of the Exec key first...
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#`()";
    std::string quoted;
    // An empty argument is quoted too, since it would otherwise vanish from the command line.
    if (argument.empty() || argument.find_first_of(reserved) != std::string_view::npos) {
        quoted += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = argument;
    }
    // ...then the escapes of every string value, and "%" kept from being read as a field code.
    std::string out;
    // The order matters: backslashes added by the quoting have to be doubled here as well. For
    // /a$b the first pass gives "/a\$b" and this one "/a\\$b", both with the quotes.
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '%':
            out += "%%";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string AutostartLoginItem::entryText(const std::filesystem::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rovan Server\n"
           "Comment=Relay and monitor of the Rovan riders' network\n"
           "Exec=" +
           execArgument(program.string()) +
           "\n"
           "Terminal=false\n"
           "Categories=Network;\n";
}

bool AutostartLoginItem::registered() const {
    std::error_code error;
    return std::filesystem::is_regular_file(file(), error);
}

std::optional<std::string> AutostartLoginItem::set(bool on) {
    if (on) {
        const auto text = entryText(program_);
        const auto read = voveravu::AtomicFile::read(file(), maxEntryBytes);
        // Any status other than ok falls through to the write, so the first switch-on creates the
        // entry.
        if (read.status == voveravu::FileRead::Status::ok &&
            std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()) == text)
            return std::nullopt;
        const voveravu::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (const auto error =
                voveravu::AtomicFile::write(file(), bytes, voveravu::AtomicFile::Access::shared))
            return "Couldn't add Rovan Server to your login items: couldn't write " + file().string() + ": " +
                   error.message();
        return std::nullopt;
    }
    if (!registered()) return std::nullopt;
    std::error_code error;
    // remove() returns false without an error when the file has gone since the check above, and
    // that counts as success.
    if (!std::filesystem::remove(file(), error) && error)
        return "Couldn't remove Rovan Server from your login items: couldn't remove " + file().string() +
               ": " + error.message();
    return std::nullopt;
}

} // namespace monitor
