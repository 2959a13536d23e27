// One line of the activity log, the bots' log or a race's commentary.
#pragma once

#include "VoverAvu/Support/Uuid.hpp"

#include <string>

namespace monitor {

struct LogLine {
    voveravu::Uuid id;
    double at = 0;      // seconds since 1970
    std::string symbol; // the symbol shown beside the line
    std::string text;
};

} // namespace monitor
