// A loopback HTTPS server for tests of web fetches: openssl s_server with a fresh self-signed
// certificate for 127.0.0.1 (clients trust it through their own CA setting), answering files of a
// folder that hold whole HTTP responses.
#pragma once

#include "tests/Common/Subprocess.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace rovantest {

// openssl s_server answering files of a folder that hold whole HTTP responses, on a loopback port
// it picks and announces; stopped by its pid when the object goes.
class HttpsFolderServer {
public:
    explicit HttpsFolderServer(const std::filesystem::path& folder) {
        // Whatever proxy the environment names, requests to this server stay on loopback.
        ::setenv("no_proxy", "*", 1);
        ::setenv("NO_PROXY", "*", 1);
        const std::string openssl = "/usr/bin/openssl";
        if (!rovantest::hasProgram(openssl)) {
            skipReason = "needs openssl";
            return;
        }
        const std::string d = folder.string();
        if (!rovantest::runWithInput("cd " + d + " && " + openssl +
                                         " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
                                         " -keyout key.pem -out cert.pem -days 2 -subj /CN=127.0.0.1"
                                         " -addext subjectAltName=IP:127.0.0.1 2>&1",
                                     "")) {
            skipReason = "openssl could not make a certificate";
            return;
        }
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(d.c_str()) != 0) ::_exit(127);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(out[0]);
            ::execl(openssl.c_str(), openssl.c_str(), "s_server", "-accept", "127.0.0.1:0", "-cert",
                    "cert.pem", "-key", "key.pem", "-HTTP", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first lines tell the port; reading blocks until they come (or the server has gone).
        std::string seen;
        char buffer[256];
        const std::string mark = "ACCEPT 127.0.0.1:";
        for (;;) {
            const std::size_t at = seen.find(mark);
            if (at != std::string::npos && seen.find('\n', at) != std::string::npos) break;
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        output_ = out[0];
        const std::size_t at = seen.find(mark);
        if (at == std::string::npos) {
            skipReason = "openssl s_server did not start: " + seen;
            return;
        }
        port = std::atoi(seen.c_str() + at + mark.size());
        caFile = folder / "cert.pem";
    }
    ~HttpsFolderServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    HttpsFolderServer(const HttpsFolderServer&) = delete;
    HttpsFolderServer& operator=(const HttpsFolderServer&) = delete;

    std::string address(const std::string& file) const {
        return "https://127.0.0.1:" + std::to_string(port) + "/" + file;
    }

    std::string skipReason;
    int port = 0;
    std::filesystem::path caFile;

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// A whole HTTP response with a JSON body.
inline std::string response(const std::string& statusLine, const std::string& body) {
    return statusLine + "\r\nContent-Type: application/json\r\n\r\n" + body;
}

} // namespace rovantest
