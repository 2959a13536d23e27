// A loopback HTTPS server for tests of web requests: a python3 script (service_mock.py beside this
// file) that takes over listening sockets the test opened on 127.0.0.1, so no port is guessed and
// nothing waits for it to come up, with a certificate authority made by openssl for the run. It
// answers the web client's test routes, mocks the two training services and the game's sign-in
// helper from a state the test writes, and records every request before it answers.
//
// Two HTTPS ports (`httpsPort`, and `otherPort` that only records and answers) and one plain HTTP
// port. The services' own hosts are "https://127.0.0.1" (port 443): the clients made here connect
// there to `httpsPort` instead, so no request leaves loopback and a status address needs no port.
#pragma once

#include "RovanCore/Links/HttpServiceTransport.hpp"
#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovantest {

class ServiceMock {
public:
    // One request as the mock read it.
    struct Request {
        int port = 0;
        bool tls = false;
        std::string method;
        std::string path; // with the query
        rovancore::HttpHeaders headers;
        std::string body;
        // A multipart form's parts as python's email parser reads them: name, file name, bytes.
        struct Part {
            std::string name;
            std::string filename;
            std::string data;
        };
        std::vector<Part> parts;
        std::int64_t formDefects = 0;
        std::optional<rovancore::JSONValue> json; // a JSON body as python's json read it

        // The first field of that name, in any letter case.
        std::optional<std::string> header(std::string_view name) const {
            for (const auto& [field, value] : headers)
                if (sameLetters(field, name)) return value;
            return std::nullopt;
        }
    };

