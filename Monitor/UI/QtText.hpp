// The model's texts as the window's widgets take them: its own UTF-8 text, and a translated key.
#pragma once

#include "RovanCore/Language/Language.hpp"

#include <QString>

#include <string>
#include <string_view>

namespace monitor {

inline QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

inline QString translated(std::string_view key) {
    return QString::fromStdString(rovancore::tr(key));
}

} // namespace monitor
