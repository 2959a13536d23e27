// A throw-away network namespace for the tests labelled netns: made with `ip netns add`, removed on
// destruction. Tests run their in-namespace half by starting this same test program inside it with
// ROVAN_NETNS_CHILD set, so nothing outside the namespace sees its links or traffic.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace netns_support {

inline bool isChild() {
    return std::getenv("ROVAN_NETNS_CHILD") != nullptr;
}

struct CommandResult {
    int status = -1;
    std::string output; // stdout and stderr together
};

inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        result.output.append(buf, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class NetworkNamespace {
public:
    // A new namespace, or nothing with the reason in `why`.
    static std::unique_ptr<NetworkNamespace> make(std::string& why) {
        if (::geteuid() != 0) {
            why = "network namespaces need root";
            return nullptr;
        }
        static std::atomic<int> counter{0};
        const std::string name = "rovan-t" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const auto made = runCommand("ip netns add " + name);
        if (made.status != 0) {
            why = "cannot make a network namespace (" + made.output + ")";
            return nullptr;
        }
        return std::unique_ptr<NetworkNamespace>(new NetworkNamespace(name));
    }

    ~NetworkNamespace() { runCommand("ip netns del " + name_); }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    const std::string& name() const { return name_; }

    // Runs `ip -n NAME <arguments>`; a failure fails the test.
    bool ip(const std::string& arguments) {
        const auto r = runCommand("ip -n " + name_ + " " + arguments);
        EXPECT_EQ(r.status, 0) << "ip " << arguments << ": " << r.output;
        return r.status == 0;
    }

    // A veth pair living wholly inside the namespace, both ends up.
    bool veth(const std::string& name) {
        const auto r = runCommand("ip link add " + name + " netns " + name_ + " type veth peer name " + name +
                                  "-p netns " + name_);
        EXPECT_EQ(r.status, 0) << "veth " << name << ": " << r.output;
        return r.status == 0 && ip("link set " + name + " up") && ip("link set " + name + "-p up");
    }

    // Runs this test program inside the namespace on one test, in its child role.
    CommandResult runChild(const std::string& testName) {
        char self[4096];
        const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return {};
        self[n] = '\0';
        return runCommand("ip netns exec " + name_ + " env ROVAN_NETNS_CHILD=1 " + self +
                          " --gtest_filter=" + testName);
    }

private:
    explicit NetworkNamespace(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

} // namespace netns_support
