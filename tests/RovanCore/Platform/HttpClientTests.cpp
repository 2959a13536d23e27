// The web client against a small HTTPS server on loopback, with a certificate authority made for
// the run: the server (python3) takes over listening sockets that the test opened, so no port is
// guessed and nothing waits for the server to come up.
#include "RovanCore/Platform/HttpClient.hpp"

#include "tests/Common/Spawned.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace rovancore;
using Reason = HttpError::Reason;

namespace {

constexpr const char* python = "/usr/bin/python3";
constexpr const char* openssl = "/usr/bin/openssl";

constexpr const char* serverScript = R"PY(
import socket, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

https_fd, http_fd = int(sys.argv[1]), int(sys.argv[2])
cert, key = sys.argv[3], sys.argv[4]
plain_hits = 0

class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=(), length=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self, body=b""):
        global plain_hits
        parts = self.path.strip("/").split("/")
        if not isinstance(self.connection, ssl.SSLSocket):
            plain_hits += 1
        if parts[0] == "ok":
            self.reply(200, b"hello")
        elif parts[0] == "size":
            self.reply(200, b"x" * int(parts[1]))
        elif parts[0] == "stream":  # no declared length: the body ends when the connection closes
            self.reply(200, b"y" * int(parts[1]), length=False)
        elif parts[0] == "to-plain":
            self.reply(302, headers=[("Location", "http://127.0.0.1:%d/ok" % plain_port)])
        elif parts[0] == "chain":
            n = int(parts[1])
            if n == 0:
                self.reply(200, b"end")
            else:
                self.reply(302, headers=[("Location", "/chain/%d" % (n - 1))])
        elif parts[0] == "cookie":
            self.reply(302, headers=[("Set-Cookie", "session=secret; Path=/"), ("Location", "/echo")])
        elif parts[0] == "echo":
            text = "%s\n%s\n%s\n" % (self.command, self.headers.get("X-Test", ""), self.headers.get("Cookie", ""))
            self.reply(200, text.encode() + body)
        elif parts[0] == "trickle":  # the headers and a first part of the body, then a long pause
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            time.sleep(20)
            self.wfile.write(b"defghij")
        elif parts[0] == "slow":
            time.sleep(20)
            self.reply(200, b"late")
        elif parts[0] == "plain-hits":
            self.reply(200, str(plain_hits).encode())
        else:
            self.reply(404, b"no such page")

    def do_POST(self):
        self.do_GET(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

def serve(fd, tls):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.socket.close()
    sock = socket.socket(fileno=fd)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        sock = context.wrap_socket(sock, server_side=True)
    server.socket = sock
    server.daemon_threads = True
    server.serve_forever()

plain_port = socket.socket(fileno=socket.dup(http_fd)).getsockname()[1]
threading.Thread(target=serve, args=(http_fd, False), daemon=True).start()
serve(https_fd, True)
)PY";

// A listening TCP socket on 127.0.0.1 with a port the system chose, inherited by the server.
int listenOnLoopback(int& port) {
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

struct Server {
    rovantest::TempDir dir{"rovan-https-"};
    std::unique_ptr<rovantest::Spawned> process;
    int httpsPort = 0;
    int httpPort = 0;
    std::string skipReason;

    Server() {
        if (!rovantest::hasProgram(openssl) || !rovantest::hasProgram(python)) {
            skipReason = "needs openssl and python3 to run an HTTPS server on loopback";
            return;
        }
        const std::string d = dir.path.string();
        std::ofstream(dir.path / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                  "basicConstraints=CA:FALSE\n"
                                                  "extendedKeyUsage=serverAuth\n";
        std::ofstream(dir.path / "server.py") << serverScript;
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
        if (!rovantest::runWithInput(make, "")) {
            skipReason = "openssl could not make the test certificates";
            return;
        }
        const int https = listenOnLoopback(httpsPort);
        const int http = listenOnLoopback(httpPort);
        if (https < 0 || http < 0) {
            skipReason = "no loopback sockets";
            return;
        }
        process = std::make_unique<rovantest::Spawned>(
            std::vector<std::string>{python, d + "/server.py", std::to_string(https), std::to_string(http),
                                     d + "/server.pem", d + "/server.key"});
        ::close(https);
        ::close(http);
    }

    std::string https(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(httpsPort) + path;
    }
    std::string http(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(httpPort) + path;
    }
    CurlHttpClient client() const { return CurlHttpClient({dir.path / "ca.pem"}); }
};

class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Whatever proxy the environment names, these requests stay on loopback.
        ::setenv("no_proxy", "*", 1);
        ::setenv("NO_PROXY", "*", 1);
        server_ = new Server;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->skipReason.empty()) GTEST_SKIP() << server_->skipReason;
    }

    static HttpRequest get(const std::string& url, std::uint64_t maxBytes = 1000) {
        HttpRequest request;
        request.url = url;
        request.maxBytes = maxBytes;
        return request;
    }
    std::string plainHits() { return server_->client().send(get(server_->https("/plain-hits"))).body; }

    static Server* server_;
};

Server* HttpClientTest::server_ = nullptr;

} // namespace

