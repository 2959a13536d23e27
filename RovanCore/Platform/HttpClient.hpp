// Web requests, behind an interface that callers receive so tests hand in their own. The one
// policy of the program: https only, redirects included (at most 5, or none followed where a
// request says so), unless a request explicitly accepts plain http; certificates and host names
// verified; a size cap on the body that stops the transfer at the first byte over it; connect and
// total time-outs; no cookies, no cache on disk. `send` blocks: call it off the main queue. Safe
// from any number of threads at once. `open` gives the same transfer as a stream, for a caller
// that judges the body while it arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rovancore {

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers; // name, value
    std::string body;                                         // sent when not empty
    // Fields the client would otherwise add of its own accord ("Accept", a POST's form
    // "Content-Type") that this request goes without.
    std::vector<std::string> withoutFields;
    std::uint64_t maxBytes = 1u << 20; // the largest body accepted
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    // Only for a caller whose addresses may be plain http (a source the operator typed); the
    // redirects of such a request may then be plain http too.
    bool allowPlainHttp = false;
    // False: a redirect comes back as the 3xx response it is, and nothing is sent to its target.
    bool followRedirects = true;
    // Set from any thread to stop the transfer (HttpError::Reason::cancelled).
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// Header fields in the order received, names as the server wrote them, values without the
// white space around them.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;     // of the last response, after redirects
    std::string body;    // at most the request's maxBytes
    HttpHeaders headers; // of the last response
};

class HttpError : public std::runtime_error {
public:
    enum class Reason : std::uint8_t {
        badAddress,       // not a web address this client may fetch (not https, or malformed)
        tooManyRedirects, // more than 5
        tooLarge,         // the body (declared or received) is over maxBytes
        timedOut,
        cannotConnect, // name look-up or connection failed
        insecure,      // the TLS handshake or the certificate check failed
        cancelled,
        failed, // anything else that ended the transfer
    };
    HttpError(Reason reason, const std::string& message, long status = 0)
        : std::runtime_error(message), reason(reason), status(status) {}
    Reason reason;
    // tooLarge: the status of the response whose body was over the cap; 0 when none had come.
    long status;
};

// One transfer read as it arrives: the status and the declared length of the last response (after
// redirects) are known when the stream is handed out, the body comes chunk by chunk. `next` is for
// one thread at a time; `cancel` may be called from any thread, at any time, more than once, and
// makes a pending or later `next` end promptly with HttpError::Reason::cancelled.
class HttpStream {
public:
    virtual ~HttpStream() = default;
    virtual long status() const = 0;
    // The body length the server announced, when it did.
    virtual std::optional<std::uint64_t> declaredLength() const = 0;
    // The header fields of the last response.
    virtual const HttpHeaders& headers() const = 0;
    // The body's next bytes (never empty), or none when the body has ended. Throws HttpError.
    virtual std::optional<std::string> next() = 0;
    virtual void cancel() = 0;
};

class HttpClient {
public:
    static constexpr long maxRedirects = 5;

    virtual ~HttpClient() = default;
    // A response for every status; throws HttpError when no complete response arrived.
    virtual HttpResponse send(const HttpRequest& request) = 0;
    // The transfer as a stream, handed out once the headers are in; throws HttpError when no
    // response arrived. A client that only answers whole responses (a test's) gives the body of
    // `send` as one chunk.
    virtual std::unique_ptr<HttpStream> open(const HttpRequest& request);
};

// The real client over libcurl.
class CurlHttpClient final : public HttpClient {
public:
    struct Options {
        // Trust these certificate authorities instead of the system's (a test's own CA).
        std::optional<std::filesystem::path> caFile;
        // Connect to other places than the addresses name, each "host:port:other-host:other-port"
        // (a test's loopback server standing in for a service on the https port). Certificates are
        // still checked against the address's own host.
        std::vector<std::string> connectTo;
    };
    CurlHttpClient();
    explicit CurlHttpClient(Options options);
    // Reads the stream of `open` to its end.
    HttpResponse send(const HttpRequest& request) override;
    std::unique_ptr<HttpStream> open(const HttpRequest& request) override;

private:
    Options options_;
};

} // namespace rovancore
