#include "RovanCore/Models/ChartBook.hpp"

namespace rovancore {

bool ChartBook::isSymbol(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

} // namespace rovancore