TEST_F(HttpClientTest, AnswersAndRefusalsUnderTheOnePolicy) {
    struct Case {
        const char* path;
        long status;      // 0: fails
        std::string body; // of a success
        Reason reason;    // of a failure
    } cases[] = {
        {"/ok", 200, "hello", {}},
        {"/nothing-here", 404, "no such page", {}},      // any status is a response
        {"/size/1000", 200, std::string(1000, 'x'), {}}, // exactly the cap
        {"/size/1001", 0, {}, Reason::tooLarge},         // declared one over
        {"/stream/1000", 200, std::string(1000, 'y'), {}},
        {"/stream/1001", 0, {}, Reason::tooLarge}, // one byte over, found while reading
        {"/chain/5", 200, "end", {}},              // five redirects are allowed
        {"/chain/6", 0, {}, Reason::tooManyRedirects},
        {"/to-plain", 0, {}, Reason::badAddress}, // a redirect to plain http
    };
    auto client = server_->client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.status) {
            const auto response = client.send(get(server_->https(c.path)));
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.body);
        } else {
            try {
                client.send(get(server_->https(c.path)));
                ADD_FAILURE() << "no error";
            } catch (const HttpError& error) {
                EXPECT_EQ(error.reason, c.reason) << error.what();
            }
        }
    }
    EXPECT_EQ(plainHits(), "0"); // the plain-http target was never asked
}

TEST_F(HttpClientTest, PlainHttpOnlyWhereTheCallerAcceptsIt) {
    auto client = server_->client();
    try {
        client.send(get(server_->http("/ok")));
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::badAddress);
        EXPECT_NE(std::string(error.what()).find("isn't an https address"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(plainHits(), "0");

    auto request = get(server_->http("/ok"));
    request.allowPlainHttp = true;
    EXPECT_EQ(client.send(request).body, "hello");
    request.url = server_->https("/to-plain");
    EXPECT_EQ(client.send(request).body, "hello");
    EXPECT_EQ(plainHits(), "2");
}

TEST_F(HttpClientTest, CertificatesAreChecked) {
    CurlHttpClient systemTrust; // the test's authority is not among the system's
    try {
        systemTrust.send(get(server_->https("/ok")));
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::insecure) << error.what();
    }
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyButNoCookies) {
    auto client = server_->client();
    auto request = get(server_->https("/echo"));
    request.method = "POST";
    request.headers = {{"X-Test", "yes"}};
    request.body = "ping";
    EXPECT_EQ(client.send(request).body, "POST\nyes\n\nping");
    // The cookie set on the way is not sent to the redirect's target, nor to a later request.
    EXPECT_EQ(client.send(get(server_->https("/cookie"))).body, "GET\n\n\n");
    EXPECT_EQ(client.send(get(server_->https("/echo"))).body, "GET\n\n\n");

    request.headers = {{"X-Test", "yes\r\nX-Injected: 1"}};
    EXPECT_THROW(client.send(request), std::invalid_argument);
}

TEST_F(HttpClientTest, TimeOutAndCancel) {
    auto client = server_->client();
    auto slow = get(server_->https("/slow"));
    slow.totalTimeout = std::chrono::milliseconds(300);
    try {
        client.send(slow);
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::timedOut) << error.what();
    }
    auto cancelled = get(server_->https("/slow"));
    auto flag = std::make_shared<std::atomic<bool>>(true);
    cancelled.cancel = flag;
    try {
        client.send(cancelled);
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::cancelled) << error.what();
    }
}

TEST_F(HttpClientTest, StreamsTheStatusAndLengthFirstThenTheBody) {
    auto client = server_->client();
    const std::string plainBefore = plainHits();
    struct Case {
        const char* path;
        long status;
        std::optional<std::uint64_t> declared;
        std::string body;
    } cases[] = {
        {"/size/1000", 200, 1000, std::string(1000, 'x')},
        {"/stream/1000", 200, std::nullopt, std::string(1000, 'y')}, // no length announced
        {"/chain/5", 200, 3, "end"},                                 // the last response's
        {"/nothing-here", 404, 12, "no such page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto stream = client.open(get(server_->https(c.path)));
        EXPECT_EQ(stream->status(), c.status);
        EXPECT_EQ(stream->declaredLength(), c.declared);
        std::string body;
        while (const auto chunk = stream->next()) {
            EXPECT_FALSE(chunk->empty());
            body += *chunk;
        }
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(stream->next(), std::nullopt); // and stays ended
    }
    for (const char* path : {"/to-plain", "/chain/6", "/size/1001"})
        EXPECT_THROW(client.open(get(server_->https(path))), HttpError) << path;
    EXPECT_EQ(plainHits(), plainBefore);
}

TEST_F(HttpClientTest, CancelEndsAStalledStream) {
    auto client = server_->client();
    const auto stream = client.open(get(server_->https("/trickle")));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->declaredLength(), 10u);
    EXPECT_EQ(stream->next(), "abc");
    // Whether it comes before the read waits or during the wait, the read ends at once.
    std::thread other([&] { stream->cancel(); });
    try {
        stream->next();
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::cancelled) << error.what();
    }
    other.join();
    stream->cancel(); // again: harmless
}
