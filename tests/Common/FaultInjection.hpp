// Runs one test of this test program again in a child process under strace, with some system
// calls made to fail, so a test can show what a real failure of the kernel leaves behind. The
// child test reads its instructions from the environment and skips itself when they are absent.
#pragma once

#include "tests/Common/Spawned.hpp"
#include "tests/Common/Subprocess.hpp"

#include <optional>
#include <string>
#include <vector>

namespace rovantest {

inline constexpr const char* stracePath = "/usr/bin/strace";

struct ChildRun {
    int status = -1;
    std::string output;
};

// `syscalls` such as "rename,renameat,renameat2", `error` such as "EIO"; `environment` holds
// NAME=value pairs for the child. Nothing when strace is missing or the child never ended.
inline std::optional<ChildRun> runTestUnderFault(const std::string& testName, const std::string& syscalls,
                                                 const std::string& error,
                                                 const std::vector<std::string>& environment) {
    if (!hasProgram(stracePath)) return std::nullopt;
    std::vector<std::string> argv = {stracePath,
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=" + syscalls,
                                     "-e",
                                     "inject=" + syscalls + ":error=" + error};
    // LeakSanitizer traces the process at exit, which it cannot do under strace.
    argv.push_back("-E");
    argv.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    for (const auto& pair : environment) {
        argv.push_back("-E");
        argv.push_back(pair);
    }
    argv.push_back(selfPath());
    argv.push_back("--gtest_filter=" + testName);
    Spawned child(argv);
    if (!child.started()) return std::nullopt;
    const auto status = child.wait(120);
    if (!status) return std::nullopt;
    return ChildRun{*status, child.output()};
}

} // namespace rovantest
