#include "RovanCore/Maps/MapText.hpp"

namespace rovancore {

bool MapText::isIdentifier(std::string_view s) noexcept {
    if (s.size() < 2 || s.size() > 40 || s.front() == '-') return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

} // namespace rovancore
