// Lower and upper case in the root locale: the same result for every user, whatever language the
// interface speaks (no Turkish dotless i, no Lithuanian accents), and full mappings ("ß" upper-
// cases to "SS"). Stateless; any thread may call these.
#pragma once

#include <string>
#include <string_view>

namespace rovancore {

// Ill-formed UTF-8 is repaired to U+FFFD first.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

} // namespace rovancore
