// The rules with which race fields are filled with bots made for one race. So far: the field
// sizes, the slot count and the timing every peer applies alike.
#pragma once

#include <cstdint>

namespace rovancore {

struct FieldFill final {
    FieldFill() = delete;

    // Field sizes: a server fills a category race to serverField and a race without a category
    // to openField; a rider's device fills to deviceField.
    static constexpr std::int64_t serverField = 24;
    static constexpr std::int64_t openField = 30;
    static constexpr std::int64_t deviceField = 12;
    // Most slots a race has.
    static constexpr std::int64_t places = 40;
    // Most fill riders one device runs at once.
    static constexpr std::int64_t perDevice = 8;
    // Seconds: servers fill races starting sooner than serverFrom; the first device's turn comes
    // deviceFrom before the start, each further device's deviceStep closer, never closer than
    // lastTurn; a fill rider unwanted for longer than settle leaves the pen.
    static constexpr double serverFrom = 180;
    static constexpr double deviceFrom = 25;
    static constexpr double deviceStep = 6;
    static constexpr double lastTurn = 3;
    static constexpr double settle = 4;
};

} // namespace rovancore
