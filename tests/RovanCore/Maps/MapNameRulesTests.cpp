// The name rules of package files, package entries, chart symbols, identifiers and map ids: each
// passes only a single safe file-name component, so a file named after map content can never
// climb out of its folder.
#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace rovancore;

namespace {

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

} // namespace

TEST(MapNameRules, Tables) {
    const struct {
        std::string s;
        bool name, entry, symbol;
        const char* why;
    } cases[] = {
        {"oak-2_b", true, true, false, "letters, digits, hyphen, underscore"},
        {"mountain.2.fill", false, true, true, "dots"},
        {"a", true, true, true, "one byte"},
        {"-oak", false, false, false, "leading hyphen"},
        {"_oak", false, true, false, "leading underscore"},
        {".a", false, false, false, "leading dot"},
        {"Oak", false, false, false, "upper case"},
        {"oak tree", false, false, false, "space"},
        {"star-fill", true, true, false, "a symbol has no hyphen"},
        {"", false, false, false, "empty"},
        {repeat('a', 64), true, true, true, "64 bytes"},
        {repeat('a', 65), false, false, false, "65 bytes"},
        {"\u00E9t\u00E9", false, false, false, "non-ASCII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapWad::isName(c.s), c.name) << c.why;
        EXPECT_EQ(MapPackage::isEntryName(c.s), c.entry) << c.why;
        EXPECT_EQ(MapText::isSymbol(c.s), c.symbol) << c.why;
    }
}

TEST(MapNameRules, OnlyOneSafePathComponent) {
    const std::string hostile[] = {
        ".", "..",  "../theme", "a/../b", "/etc", "models/oak", "a\\b", "..\\x", std::string("a\0b", 3),
        "~", "a:b", "%2e%2e",   "a\nb",   " a",   "a ",
    };
    for (const std::string& s : hostile) {
        EXPECT_FALSE(MapWad::isName(s)) << s;
        EXPECT_FALSE(MapPackage::isEntryName(s)) << s;
        EXPECT_FALSE(MapText::isSymbol(s)) << s;
        EXPECT_FALSE(MapText::isIdentifier(s)) << s;
        EXPECT_FALSE(MapText::isNodeID(s)) << s;
        EXPECT_FALSE(CustomMapNet::isMapID(s)) << s;
    }
    // Dots inside a name are fine: "a..b" is one component, never a step up.
    EXPECT_TRUE(MapPackage::isEntryName("a..b"));
}
