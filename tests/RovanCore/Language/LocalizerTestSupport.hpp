// Helpers for tests of the process-wide Localizer: temporary folders of string tables, environment
// variables set for one test, outside programs, and checks that need a process in which no
// language was ever chosen.
#pragma once

#include "RovanCore/Language/Language.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace rovantest {

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes <folder>/<code>.lproj/Localizable.strings.
inline void writeTable(const std::filesystem::path& folder, const std::string& code, std::string_view text) {
    writeFile(folder / (code + ".lproj") / "Localizable.strings", text);
}

// Sets (or with none, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The system locale as the environment gives it: LANG only.
struct SystemLocale {
    explicit SystemLocale(std::optional<std::string> lang)
        : all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", std::move(lang)) {}
    ScopedEnv all, messages, lang;
};

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command and captures its standard output.
inline CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool haveProgram(const std::string& name) {
    return run("command -v " + name + " >/dev/null 2>&1").status == 0;
}

// Puts the shared Localizer back to English with no tables after a test that changed it. Whether a
// language was ever chosen cannot be undone: checks of the unchosen state use inFreshProcess.
class LocalizerTest : public ::testing::Test {
protected:
    void TearDown() override {
        auto& localizer = rovancore::Localizer::shared();
        localizer.setLanguage(rovancore::AppLanguage::english());
        localizer.setBundleFolder(std::nullopt);
        localizer.setStringsFolder(std::nullopt);
    }
};

// Runs check in a new run of this test program (a death test started afresh), where no language
// was chosen yet; its failures fail the calling test. Call it before the test changes anything.
inline void inFreshProcess(const std::function<void()>& check) {
    // A death test's child forwards no results and shows only its standard error: collect its
    // failures and print them there.
    auto childRun = [&] {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            check();
        }
        bool failed = false;
        for (int k = 0; k < results.size(); ++k) {
            const auto& result = results.GetTestPartResult(k);
            if (!result.failed()) continue;
            failed = true;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
        }
        std::fflush(nullptr);
        std::_Exit(failed ? 1 : 0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childRun(), ::testing::ExitedWithCode(0), "");
}

} // namespace rovantest
