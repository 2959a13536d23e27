/*
 * Reads the kernel's argument block whole and only then cuts it into owned strings, so the
 * splitting also works on bytes from elsewhere.
 */
#include "RovanCore/Support/ProcessArguments.hpp"

#include <fstream>
#include <iterator>

namespace rovancore {

std::vector<std::string> splitCommandLine(std::string_view bytes) {
    std::vector<std::string> arguments;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        arguments.emplace_back(bytes.substr(0, end));
        // No NUL left means this was the last argument; "a\0b\0" instead empties the view and ends
        // the loop.
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return arguments;
}

std::vector<std::string> processArguments() {
    // The file reports no size: read it to its end.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file) return {};
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return {};
    return splitCommandLine(bytes);
}

} // namespace rovancore
