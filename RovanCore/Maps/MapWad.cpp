#include "RovanCore/Maps/MapWad.hpp"

namespace rovancore {

bool MapWad::isName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64 || name[0] == '-' || name[0] == '_') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}

} // namespace rovancore
