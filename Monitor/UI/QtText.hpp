// The model's texts as the window's widgets take them: its own UTF-8 text, and a translated key.
#pragma once

#include "RovanCore/Language/Language.hpp"

#include <QString>

#include <string>
#include <string_view>

namespace monitor {

inline QString text(const std::string& value) {
    return QString::fromStdString(value);
}

inline QString translated(std::string_view key) {
    return QString::fromStdString(rovancore::tr(key));
}

} // namespace monitor
