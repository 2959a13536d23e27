// The web client against the loopback HTTPS server of the tests (tests/Common/ServiceMock.hpp),
// with a certificate authority made for the run.
#include "RovanCore/Platform/HttpClient.hpp"

#include "tests/Common/ServiceMock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace rovancore;
using Reason = HttpError::Reason;

namespace {

// Gives the tests short ways to build a request and to watch the plain port. `mock_`, the running
// server, comes from the base class.
class HttpClientTest : public rovantest::ServiceMockSuite {
protected:
    // The default cap of 1000 bytes is what the /size and /stream paths are measured against: 1000
    // fits, 1001 is one too many.
    static HttpRequest get(const std::string& url, std::uint64_t maxBytes = 1000) {
        HttpRequest request;
        request.url = url;
        request.maxBytes = maxBytes;
        return request;
    }
    // Counts connections and not requests, so even one that was opened and then dropped would
    // show.
    std::size_t plainHits() { return mock_->connectionsTo(mock_->httpPort); }
};

} // namespace

TEST_F(HttpClientTest, AnswersAndRefusalsUnderTheOnePolicy) {
    // A status of 0 marks a row that must throw. `body` is read only for a success and `reason`
    // only for a failure, so the other one can stay empty.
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
    auto client = mock_->client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.status) {
            const auto response = client.send(get(mock_->https(c.path)));
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.body);
        } else {
            // Only HttpError is caught. Anything else that is thrown leaves the test and fails it.
            try {
                client.send(get(mock_->https(c.path)));
                ADD_FAILURE() << "no error";
            } catch (const HttpError& error) {
                EXPECT_EQ(error.reason, c.reason) << error.what();
            }
        }
    }
    EXPECT_EQ(plainHits(), 0u); // the plain-http target was never asked
}

TEST_F(HttpClientTest, PlainHttpOnlyWhereTheCallerAcceptsIt) {
    auto client = mock_->client();
    try {
        client.send(get(mock_->http("/ok")));
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::badAddress);
        EXPECT_NE(std::string(error.what()).find("isn't an https address"), std::string::npos)
            << error.what();
    }
    // Zero connections: the address is refused before the client reaches out, not after an answer
    // came.
    EXPECT_EQ(plainHits(), 0u);

    auto request = get(mock_->http("/ok"));
    // The permission holds for redirects too. The second request starts on https and is sent on to
    // plain http, which the same client refuses without this flag.
    request.allowPlainHttp = true;
    EXPECT_EQ(client.send(request).body, "hello");
    request.url = mock_->https("/to-plain");
    EXPECT_EQ(client.send(request).body, "hello");
    // One connection for the direct request and one for the redirect's target; the https part of
    // the second doesn't count here.
    EXPECT_EQ(plainHits(), 2u);
}

TEST_F(HttpClientTest, CertificatesAreChecked) {
    // Built without the mock's settings. The clients from mock_->client() accept the certificate
    // made for the run, and this one must not.
    CurlHttpClient systemTrust; // the test's authority is not among the system's
    try {
        systemTrust.send(get(mock_->https("/ok")));
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::insecure) << error.what();
    }
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyButNoCookies) {
    auto client = mock_->client();
    auto request = get(mock_->https("/echo"));
    request.method = "POST";
    request.headers = {{"X-Test", "yes"}};
    request.body = "ping";
    // The reply gives the method and the X-Test value on lines of their own and ends with the
    // body. A GET with neither comes back as the method and empty lines.
    EXPECT_EQ(client.send(request).body, "POST\nyes\n\nping");
    // The cookie set on the way is not sent to the redirect's target, nor to a later request.
    EXPECT_EQ(client.send(get(mock_->https("/cookie"))).body, "GET\n\n\n");
    EXPECT_EQ(client.send(get(mock_->https("/echo"))).body, "GET\n\n\n");

    // CR and LF end a header line, so this value would put a second header into the request. The
    // client has to throw before sending, and with invalid_argument instead of HttpError: the
    // mistake is the caller's, not the network's.
    request.headers = {{"X-Test", "yes\r\nX-Injected: 1"}};
    EXPECT_THROW(client.send(request), std::invalid_argument);
}

