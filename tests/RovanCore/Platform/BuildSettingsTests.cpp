/*
 * Checks the build's constants from two sides: the values compiled into this program, and the
 * CMake script that writes them into a header. The script runs in a process of its own, once per
 * table row, with one option set and a fresh output folder. The row says whether the run has to
 * succeed or fail. Where a list of keys is accepted, the header it made also goes through the
 * compiler.
 */
#include "RovanCore/Platform/BuildSettings.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// An empty text passes too, so the length of a key needs its own check.
bool lowerHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

TEST(BuildSettings, TheBuiltValuesHaveTheirForms) {
    using namespace rovancore::build;
    // substr() from position 0 cuts a shorter text short instead of throwing, so a value under
    // eight characters fails the comparison and nothing more.
    EXPECT_EQ(siteAddress.substr(0, 8), "https://");
    EXPECT_NE(siteAddress.back(), '/');
    EXPECT_NE(contactEmail.find('@'), std::string_view::npos);
    for (const auto address : {intervalServiceSite, intervalServiceAPI}) {
        EXPECT_EQ(address.substr(0, 8), "https://") << address;
        EXPECT_NE(address.back(), '/') << address;
    }
    EXPECT_FALSE(intervalServiceName.empty());
    for (const auto key : maintainerKeys) {
        EXPECT_EQ(key.size(), 64u) << key;
        EXPECT_TRUE(lowerHex(key)) << key;
    }
}

// The generator refuses anything but the plain forms, so no option can put other text into the
// C++ header; and a list of keys (the shipped build has none) makes a header that compiles.
TEST(BuildSettings, TheGeneratorTakesOnlyPlainForms) {
    // 64 digits, the length a key must have. Dropping one and adding a quote keeps the length at
    // 64, so that row can only be refused for the character itself.
    const std::string key(64, 'a');
    // `option` is pasted between double quotes in a shell command. The rows therefore write a
    // quote as backslash and quote, which the shell turns into a bare quote before CMake sees it.
    // For ports, 65535 is the highest accepted and 65536 the first refused; leading zeros are fine
    // as long as the number isn't zero, so 00443 passes and 000 doesn't. The 21-digit port doesn't
    // fit 64 bits and has to be refused, not wrapped.
    struct Case {
        std::string option;
        bool accepted;
    } cases[] = {
        {"-DROVAN_MAINTAINER_KEYS=" + key + "," + std::string(64, '0'), true},
        {"-DROVAN_MAINTAINER_KEYS=" + key.substr(1), false},        // 63 digits
        {"-DROVAN_MAINTAINER_KEYS=" + std::string(64, 'A'), false}, // upper case
        {"-DROVAN_MAINTAINER_KEYS=" + key.substr(1) + "\\\"", false},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:8443", true},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:65535", true},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:00443", true},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:65536", false}, // a port no link can name
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:0", false},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example:184467440737095516160", false},
        {"-DROVAN_SITE_ADDRESS=http://rovan.example", false},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example/", false},
        {"-DROVAN_SITE_ADDRESS=https://rovan.example\\\";x", false},
        {"-DROVAN_CONTACT_EMAIL=mods@rovan.example", true},
        {"-DROVAN_CONTACT_EMAIL=not-an-address", false},
        {"-DROVAN_INTERVAL_SERVICE_SITE=https://intervals.example", true},
        {"-DROVAN_INTERVAL_SERVICE_SITE=http://intervals.example", false},
        {"-DROVAN_INTERVAL_SERVICE_API=https://api.example:8443", true},
        {"-DROVAN_INTERVAL_SERVICE_API=http://api.example", false},
        {"-DROVAN_INTERVAL_SERVICE_API=https://api.example/", false},
        // Every service address that names a port names one a request can reach.
        {"-DROVAN_INTERVAL_SERVICE_API=https://api.example:0", false},
        {"-DROVAN_INTERVAL_SERVICE_SITE=https://intervals.example:99999", false},
        {"-DROVAN_PLAN_SERVICE_SANDBOX_OAUTH=https://oauth.example:65536", false},
        {"-DROVAN_PLAN_SERVICE_SANDBOX_API=https://api.example:000", false},
        {"-DROVAN_PLAN_SERVICE_PRODUCTION_OAUTH=https://oauth.example:184467440737095516160", false},
        {"-DROVAN_PLAN_SERVICE_PRODUCTION_API=https://api.example:0", false},
        {"-DROVAN_PLAN_SERVICE_PRODUCTION_API=https://api.example:8443", true},
        {"-DROVAN_INTERVAL_SERVICE_NAME=Intervals.example 2", true},
        {"-DROVAN_INTERVAL_SERVICE_NAME=100%", false},
        {"-DROVAN_INTERVAL_SERVICE_NAME=a\\\"b", false},
        {"-DROVAN_INTERVAL_SERVICE_NAME=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // A new folder per row, so a header left by an earlier row can't be taken for this one's.
        rovantest::TempDir dir;
        // CMake sees only the definitions that come before -P, so the script has to stay last. The
        // quotes keep an option with a space, such as the name "Intervals.example 2", in one
        // argument.
        const std::string command = "cmake -DPROJECT_SOURCE_DIR=" + rovantest::sourceDir() +
                                    " -DPROJECT_BINARY_DIR=" + dir.path.string() + " \"" + c.option +
                                    "\" -P " + rovantest::sourceDir() +
                                    "/cmake/RovanBuildSettings.cmake 2>&1";
        const auto ran = rovantest::runWithInput(command, "");
        // A result stands for a script that succeeded, an empty optional for one that refused the
        // option.
        EXPECT_EQ(ran.has_value(), c.accepted);
        // Only an accepted list of keys goes on to the compiler; other rows end here.
        if (!ran || c.option.find("KEYS") == std::string::npos) continue;
        // The static assertions make the compile itself the test: two keys, split at the comma and
        // kept in order. The temporary stream closes at the end of this statement, so the text is
        // in the file before the compiler reads it.
        std::ofstream(dir.path / "check.cpp")
            << "#include \"RovanCore/Platform/BuildSettings.hpp\"\n"
               "static_assert(rovancore::build::maintainerKeys.size() == 2);\n"
               "static_assert(rovancore::build::maintainerKeys[1] == \""
            << std::string(64, '0') << "\");\n";
        EXPECT_TRUE(rovantest::runWithInput("c++ -std=c++20 -fsyntax-only -I" + dir.path.string() +
                                                "/generated " + dir.path.string() + "/check.cpp 2>&1",
                                            ""));
    }
}
