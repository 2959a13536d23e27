/*
 * Maps activities to their texts and back through one shared array, listed in the enum's case
 * order, so both directions agree on the same wording.
 */
#include "RovanCore/Bots/BotActivity.hpp"

#include "RovanCore/Support/RawTexts.hpp"

namespace rovancore {
namespace {

constexpr std::array<std::string_view, 5> activityTexts{"Free ride", "In the pen", "Racing", "Finished",
                                                        "Group ride"};

} // namespace

std::string_view toRaw(BotActivity activity) {
    return textOf(activityTexts, activity);
}

std::optional<BotActivity> botActivityFromRaw(std::string_view raw) {
    return fromTexts<BotActivity>(activityTexts, raw);
}

} // namespace rovancore
