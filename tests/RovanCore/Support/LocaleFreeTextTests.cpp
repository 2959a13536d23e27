/*
 * Runs the number, hash, Base64, JSON and Unicode helpers twice, once under the locale in force
 * and once under a German one, and demands identical lists. No expected text is written down: the
 * first run is the reference for the second. The locale belongs to the whole process, so the test
 * puts the earlier one back before it compares.
 */
#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

using namespace rovancore;
using namespace voveravu;

namespace {

// Every helper's text output, and what each reads from text, as one list of strings.
std::vector<std::string> outputs() {
    std::vector<std::string> out;
    for (const double x : {2.5, -1234567.891, 0.125, 1e-7, 1e300, -0.0}) {
        for (int decimals = 0; decimals < 4; ++decimals)
            out.push_back(fixedText(x, decimals));
        out.push_back(shortestText(x));
    }
    out.push_back(shortestText(1.5f));
    for (const char* text : {"2.5", "2,5", "1e3", "-0.75", "1.234,5", "0x1.8p1", "inf"}) {
        const auto number = parseNumber(text);
        const auto decimal = parseDecimal(text);
        // A rejected text is recorded as "none", so the comparison covers which texts are accepted
        // as well as the values read.
        out.push_back(number ? fixedText(*number, 6) : "none");
        out.push_back(decimal ? fixedText(*decimal, 6) : "none");
    }
    out.push_back(integerText(std::int64_t{-1234567}));
    out.push_back(parseInt64("1234567") ? "1234567" : "none");
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the e would become part of \x9F.
    out.push_back(std::to_string(hashValueStable("Stra\xC3\x9F"
                                                 "e")));
    out.push_back(base64Encode(toBytes("2,5")));
    out.push_back(JSONEmit::sortedCompact(JSONValue::makeObject({{"b", 2.5}, {"a", 1e-7}, {"c", 1234567}})));
    out.push_back(JSONEmit::orderedCompact(JSONValue::makeObject({{"b", 0.1}, {"a", -3.25}})));
    const std::string text = "I\xC4\xB0 Stra\xC3\x9F"
                             "e e\xCC\x81";
    out.push_back(lowercased(text));
    out.push_back(uppercased(text));
    out.push_back(toNFC(text));
    out.push_back(std::to_string(graphemeCount(text)));
    out.push_back(std::string(graphemePrefix(text, 4)));
    return out;
}

} // namespace

// The C locale's decimal comma (set by Qt from the user's environment) must change no byte.
TEST(LocaleFreeText, OutputsAreTheSameUnderAGermanLocale) {
    const std::vector<std::string> before = outputs();
    // Copied into a string at once, since a later setlocale call may overwrite the buffer it
    // returned.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (tools/setup)";
    // The locale took hold: the C library now reads a decimal comma.
    const double comma = std::strtod("2,5", nullptr);
    const std::vector<std::string> after = outputs();
    std::setlocale(LC_ALL, previous.c_str());
    // With a decimal point in force strtod would stop at the comma and give 2, and the comparison
    // below would prove nothing.
    EXPECT_EQ(comma, 2.5);
    EXPECT_EQ(after, before);
}
