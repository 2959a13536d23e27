// The service transport's contract over a web client that records what it is asked and answers
// as told: what it sends, and which outcomes are replies and which are no reply. The real web client
// under it is in the clients' end-to-end tests.
#include "RovanCore/Links/HttpServiceTransport.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace rovancore;
using Reason = HttpError::Reason;

namespace {

struct ScriptedClient final : HttpClient {
    std::vector<HttpRequest> asked;
    std::function<HttpResponse()> answer;
    HttpResponse send(const HttpRequest& request) override {
        asked.push_back(request);
        return answer();
    }
};

HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.maxBytes = 100;
    return request;
}

} // namespace

TEST(HttpServiceTransport, HandsBackEveryReplyAsItCameWithoutFollowingRedirects) {
    auto client = std::make_shared<ScriptedClient>();
    const HttpServiceTransport transport(client);
    client->answer = [] { return HttpResponse{302, "moved", {{"location", "https://elsewhere.example/x"}}}; };
    HttpRequest request = get("https://api.example/a");
    request.allowPlainHttp = true; // no caller of a service may loosen this
    const ServiceReply reply = transport(request);
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.body, "moved");
    EXPECT_EQ(reply.headers, (HttpHeaders{{"location", "https://elsewhere.example/x"}}));
    ASSERT_EQ(client->asked.size(), 1u);
    EXPECT_FALSE(client->asked[0].followRedirects);
    EXPECT_FALSE(client->asked[0].allowPlainHttp);
    EXPECT_EQ(client->asked[0].url, request.url);
    EXPECT_EQ(client->asked[0].maxBytes, 100u);
}

TEST(HttpServiceTransport, NoReplyIsTheOneError) {
    auto client = std::make_shared<ScriptedClient>();
    const HttpServiceTransport transport(client);
    // Refused before the web client is asked at all.
    for (const char* url : {"http://api.example/a", "ftp://api.example/a", "https:///a", "not a url", ""}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(transport(get(url)), ServiceTransportError);
    }
    EXPECT_TRUE(client->asked.empty());
    client->answer = [] { return HttpResponse{200, "", {}}; };
    EXPECT_NO_THROW(transport(get("HTTPS://api.example/a"))); // the scheme in any case

    const struct {
        const char* why;
        std::function<HttpResponse()> answer;
        std::optional<long> status; // of the reply; none: no reply
    } cases[]{
        {"over the cap", []() -> HttpResponse { throw HttpError(Reason::tooLarge, "large", 503); }, 503},
        {"over the cap, no status", []() -> HttpResponse { throw HttpError(Reason::tooLarge, "large"); },
         std::nullopt},
        {"timed out", []() -> HttpResponse { throw HttpError(Reason::timedOut, "late"); }, std::nullopt},
        {"cancelled", []() -> HttpResponse { throw HttpError(Reason::cancelled, "stop"); }, std::nullopt},
        {"certificate", []() -> HttpResponse { throw HttpError(Reason::insecure, "cert"); }, std::nullopt},
        {"a header with a line break",
         []() -> HttpResponse {
             throw std::invalid_argument("the header Authorization can't be sent as it is");
         },
         std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        client->answer = k.answer;
        if (k.status) {
            const ServiceReply reply = transport(get("https://api.example/a"));
            EXPECT_EQ(reply.status, *k.status);
            EXPECT_TRUE(reply.body.empty());
        } else {
            EXPECT_THROW(transport(get("https://api.example/a")), ServiceTransportError);
        }
    }
}