    ServiceMock() {
        // Whatever proxy the environment names, requests to this server stay on loopback.
        ::setenv("no_proxy", "*", 1);
        ::setenv("NO_PROXY", "*", 1);
        if (!hasProgram(openssl) || !hasProgram(python)) {
            skipReason = "needs openssl and python3 to run an HTTPS server on loopback";
            return;
        }
        const std::string d = dir.path.string();
        std::ofstream(dir.path / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                  "basicConstraints=CA:FALSE\n"
                                                  "extendedKeyUsage=serverAuth\n";
        const std::string make =
            "cd " + d + " && " + openssl +
            " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem"
            " -days 2 -subj /CN=rovan-test-ca 2>&1 && " +
            openssl +
            " req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr"
            " -subj /CN=127.0.0.1 2>&1 && " +
            openssl +
            " x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
            " -extfile server.ext 2>&1";
        if (!runWithInput(make, "")) {
            skipReason = "openssl could not make the test certificates";
            return;
        }
        const int https = listenOnLoopback(httpsPort);
        const int other = listenOnLoopback(otherPort);
        const int http = listenOnLoopback(httpPort);
        if (https >= 0 && other >= 0 && http >= 0)
            process_ = std::make_unique<Spawned>(std::vector<std::string>{
                python, (std::filesystem::path(sourceDir()) / "tests/Common/service_mock.py").string(), d,
                std::to_string(https), std::to_string(other), std::to_string(http), d + "/server.pem",
                d + "/server.key"});
        else
            skipReason = "no loopback sockets";
        for (const int fd : {https, other, http})
            if (fd >= 0) ::close(fd);
    }
    ServiceMock(const ServiceMock&) = delete;
    ServiceMock& operator=(const ServiceMock&) = delete;

    // The services' host as the clients name it, and the mock's own ports.
    static constexpr const char* serviceHost = "https://127.0.0.1";
    std::string https(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(httpsPort) + path;
    }
    std::string other(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(otherPort) + path;
    }
    std::string http(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(httpPort) + path;
    }

    // A web client that trusts the run's authority and reaches the services' host on the mock.
    rovancore::CurlHttpClient::Options clientOptions() const {
        rovancore::CurlHttpClient::Options options;
        options.caFile = dir.path / "ca.pem";
        options.connectTo = {"127.0.0.1:443:127.0.0.1:" + std::to_string(httpsPort)};
        return options;
    }
    rovancore::CurlHttpClient client() const { return rovancore::CurlHttpClient(clientOptions()); }
    rovancore::HttpServiceTransport transport() const {
        return rovancore::HttpServiceTransport(std::make_shared<rovancore::CurlHttpClient>(clientOptions()));
    }

    // What the services hold from now on (see service_mock.py), replaced whole.
    void setState(const rovancore::JSONValue& state) const {
        const auto side = dir.path / "state.json.new";
        std::ofstream(side) << state.compactString();
        std::filesystem::rename(side, dir.path / "state.json");
    }

    // Every request so far, in the order they came.
    std::vector<Request> requests() const {
        std::vector<Request> out;
        std::istringstream lines(fileText(dir.path / "record.jsonl"));
        // A record holds a whole body in Base64: an upload's takes a long string.
        rovancore::JSONValue::ParseLimits limits;
        limits.stringBytes = std::int64_t{64} << 20;
        for (std::string line; std::getline(lines, line);) {
            const auto entry = rovancore::JSONValue::parse(line, limits);
            Request request;
            request.port = static_cast<int>(*entry.find("port")->exactInt64());
            request.tls = entry.find("tls")->asBool();
            request.method = entry.find("method")->asString();
            request.path = entry.find("path")->asString();
            for (const auto& field : entry.find("headers")->elements())
                request.headers.emplace_back(field.elements()[0].asString(), field.elements()[1].asString());
            request.body = decoded(entry.find("body")->asString());
            if (const auto* form = entry.find("form")) {
                for (const auto& part : form->find("parts")->elements())
                    request.parts.push_back({text(part.find("name")), text(part.find("filename")),
                                             decoded(part.find("data")->asString())});
                request.formDefects = *form->find("defects")->exactInt64();
            }
            if (const auto* json = entry.find("json")) request.json = *json;
            out.push_back(std::move(request));
        }
        return out;
    }
    // The requests that came to a port.
    std::vector<Request> requestsTo(int port) const {
        std::vector<Request> out;
        for (auto& request : requests())
            if (request.port == port) out.push_back(std::move(request));
        return out;
    }
    // The connections a port accepted so far.
    std::size_t connectionsTo(int port) const {
        std::size_t count = 0;
        std::istringstream lines(fileText(dir.path / "connections"));
        for (std::string line; std::getline(lines, line);)
            count += line == std::to_string(port) ? 1 : 0;
        return count;
    }
    // The bytes of each endless body written to a path before the client stopped reading, in the
    // order the bodies ended; waits up to `patience` for `count` of them to end.
    std::vector<std::int64_t>
    endlessBytes(std::string_view path, std::size_t count,
                 std::chrono::milliseconds patience = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            std::vector<std::int64_t> out;
            std::istringstream lines(fileText(dir.path / "sent.jsonl"));
            for (std::string line; std::getline(lines, line);) {
                const auto entry = rovancore::JSONValue::parse(line);
                if (entry.find("path")->asString() == path) out.push_back(*entry.find("bytes")->exactInt64());
            }
            if (out.size() >= count || std::chrono::steady_clock::now() > until) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The mock's own log: one line a request, and whatever python printed.
    std::string log() const {
        return fileText(dir.path / "log") + (process_ ? process_->output() : std::string());
    }

    TempDir dir{"rovan-service-mock-"};
    int httpsPort = 0;
    int otherPort = 0;
    int httpPort = 0;
    std::string skipReason;

private:
    static constexpr const char* openssl = "/usr/bin/openssl";

    // A listening TCP socket on 127.0.0.1 with a port the system chose, inherited by the server.
    static int listenOnLoopback(int& port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return -1;
        }
        port = ntohs(address.sin_port);
        return fd;
    }
    static std::string decoded(std::string_view base64) {
        const auto bytes = voveravu::base64Decode(base64);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    static std::string text(const rovancore::JSONValue* value) {
        return value && value->isString() ? std::string(value->asString()) : std::string();
    }
    static bool sameLetters(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            if (lower(a[i]) != lower(b[i])) return false;
        }
        return true;
    }

    std::unique_ptr<Spawned> process_;
};

// A suite of tests that share one mock: made before the suite's first test and stopped after its
// last; each test is skipped when the mock could not start.
class ServiceMockSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { mock_ = new ServiceMock; }
    static void TearDownTestSuite() {
        delete mock_;
        mock_ = nullptr;
    }
    void SetUp() override {
        if (!mock_->skipReason.empty()) GTEST_SKIP() << mock_->skipReason;
    }

    static inline ServiceMock* mock_ = nullptr;
};

} // namespace rovantest
