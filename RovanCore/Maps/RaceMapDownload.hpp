// A race's map that the rider doesn't have yet: fetched from the https address the race carries,
// within a size and a time limit, checked in full as a folder package, and handed back only when it
// is the very map the race is on and has no error. Every way it fails is one sentence for the user.
// Nothing here opens a connection: the caller passes a fetcher (`fetcher(HttpClient&)` is the real
// one). `fetch` blocks its caller up to the time limit while the body is read on a thread of its
// own; the caller's stop token cancels it. Any thread may call it; calls share nothing.
#pragma once

#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Support/URL.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace rovancore {

class HttpClient;

struct RaceMapDownload {
    // What the fetcher gives for one transfer, as soon as the status and headers are known.
    struct Response {
        std::int64_t status = 0;                    // the HTTP status
        std::optional<std::int64_t> declaredLength; // the body length the server announced
        // The body's next chunk, or none when it has ended; blocks until there is one, may throw.
        std::function<std::optional<voveravu::Bytes>()> next;
        // Stops the transfer: a pending or later `next` then ends promptly (an error or none). Called
        // from another thread than `next`'s, possibly more than once.
        std::function<void()> cancel;
    };

    struct Fetched {
        MapReport report; // the full check, with no error in it
        std::int64_t bytes = 0;
        std::string host; // host(url)
        URL url;          // as the caller gave it

        // The package's content identifier, 64 lower-case hex digits, or "" without a content hash.
        std::string id() const;
    };

    // Why a download was refused, as one sentence to show unchanged.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
        bool operator==(const Failure& other) const { return message() == other.message(); }
    };

    // The caller stopped the download while the body was on its way.
    class Cancelled : public std::runtime_error {
    public:
        Cancelled() : std::runtime_error("the download was cancelled") {}
    };

    // Starts one transfer of the address. `stop` is requested when the download gives up before
    // the response arrives: a fetcher still waiting for it should then throw.
    using Fetcher = std::function<Response(const URL& url, std::stop_token stop)>;
    // Says whether a content identifier is the map the caller expects.
    using Wants = std::function<bool(std::string_view id)>;

    // The waits and the package check of a download, replaceable by tests.
    struct Parts {
        // Waits up to `limit` unless `stop` comes first; true when the whole limit passed.
        std::function<bool(std::stop_token stop, std::chrono::nanoseconds limit)> wait;
        // The report on a body: the folder package check of the decoded bytes.
        std::function<MapReport(voveravu::ByteView body)> check;
        static Parts standard();
    };

    static constexpr std::chrono::seconds timeLimit{120}; // for a race's map
    // The largest body a caller should accept: a valid .rovanwad may be this large.
    static constexpr std::int64_t maxBytes = 67'108'864;

    // The address's host in lower case, or the whole address when it has none.
    static std::string host(const URL& url);

    // Downloads, checks and hands back the map, or throws: a Failure, the fetcher's or the body's
    // own error unchanged, or Cancelled when `stop` is requested during the transfer. `wants` is
    // called at most once, after the check. `limit` is the largest body accepted, `timeLimit`
    // bounds the whole transfer (not the check).
    static Fetched fetch(const URL& url, const Wants& wants, std::int64_t limit,
                         std::chrono::nanoseconds timeLimit, const Fetcher& fetcher, std::stop_token stop);
    static Fetched fetch(const URL& url, const Wants& wants, std::int64_t limit,
                         std::chrono::nanoseconds timeLimit, const Fetcher& fetcher, std::stop_token stop,
                         const Parts& parts);

    // An HTTPS GET through the client's one policy (https for the request and every redirect, at
    // most 5, certificates checked, no cookies), handed out once the headers are in. The client
    // must outlive the responses. Its own errors (HttpError) go up unchanged.
    static Fetcher fetcher(HttpClient& client);
};

} // namespace rovancore