TEST_F(HttpClientTest, BodiesGoWithoutAskingFirst) {
    // The mock never answers "100 Continue", and /expect refuses a request that waits for one: a
    // body of any size goes at once, so a large upload neither stalls nor fails where a small one
    // goes through.
    auto client = mock_->client();
    // libcurl by itself adds "Expect: 100-continue" to large uploads, in current releases above 1
    // MiB. 1,100,000 bytes is over that mark of 1,048,576 and 300 is far below it, so both sides
    // are covered.
    for (const std::size_t size : {300u, 1'100'000u})
        for (const char* method : {"POST", "PUT"}) {
            SCOPED_TRACE(std::string(method) + " " + std::to_string(size));
            auto request = get(mock_->https("/expect"));
            request.method = method;
            request.body = std::string(size, 'b');
            const auto response = client.send(request);
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, "took " + std::to_string(size));
            // The last recorded request is the one just sent, and the header must be missing
            // altogether, not only empty.
            EXPECT_EQ(mock_->requests().back().header("Expect"), std::nullopt);
        }
}

TEST_F(HttpClientTest, TimeOutAndCancel) {
    auto client = mock_->client();
    auto slow = get(mock_->https("/slow"));
    // Limits the whole exchange. It must be shorter than the time /slow takes to answer, or no
    // timeout would be seen.
    slow.totalTimeout = std::chrono::milliseconds(300);
    try {
        client.send(slow);
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::timedOut) << error.what();
    }
    auto cancelled = get(mock_->https("/slow"));
    // Already true when the request starts, so the client has to look at the flag itself and can't
    // wait for a change.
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
    auto client = mock_->client();
    // Other tests may already have used the plain port, so only the difference counts.
    const std::size_t plainBefore = plainHits();
    struct Case {
        const char* path;
        long status;
        // Empty when the response announces no length, which isn't the same as a length of 0.
        // After redirects it's the final body's: 3 for "end".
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
        // open() returns once the headers are in, so status and length can be read before any of
        // the body.
        const auto stream = client.open(get(mock_->https(c.path)));
        EXPECT_EQ(stream->status(), c.status);
        EXPECT_EQ(stream->declaredLength(), c.declared);
        std::string body;
        // The end is an empty optional, not an empty chunk. A chunk without bytes would be neither
        // data nor end, so none may come.
        while (const auto chunk = stream->next()) {
            EXPECT_FALSE(chunk->empty());
            body += *chunk;
        }
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(stream->next(), std::nullopt); // and stays ended
    }
    // These have to fail in open() itself. /size/1001 can, because its declared length is already
    // over the cap; /stream/1001 isn't listed, as its extra byte shows only while reading.
    for (const char* path : {"/to-plain", "/chain/6", "/size/1001"})
        EXPECT_THROW(client.open(get(mock_->https(path))), HttpError) << path;
    EXPECT_EQ(plainHits(), plainBefore);
}

TEST_F(HttpClientTest, CancelEndsAStalledStream) {
    auto client = mock_->client();
    const auto stream = client.open(get(mock_->https("/trickle")));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->declaredLength(), 10u);
    // Three of the ten declared bytes arrive and then the server stalls, so the next read has
    // nothing to return and must wait.
    EXPECT_EQ(stream->next(), "abc");
    // Whether it comes before the read waits or during the wait, the read ends at once.
    std::thread other([&] { stream->cancel(); });
    // cancel() runs on the other thread while this one may be inside next(), so the stream has to
    // allow the two at once.
    try {
        stream->next();
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.reason, Reason::cancelled) << error.what();
    }
    // Needed before the thread object goes out of scope: destroying a std::thread that is still
    // joinable ends the whole program.
    other.join();
    stream->cancel(); // again: harmless
}

