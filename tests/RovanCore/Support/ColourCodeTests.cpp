/*
 * Checks colour codes in both directions: text is parsed to a 24-bit number or to a Problem, and a
 * number is written as hex or rgb text or split into bytes and fractions. The parse table compares
 * plain strings, because show() turns either outcome of a parse into text. The remaining tests use
 * fixed values and round trips and share no state, so they can run in any order.
 */
#include "RovanCore/Support/ColourCode.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;
using Problem = ColourCode::Problem;

namespace {

// Folds both alternatives into one string, so a single expected column serves good codes and bad
// ones: a colour comes back as "#FF8800", a failure as its enumerator's name.
std::string show(const std::variant<std::uint32_t, Problem>& parsed) {
    if (auto* colour = std::get_if<std::uint32_t>(&parsed)) return ColourCode::hex(*colour);
    switch (std::get<Problem>(parsed)) {
    case Problem::empty:
        return "empty";
    case Problem::notACode:
        return "notACode";
    case Problem::outOfRange:
        return "outOfRange";
    }
    // Reached when the enum holds a value without a case above; the text matches no expected
    // entry, so the row fails visibly.
    return "?";
}

} // namespace

// A fault in the form outranks a fault in the range: "rgb(256, 0, 0)" is outOfRange, but "rgb(256,
// 0, x)" is notACode.
TEST(ColourCode, Parse) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "empty"},
        {"   \t\n", "empty"},
        {"\u3000\u00A0", "empty"}, // Unicode white space
        {"#", "notACode"},
        {"#FF8800", "#FF8800"},
        {"ff8800", "#FF8800"},
        {"  #ff8800 \n", "#FF8800"},
        {"\u2003#Ff8800\u3000", "#FF8800"},
        {"#f80", "#FF8800"},
        {"#a5f", "#AA55FF"},
        {"f80", "notACode"},
        {"#ff880", "notACode"},
        {"#ff88000", "notACode"},
        {"#gg0000", "notACode"},
        {"##ff8800", "notACode"},
        {"#ff 8800", "notACode"},
        {"#ff8800\u00E9", "notACode"},
        {"rgb(255, 136, 0)", "#FF8800"},
        {"RGB(255,136,0)", "#FF8800"},
        {"rgb (255 ,136, 0 )", "#FF8800"},
        {"rgb\t(\t1,\t2,\t3\t)", "#010203"},
        {"rgb(256, 0, 0)", "outOfRange"},
        {"rgb(-1, 0, 0)", "outOfRange"},
        {"rgb(0255, 0, 0)", "outOfRange"},
        {"rgb(99999999999999999999999, 0, 0)", "outOfRange"},
        {"rgb(-0, 0, 0)", "#000000"},
        {"rgb(-00, 007, 255)", "#0007FF"},
        {"rgb(256, 0, x)", "notACode"},
        {"rgb(1, 2)", "notACode"},
        {"rgb(1, 2, 3, 4)", "notACode"},
        {"rgb(1,,3)", "notACode"},
        {"rgb(1, 2, 3", "notACode"},
        {"rgb(1 2, 3, 4)", "notACode"},
        {"rgb(1, -, 3)", "notACode"},
        {"rgb(1, +2, 3)", "notACode"},
        {"rgb()", "notACode"},
        {"rgb(", "notACode"},
        {"rgb", "notACode"},
        {"rgb(1, 2, 3)x", "notACode"},
        {"rgb(1, 2, 3) ", "#010203"}, // trimmed first
        {"rgba(1, 2, 3)", "notACode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(ColourCode::parse(c.text)), c.expected) << '"' << c.text << '"';
    // The short form doubles each digit, f 8 0 to FF 88 00. This call returns an optional, so a
    // failed parse loses its reason and gives nullopt.
    EXPECT_EQ(ColourCode::colour("#f80"), 0xFF8800u);
    EXPECT_EQ(ColourCode::colour("rgb(1, 2)"), std::nullopt);
}

TEST(ColourCode, WriteAndSplit) {
    EXPECT_EQ(ColourCode::hex(0xFF8800), "#FF8800");
    EXPECT_EQ(ColourCode::hex(0x0000FF), "#0000FF");
    EXPECT_EQ(ColourCode::hex(0xAB123456), "#123456"); // only the low 24 bits
    EXPECT_EQ(ColourCode::rgb(0xFF8800), "rgb(255, 136, 0)");
    EXPECT_EQ(ColourCode::bytes(0x123456), (ColourCode::Bytes{0x12, 0x34, 0x56}));
    // Compared exactly, without a tolerance: 0x33 is 51, and 51 / 255 is 0.2.
    EXPECT_EQ(ColourCode::components(0xFF0033), (ColourCode::Components{1.0, 0.0, 0.2}));
    // Each written form must read back to the number it came from, including black and small bytes
    // such as 0x0A, whose leading zero the hex text must keep.
    for (std::uint32_t colour : {0x000000u, 0xFFFFFFu, 0x0A0B0Cu, 0xFF8800u}) {
        EXPECT_EQ(ColourCode::colour(ColourCode::hex(colour)), colour);
        EXPECT_EQ(ColourCode::colour(ColourCode::rgb(colour)), colour);
        auto c = ColourCode::components(colour);
        EXPECT_EQ(ColourCode::colour(c.red, c.green, c.blue), colour);
    }
}

TEST(ColourCode, FromComponents) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ColourCode::colour(1, 0.5, 0), 0xFF8000u); // 127.5 rounds up
    // Parts above 1 are held at 1, which gives the byte 255.
    EXPECT_EQ(ColourCode::colour(7, 2, 1.0000001), 0xFFFFFFu);
    // Negative parts and NaN both end as 0.
    EXPECT_EQ(ColourCode::colour(-1, nan, -0.0), 0x000000u);
    EXPECT_EQ(ColourCode::colour(inf, -inf, 0.001), 0xFF0000u);
    // Each part is scaled by 255 and rounded: 0.51 gives 1, 0.4845 gives 0 and 0.765 gives 1.
    EXPECT_EQ(ColourCode::colour(0.002, 0.0019, 0.003), 0x010001u);
}

// An empty entry and a malformed one share a message that shows the accepted forms; a number out
// of range gets the limits instead.
TEST(ColourCode, ProblemMessages) {
    EXPECT_EQ(ColourCode::message(Problem::empty), "Not a colour code. Type #RRGGBB or rgb(R, G, B).");
    EXPECT_EQ(ColourCode::message(Problem::notACode), "Not a colour code. Type #RRGGBB or rgb(R, G, B).");
    EXPECT_EQ(ColourCode::message(Problem::outOfRange), "R, G and B each go from 0 to 255.");
}
