/*
 * Gives clients that only implement `send` a streaming form: the base `open` waits for the full
 * response, then wraps it in a stream that yields the body once.
 */
#include "RovanCore/Platform/HttpClient.hpp"

#include <atomic>

namespace rovancore {

namespace {

// A whole response handed out as one chunk.
class WholeStream final : public HttpStream {
public:
    explicit WholeStream(HttpResponse response) : response_(std::move(response)) {}
    long status() const override { return response_.status; }
    std::optional<std::uint64_t> declaredLength() const override { return response_.body.size(); }
    const HttpHeaders& headers() const override { return response_.headers; }
    std::optional<std::string> next() override {
        if (cancelled_.load()) throw HttpError(HttpError::Reason::cancelled, "the request was cancelled");
        // An empty body ends at once, as a chunk is never empty. The flag marks the end because a
        // moved-from string has no guaranteed content.
        if (given_ || response_.body.empty()) return std::nullopt;
        given_ = true;
        return std::move(response_.body);
    }
    void cancel() override { cancelled_.store(true); }

private:
    HttpResponse response_;
    bool given_ = false;
    std::atomic<bool> cancelled_{false};
};

} // namespace

std::unique_ptr<HttpStream> HttpClient::open(const HttpRequest& request) {
    return std::make_unique<WholeStream>(send(request));
}

} // namespace rovancore
