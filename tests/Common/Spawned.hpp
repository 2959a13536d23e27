// Runs a program (usually this test program again, inside a network namespace) with its output
// in a temporary file; the child is stopped by its own pid when the object goes.
#pragma once

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovantest {

class Spawned {
public:
    explicit Spawned(const std::vector<std::string>& argv) {
        char path[] = "/tmp/rovan-child-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) return;
        path_ = path;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(fd);
    }
    ~Spawned() {
        stop();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    bool started() const { return pid_ > 0; }
    std::string output() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The exit status, or absent when still running after `seconds`.
    std::optional<int> wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return status_;
    }
    // Sends a signal to the running child.
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string path_;
};

inline std::string selfPath() {
    char self[4096];
    const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    return self;
}

// Polls the child's output (the only way to watch another process) until `done` holds or the
// time is up.
inline bool waitForOutput(const Spawned& child, double seconds,
                          const std::function<bool(const std::string&)>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done(child.output())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done(child.output());
}

} // namespace rovantest
