/*
 * Pins down how a bot's effort turns into what is shown of it: a state, a color for its reserve,
 * and the words, symbol and color of each state. The functions take plain values and need no
 * setup, so each test walks a table of inputs and expected results. Many rows sit close to a
 * limit, so moving one or reordering the checks fails on a labelled row.
 */
#include "RovanCore/Bots/BotLook.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace rovancore;
using Flags = rovanwire::RiderState::Flags;
using State = BotLook::State;

// Power is judged as a ratio to ftp: 200/250 = 0.8 is riding, 230/250 = 0.92 is on the front
// unless drafting, 300/250 = 1.2 is attacking. The sprint flag goes before all of this. A reserve
// below 0.06 means cracked, but not at a ratio of 1.08.
TEST(BotLook, StateTable) {
    const Flags none{};
    const struct {
        int power;
        std::optional<double> ftp;
        Flags flags;
        double matches;
        State expected;
        const char* why;
    } cases[] = {
        {300, 250, none, 0.5, State::attacking, "ratio 1.2"},
        {300, 250, Flags::sprinting, 0.5, State::sprinting, "the sprint flag comes first"},
        {300, 250, Flags::sprinting, 0.0, State::sprinting, "sprinting on an empty reserve"},
        {300, 250, Flags::sittingIn, 0.5, State::attacking, "attacking out of the bunch"},
        {200, 250, Flags::sittingIn, 0.5, State::sittingIn, "ratio 0.8 in the bunch"},
        {200, 250, none, 0.5, State::riding, "ratio 0.8"},
        {230, 250, none, 0.5, State::onFront, "ratio 0.92 in the wind"},
        {230, 250, Flags::drafting, 0.5, State::riding, "ratio 0.92 on a wheel"},
        {100, std::nullopt, none, 0.05, State::cracked, "no ftp, reserve below 0.06"},
        {100, std::nullopt, none, 0.06, State::riding, "no ftp, reserve at 0.06"},
        {900, std::nullopt, none, 0.5, State::riding, "no ftp: never attacking or on the front"},
        {270, 250, none, 0.02, State::onFront, "ratio 1.08 on an empty reserve is not cracked"},
        {250, 250, Flags::sittingIn | Flags::drafting, 0.03, State::cracked, "ratio 1.0 on an empty reserve"},
        {57, 40, none, 0.5, State::onFront, "an ftp of 40 W counts as 50 W (ratio 1.14)"},
        {57, 0.0, none, 0.5, State::onFront, "an ftp of 0 W counts as 50 W"},
        {58, 51, none, 0.5, State::onFront, "an ftp above 50 W is taken as it is (ratio 1.14, not 1.16)"},
        {200, std::numeric_limits<double>::quiet_NaN(), none, 0.5, State::riding, "an ftp that is no number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BotLook::state(c.power, c.ftp, c.flags, c.matches), c.expected) << c.why;
}

// Two straight blends meet at 0.5, each channel on its own. At 0.25, halfway from red to amber,
// green is (46 + 196) / 2 = 121 or 0x79 and blue (77 + 61) / 2 = 69 or 0x45. Values outside 0 to 1
// are held at the ends, and a reserve that is no number counts as empty.
TEST(BotLook, ReserveColorRunsFromRedThroughAmberToGreen) {
    const struct {
        double reserve;
        std::uint32_t expected;
    } cases[] = {
        {-1, 0xFF2E4D},  {0, 0xFF2E4D},    {0.25, 0xFF7945},
        {0.5, 0xFFC43D}, {0.75, 0x9EE26C}, // green 225.5 and blue 107.5 round away from zero
        {1, 0x3DFF9A},   {2, 0x3DFF9A},    {std::numeric_limits<double>::quiet_NaN(), 0xFF2E4D},
    };
    for (const auto& c : cases) {
        // Room for six digits and the closing null; a result with bits above the lower 24 would
        // print longer and fail the comparison.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", BotLook::reserveColor(c.reserve));
        char expected[8];
        std::snprintf(expected, sizeof expected, "%06X", c.expected);
        EXPECT_STREQ(hex, expected) << "reserve " << c.reserve;
    }
}

TEST(BotLook, StateFacts) {
    const struct {
        State state;
        const char *raw, *title, *symbol;
        std::uint32_t color;
    } table[] = {
        {State::riding, "riding", "Riding", "bicycle", 0x9AA6FF},
        {State::sittingIn, "sittingIn", "Sitting in", "arrow.down.right.and.arrow.up.left", 0x22E4FF},
        {State::onFront, "onFront", "On the front", "wind", 0xFFD166},
        {State::attacking, "attacking", "Attacking", "bolt.fill", 0xFF2E88},
        {State::sprinting, "sprinting", "Sprinting", "flag.checkered", 0xFF8A3D},
        {State::cracked, "cracked", "Cracked", "battery.0percent", 0xFF2E4D},
    };
    // The loop below indexes both lists with one counter, so a different length has to end the
    // test here.
    ASSERT_EQ(std::size(table), BotLook::allStates.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        EXPECT_EQ(BotLook::allStates[i], row.state);
        EXPECT_EQ(toRaw(row.state), row.raw);
        EXPECT_EQ(botLookStateFromRaw(row.raw), row.state);
        EXPECT_EQ(title(row.state), row.title);
        EXPECT_EQ(symbol(row.state), row.symbol);
        EXPECT_EQ(color(row.state), row.color) << row.raw;
    }
    // Raw names match by exact text: another case, a hyphen or a trailing space gives no state
    // instead of a default.
    for (const char* refused : {"Riding", "sitting-in", "on the front", "cracked ", ""})
        EXPECT_FALSE(botLookStateFromRaw(refused)) << refused;
}
