// Network names of custom maps: route@map parsing and the one-byte channel.
#include "RovanCore/Courses/CustomMapNet.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using rovancore::CustomMapNet;

namespace {

// Pads with zeros to the 64 digits a map id needs. The start must not be longer than 64, because
// the unsigned subtraction would wrap round.
std::string mapID(std::string_view start) {
    return std::string(start) + std::string(64 - start.size(), '0');
}

} // namespace

TEST(CustomMapNet, Parse) {
    const std::string id = mapID("c0ffee");
    const struct {
        std::string text;
        bool parses;
        const char* why;
    } cases[] = {
        {"loop@" + id, true, "route and map"},
        {"a-@" + id, true, "trailing hyphen in the route"},
        {"a@" + id, false, "one-character route"},
        {"-loop@" + id, false, "route beginning with a hyphen"},
        {"loop@" + id + "@x", false, "two @"},
        {"loop@@" + id, false, "empty middle piece"},
        {"loop" + id, false, "no @"},
        {"loop@" + mapID("C0FFEE"), false, "upper-case map id"},
        {"loop@" + id.substr(1), false, "63 digits"},
        {"loop@" + id + "0", false, "65 digits"},
        {"Loop@" + id, false, "upper-case route"},
        {"@" + id, false, "empty route"},
    };
    // Names that parse are also joined again and must give the same text, so parsing may not trim
    // or change case.
    for (const auto& c : cases) {
        const auto parsed = CustomMapNet::parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.parses) << c.why;
        if (parsed) {
            EXPECT_EQ(CustomMapNet::name(parsed->route, parsed->mapID), c.text) << c.why;
        }
    }
    EXPECT_EQ(CustomMapNet::parse("loop@" + id), (CustomMapNet::RouteName{"loop", id}));
    // Joining accepts pieces that parse would refuse, such as a one-character route; callers must
    // check them first.
    EXPECT_EQ(CustomMapNet::name("x", "y"), "x@y") << "no checks";
}

// The first two hex digits form a byte, and the valid rows fit 64 plus that byte modulo 64: ff is
// 255, remainder 63, channel 127. Results stay within 64 to 127. Short or non-hex ids give 64, and
// upper case is read here although parse refuses it.
TEST(CustomMapNet, Channels) {
    const struct {
        std::string id;
        int channel;
    } cases[] = {
        {mapID("ff"), 127}, {mapID("40"), 64},  {mapID("00"), 64}, {mapID("3f"), 127}, {mapID("41"), 65},
        {mapID("zz"), 64},  {mapID("FF"), 127}, {"f", 64},         {"", 64},           {"\u00E9f", 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomMapNet::channel(c.id), c.channel) << c.id;
}
