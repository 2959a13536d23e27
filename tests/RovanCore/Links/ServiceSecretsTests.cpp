// No text that the training-service clients give (a failure's message, description and exception
// text, a record's description or printed form, an error of the transport they hand requests to)
// holds the interval service's API key or the plan service's tokens or sign-in code, not even a
// piece of one, whatever the services echo back. Each client gives its texts as one source below.
#include "RovanCore/Links/IntervalsICU.hpp"
#include "RovanCore/Links/TrainingPeaks.hpp"
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "tests/Common/FailureOf.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>

using namespace rovancore;

namespace {

// Random-looking, so that no fixed text of ours holds a piece of one by chance.
const std::string intervalKey = "Secret-Key-0123456789";
const std::string accessToken = "Acc3ss.T0ken_Zx91vQ";
const std::string refreshToken = "R3fresh/T0ken+Qw7Lp";
const std::string signInCode = "C0de-Kj82Hq5Mn";

// The shortest piece of a secret that counts as showing it.
constexpr std::size_t shortestPiece = 8;

using Texts = std::vector<std::string>;

using rovantest::addFailure;
using rovantest::collect;

std::string lettersIn(std::string text, bool upper) {
    for (char& c : text)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string percentEncoded(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    return out;
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// The Base64 of the secret inside a longer text at each alignment: the characters of the whole
// groups that only the secret's bytes make.
std::vector<std::string> base64Forms(const std::string& secret) {
    std::vector<std::string> out;
    for (std::size_t offset = 0; offset < 3; ++offset) {
        const std::string padded = std::string(offset, '#') + secret;
        const std::string encoded = voveravu::base64Encode(voveravu::view(padded));
        const std::size_t begin = offset == 0 ? 0 : 4, end = padded.size() / 3 * 4;
        out.push_back(encoded.substr(begin, end - begin));
    }
    return out;
}

// Bodies a service might answer with that echo a secret: inside JSON (as written and escaped),
// as plain text, and placed so that a cut at 200 characters would split it; and spelt otherwise:
// in another letter case, percent-encoded, split by a blank, or in Base64 inside a longer text.
std::vector<std::string> echoes(const std::string& secret, std::string_view member) {
    std::string escaped;
    for (const char c : secret)
        escaped += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
    const std::string key(member);
    const std::string half = secret.substr(0, secret.size() / 2), rest = secret.substr(secret.size() / 2);
    const std::vector<std::string> spellings{lettersIn(secret, false),
                                             lettersIn(secret, true),
                                             percentEncoded(secret),
                                             half + " " + rest,
                                             voveravu::base64Encode(voveravu::view("user:" + secret)),
                                             voveravu::base64Encode(voveravu::view("a:" + secret + ":b"))};
    std::vector<std::string> out{"{\"" + key + "\":\"bad " + secret + " for " + secret + "\"}",
                                 "{\"" + key + "\":\"" + escaped + "\"}",
                                 "{\"" + key + "\":\"" + std::string(190, 'x') + secret + "\"}",
                                 std::string(190, 'x') + secret,
                                 secret,
                                 "[\"" + secret + "\"]"};
    for (const std::string& spelt : spellings) {
        out.push_back("{\"" + key + "\":\"bad " + spelt + "\"}");
        out.push_back(std::string(185, 'x') + spelt);
    }
    return out;
}

Texts intervalClientTexts() {
    const IntervalsICU::Credentials credentials = *IntervalsICU::Credentials::from(intervalKey, "i42");
    Texts texts{credentials.description()};
    std::ostringstream printed;
    printed << credentials;
    texts.push_back(printed.str());
    std::vector<ServiceReply> answers{{401, intervalKey, {}},
                                      {404, intervalKey, {}},
                                      {500, "Authorization: " + credentials.authorization(), {}},
                                      {200, "[" + intervalKey + "]", {}},
                                      {200, "{}", {}}};
    for (const std::string& body : echoes(intervalKey, "error"))
        answers.push_back({500, body, {}});
    for (const std::string& body : echoes(intervalKey, "message"))
        answers.push_back({500, body, {}});
    for (const std::optional<ServiceReply>& answer : [&] {
             std::vector<std::optional<ServiceReply>> all(answers.begin(), answers.end());
             all.push_back(std::nullopt); // no reply at all
             return all;
         }()) {
        const IntervalsICU::Client client{credentials, *URL::parse("https://api.example/"),
                                          [&](const HttpRequest&) {
                                              if (!answer) throw ServiceTransportError("no route to host");
                                              return *answer;
                                          }};
        collect<IntervalsICU::Failure>(texts, [&] { client.athlete(); });
        collect<IntervalsICU::Failure>(texts, [&] { client.planned("a", "b", 1); });
        collect<IntervalsICU::Failure>(texts, [&] {
            client.upload(voveravu::view(intervalKey), intervalKey, intervalKey, intervalKey, intervalKey);
        });
    }
    return texts;
}

Texts planSignInTexts() {
    using namespace TrainingPeaks;
    const App app{"rovan-client", Environment::sandbox, std::string(App::defaultRedirect)};
    const Tokens signedIn{accessToken,          refreshToken,   1e9, "athlete:profile",
                          Environment::sandbox, "rovan-client", 42,  "Rider"};
    Texts texts{signedIn.description(), app.description()};
    std::ostringstream printed;
    printed << signedIn << app;
    texts.push_back(printed.str());

    // The helper's refusals, echoing what the request carried.
    for (const std::string& secret : {refreshToken, signInCode})
        for (const std::string& body : echoes(secret, "message"))
            for (const std::string_view from : {"helper", "trainingpeaks"}) {
                const std::string refusal = body.starts_with("{\"message\"")
                                                ? "{\"from\":\"" + std::string(from) + "\"," + body.substr(1)
                                                : body;
                for (const std::int64_t status : {400, 401, 500})
                    addFailure(texts, helperFailure(status, refusal, {refreshToken, signInCode}));
            }
    // The API's error replies, echoing the access token.
    for (const std::string& body : echoes(accessToken, "error_description"))
        addFailure(texts, failure(401, body, {accessToken}));
    // Replies that hold tokens but don't read.
    const std::vector<std::string> unreadable{
        "{\"access_token\":\"" + accessToken + "\\r\\nX: 1\",\"refresh_token\":\"" + refreshToken + "\"}",
        "{\"access_token\":\"" + accessToken + "\",\"refresh_token\":\"" + refreshToken +
            "\",\"expires_in\":\"1\"}",
        "{\"access_token\":\"" + accessToken + "\",\"refresh_token\":\"" + refreshToken + "\",\"scope\":[\"" +
            accessToken + "\"]}",
        "{\"access_token\":\"" + accessToken + "\"}",
        accessToken,
    };
    for (const std::string& body : unreadable)
        collect<Failure>(texts, [&] { tokens(body, app, std::nullopt, 0); });
    collect<Failure>(texts, [&] {
        App::fromHelper("{\"service\":\"" + accessToken + "\",\"client_id\":\"" + refreshToken + "\"}");
    });
    // Redirects holding a code that is not taken.
    for (const std::string& redirect :
         {"rovan://trainingpeaks?code=" + signInCode, "rovan://evil?code=" + signInCode + "&state=s",
          "rovan://trainingpeaks?error=" + signInCode + "&state=s"})
        collect<Failure>(texts, [&] { code(*URL::parse(redirect), "s", app); });
    // Stored tokens that don't read.
    for (const std::string& stored :
         {"{\"access\":\"" + accessToken + "\",\"refresh\":\"" + refreshToken + "\",\"expiresAt\":\"" +
              accessToken + "\",\"environment\":\"sandbox\",\"clientID\":\"c\"}",
          "{\"access\":\"" + accessToken + "\",\"refresh\":\"" + refreshToken +
              "\",\"expiresAt\":1,\"environment\":\"" + refreshToken + "\",\"clientID\":\"c\"}",
          "{\"access\":\"" + accessToken + "\",\"refresh\":[\"" + refreshToken + "\"]}"})
        collect<Failure>(texts, [&] { Tokens::fromJSON(JSONValue::parse(stored)); });
    // The transport refuses a token that would break its header, before sending anything.
    CurlHttpClient transport;
    collect<Failure>(texts,
                     [&] { transport.send(deauthorizeRequest(app, accessToken + "\r\nX: 1", "Rovan/1")); });
    return texts;
}

Texts planClientTexts() {
    using namespace TrainingPeaks;
    std::vector<ServiceReply> answers{{401, accessToken, {}}, {200, "[\"" + accessToken + "\"]", {}}};
    for (const std::string& body : echoes(accessToken, "Message"))
        for (const long status : {400, 403, 500})
            answers.push_back({status, body, {}});
    for (const std::string& body : echoes(accessToken, "Status")) {
        // An upload's status that refuses the ride, echoing the token.
        if (!body.starts_with("{\"Status\"")) continue;
        answers.push_back({200, "{\"Completed\":true," + body.substr(1), {}});
    }
    Texts texts;
    for (const std::optional<ServiceReply>& answer : [&] {
             std::vector<std::optional<ServiceReply>> all(answers.begin(), answers.end());
             all.push_back(std::nullopt); // no reply at all
             return all;
         }()) {
        const Client client{Environment::sandbox,
                            [&](const HttpRequest&) {
                                if (!answer) throw ServiceTransportError("no route to host");
                                return *answer;
                            },
                            [](bool fresh) { return fresh ? accessToken + "2" : accessToken; }, "Rovan/1",
                            [](double) {}};
        collect<Failure>(texts, [&] { client.athlete(); });
        collect<Failure>(texts, [&] { client.planned("2025-01-01", "2025-01-07", 250); });
        collect<Failure>(texts, [&] {
            client.upload(voveravu::view(accessToken), accessToken, accessToken, accessToken, std::nullopt,
                          1);
        });
    }
    return texts;
}

} // namespace

TEST(ServiceSecrets, NoTextHoldsAKeyATokenOrACode) {
    struct Source {
        const char* name;
        std::function<Texts()> texts;
    };
    const std::vector<Source> sources{{"interval service client", intervalClientTexts},
                                      {"plan service sign-in", planSignInTexts},
                                      {"plan service client", planClientTexts}};
    const std::string basicKey =
        IntervalsICU::Credentials::from(intervalKey, "i42")->authorization().substr(6);
    for (const Source& source : sources) {
        const Texts texts = source.texts();
        EXPECT_GT(texts.size(), 40u) << source.name;
        for (const std::string& text : texts) {
            // Letter case and blanks aside.
            const std::string folded = withoutBlanks(lettersIn(text, false));
            for (const std::string& secret : {intervalKey, basicKey, accessToken, refreshToken, signInCode}) {
                for (const std::string& form : {secret, percentEncoded(secret)}) {
                    const std::string lower = lettersIn(form, false);
                    for (std::size_t at = 0; at + shortestPiece <= lower.size(); ++at)
                        ASSERT_EQ(folded.find(lower.substr(at, shortestPiece)), std::string::npos)
                            << source.name << ": " << text;
                }
                for (const std::string& form : base64Forms(secret))
                    for (std::size_t at = 0; at + shortestPiece <= form.size(); ++at)
                        ASSERT_EQ(text.find(form.substr(at, shortestPiece)), std::string::npos)
                            << source.name << ": " << text;
            }
        }
    }
}
