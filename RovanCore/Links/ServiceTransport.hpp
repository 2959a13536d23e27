// How the training-service clients reach the network: a blocking function from a request to the
// reply that came back, whatever its status. The application hands the clients one over its
// HttpClient; tests hand in their own that records each request. A call blocks until the reply is
// in, so the clients run off the interface thread. Also the reply rules both clients share.
#pragma once

#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanJSON/JSON.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

class JSONMemberFilter;

struct ServiceReply {
    long status = 0;
    std::string body; // at most the request's maxBytes; a longer body counts as empty
    std::vector<std::pair<std::string, std::string>> headers; // names as the server wrote them
};

// No reply came: no connection, a time-out, cancellation, a refused certificate or address. The
// only error a transport throws; the clients report it as being offline.
class ServiceTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ServiceTransport = std::function<ServiceReply(const HttpRequest&)>;

namespace serviceReply {

// The caps a request carries in maxBytes: a calendar of workouts, and every other reply.
inline constexpr std::uint64_t largeBytes = 16u << 20;
inline constexpr std::uint64_t smallBytes = 1u << 20;
// How deep a reply's JSON may nest.
inline constexpr std::int64_t deepest = 64;
// The bytes of an error body that may become the failure's message.
inline constexpr std::size_t errorTextBytes = 200;
// The steps that the rides of one call for planned workouts may hold in all (about 220 bytes each
// as held, so some 11 MB; two rides of six hours in one-second steps); a reply that would make
// more is refused as unreadable. A month of ordinary rides holds a few thousand.
inline constexpr std::size_t mostPlannedSteps = 50'000;
// The most one call may take, every request and pause in it included, unless the client says
// otherwise.
inline constexpr std::chrono::milliseconds callDeadline{120'000};

// The reply's body, or nothing when it is over the request's cap (a transport that let it
// through broke its contract, and a client reads none of it).
std::string_view body(const ServiceReply& reply, const HttpRequest& request);

// The body as a JSON document, nested at most `deepest` levels; none when it is not one.
std::optional<JSONValue> json(std::string_view body);
// The same keeping of each object only the members that `filter` keeps.
std::optional<JSONValue> json(std::string_view body, const JSONMemberFilter& filter);

// A member that is present and not null; none for a value that is not an object.
const JSONValue* present(const JSONValue& object, std::string_view key);

// A reply's members read as a record with optional fields decodes: absent or null gives none; a
// member of another kind gives none too and marks the whole read failed (`ok` false).
struct StrictMembers {
    bool ok = true;
    std::optional<std::string> text(const JSONValue& object, std::string_view key);
    // A whole number within 64 bits (as JSONValue::int64 reads one).
    std::optional<std::int64_t> integer(const JSONValue& object, std::string_view key);
    std::optional<double> number(const JSONValue& object, std::string_view key);
};

// The message of an error reply that names none: empty for a web page (first byte "<"), else its
// first 200 bytes cut back to the last whole character, or empty when they are not UTF-8;
// trimmed of white space and line breaks.
std::string errorText(std::string_view body);

// The text with every spelling of each secret (the empty one aside) replaced by "…": what a
// request carried (a key, a token, a code) and a service echoes back stays out of our texts. A
// spelling is the secret in any letter case, with any of its bytes percent-encoded and blanks
// between them, or the secret's Base64 (standard or URL alphabet) at any alignment within a
// longer text, all but the bytes it shares with its neighbours.
std::string redacted(std::string text, std::initializer_list<std::string_view> secrets);
std::string redacted(std::string text, const std::vector<std::string>& secrets);

// The most characters a failure's message keeps of what a service said.
inline constexpr std::size_t messageCharacters = 200;
// What a service said as a failure's message: the secrets redacted, trimmed of white space and
// line breaks, escaped as `shown` does, then at most messageCharacters characters, trimmed again.
std::string failureMessage(std::string_view said, std::initializer_list<std::string_view> secrets);
std::string failureMessage(std::string_view said, const std::vector<std::string>& secrets);

// A service's own words as a failure or a name shows them: control characters, line separators and
// bidirectional overrides escaped as the log lines escape them, so a service can neither break a
// line nor turn the text around.
std::string shown(std::string_view said);

// One call's deadline and cancel flag, which every request of the call carries: its time-outs are
// cut to the time left, and a client checks both between its requests.
class CallLimit {
public:
    CallLimit(std::chrono::milliseconds deadline, std::shared_ptr<const std::atomic<bool>> cancel);
    // The request with the call's cancel flag and its time-outs at most the time left.
    HttpRequest bounded(HttpRequest request) const;
    bool cancelled() const;
    bool expired() const;

private:
    std::chrono::steady_clock::time_point end_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
};

// The error of a client's namespace: one of the service's own kinds, the status of an http
// failure (0 otherwise) and the message of a kind that carries one (empty otherwise). `what()` is
// the description in the language of the moment it was made. A service derives its Failure from
// this one with a maker for each kind, and declares beside its kinds `describe(kind, status,
// message)`, the user-facing text.
template <class KindType> class Failure : public std::exception {
public:
    using Kind = KindType;

    Kind kind() const noexcept { return kind_; }
    std::int64_t status() const noexcept { return status_; }
    const std::string& message() const noexcept { return message_; }
    // The user-facing text, in the current language.
    std::string errorDescription() const { return describe(kind_, status_, message_); }
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const Failure& other) const noexcept {
        return kind_ == other.kind_ && status_ == other.status_ && message_ == other.message_;
    }

protected:
    explicit Failure(Kind kind, std::int64_t status = 0, std::string message = {})
        : kind_(kind), status_(status), message_(std::move(message)), what_(errorDescription()) {}

private:
    Kind kind_;
    std::int64_t status_;
    std::string message_;
    std::string what_;
};

// One public call of a client: `call` run within a fresh limit of `deadline` and `cancel`. A reply
// that asks for more memory than there is ends it as the service's unreadable failure, what was
// read so far let go: no allocation failure leaves a client.
template <class ServiceFailure, class Call>
auto guarded(std::chrono::milliseconds deadline, const std::shared_ptr<const std::atomic<bool>>& cancel,
             const Call& call) {
    try {
        return call(CallLimit(deadline, cancel));
    } catch (const std::bad_alloc&) {
        throw ServiceFailure::unreadable();
    }
}

} // namespace serviceReply

namespace serviceRequest {

// A query name or value: every byte outside the unreserved characters percent-encoded; a text that
// is not UTF-8 is sent empty.
std::string encoded(std::string_view text);
// "?" and the pairs as "name=value" joined by "&", both encoded, in order; empty for no pairs.
std::string query(const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace serviceRequest

} // namespace rovancore