TEST_F(HttpClientTest, HeaderFieldsOfTheLastResponseNamedAsSent) {
    using rovancore::JSONValue;
    // Tells the mock what to answer for "GET /fields". The headers are a list of pairs and not an
    // object, so that X-Twice can come twice and in a known order.
    mock_->setState(JSONValue::makeObject(
        {{"answers", JSONValue::makeObject(
                         {{"GET /fields", JSONValue::makeObject(
                                              {{"status", 201},
                                               {"headers", JSONValue::makeArray(
                                                               {JSONValue::makeArray({"x-lower", "  a  b "}),
                                                                JSONValue::makeArray({"X-Twice", "1"}),
                                                                JSONValue::makeArray({"X-Twice", "2"})})},
                                               {"body", "fields"}})}})}}));
    auto client = mock_->client();
    const auto response = client.send(get(mock_->https("/fields")));
    EXPECT_EQ(response.status, 201);
    // Compares names with their case, so a client that changed "x-lower" to another spelling would
    // find nothing here. Repeated fields keep their order.
    const auto field = [&](std::string_view name) {
        std::vector<std::string> values;
        for (const auto& [n, v] : response.headers)
            if (n == name) values.push_back(v);
        return values;
    };
    // The spaces around the value go, the two inside it stay.
    EXPECT_EQ(field("x-lower"), std::vector<std::string>{"a  b"});
    EXPECT_EQ(field("X-Twice"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(field("Content-Length"), std::vector<std::string>{"6"});
    // Both ways of asking must give the same list, in the same order.
    EXPECT_EQ(client.open(get(mock_->https("/fields")))->headers(), response.headers);

    // After redirects, only the last response's fields.
    const auto followed = client.send(get(mock_->https("/chain/2")));
    EXPECT_EQ(followed.body, "end");
    // A redirect names its target in Location. Finding one here would mean fields of an earlier
    // response were kept.
    for (const auto& [name, value] : followed.headers)
        EXPECT_NE(name, "Location") << value;
}

TEST_F(HttpClientTest, ARedirectNotFollowedIsTheResponseItIs) {
    // The mock's record may hold requests of earlier tests, so the count below is relative to
    // this.
    const std::size_t before = mock_->requests().size();
    auto request = get(mock_->https("/chain/3"));
    request.followRedirects = false;
    const auto response = mock_->client().send(request);
    EXPECT_EQ(response.status, 302);
    std::optional<std::string> location;
    for (const auto& [name, value] : response.headers)
        if (name == "Location") location = value;
    // The target comes back as the server wrote it, a bare path, and isn't turned into a full
    // address.
    EXPECT_EQ(location, "/chain/2");
    const auto requests = mock_->requests();
    ASSERT_EQ(requests.size(), before + 1); // nothing went to the target
    EXPECT_EQ(requests.back().path, "/chain/3");
}

TEST_F(HttpClientTest, ABodyOverTheCapTellsTheStatusItCameWith) {
    using rovancore::JSONValue;
    // A 503 whose body never ends, so the cap must stop the read; the status was known by then and
    // has to survive in the error.
    mock_->setState(JSONValue::makeObject(
        {{"answers",
          JSONValue::makeObject(
              {{"GET /big-error", JSONValue::makeObject({{"status", 503}, {"mode", "endless"}})}})}}));
    auto client = mock_->client();
    // The rows reach the cap by a declared length, by counting an undeclared one, and by an error
    // response.
    for (const auto& [path, status] : std::vector<std::pair<std::string, long>>{
             {"/size/1001", 200}, {"/stream/1001", 200}, {"/big-error", 503}}) {
        SCOPED_TRACE(path);
        try {
            client.send(get(mock_->https(path)));
            ADD_FAILURE() << "no error";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.reason, Reason::tooLarge) << error.what();
            // Lets a caller tell a server's failure with a long body from a good answer that was
            // merely too big.
            EXPECT_EQ(error.status, status);
        }
    }
    try {
        auto slow = get(mock_->https("/slow"));
        slow.totalTimeout = std::chrono::milliseconds(200);
        client.send(slow);
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status, 0); // only a body over the cap tells one
    }
}
