// Untrusted bytes as the sign-in helper's replies: client settings, tokens (with and without
// previous ones) and refusals, and the failures made of them. Nothing may crash, and nothing but
// the namespace's failure may escape; what reads keeps its promises (a cleaned client id, a
// redirect of an allowed scheme, an access token fit for a header, a lifetime of at most 30 days
// from now, a failure's message of at most 200 characters with no blanks around it).
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

void checkMessage(const Failure& failure) {
    const std::string& message = failure.message();
    if (!voveravu::isValidUTF8(message) || voveravu::trimmedBlanks(message, true) != message) std::abort();
    if (graphemeCount(message) > 200) std::abort();
    (void)failure.errorDescription();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const App app{"client", Environment::sandbox, std::string(App::defaultRedirect)};
    try {
        const App read = App::fromHelper(body);
        if (read.clientID.empty() || read.clientID.size() > 200 ||
            read.clientID.find(' ') != std::string::npos)
            std::abort();
        if (App::from(read.clientID, rawValue(read.environment), read.redirectURI) != read) std::abort();
        (void)authorizeURL(read, "00000000000000000000000000000000");
        if (App::fromJSON(read.toJSON()) != read) std::abort();
    } catch (const Failure& failure) {
        if (failure.kind() != Failure::Kind::helper) std::abort();
    }
    const double now = 1'700'000'000;
    const Tokens previous{"old", "old-refresh", now, "scope", Environment::sandbox, "client", 7, "Rider"};
    for (const std::optional<Tokens>& before : {std::optional<Tokens>(), std::optional<Tokens>(previous)}) {
        try {
            const Tokens read = tokens(body, app, before, now);
            if (!isBearerToken(read.access) || read.refresh.empty()) std::abort();
            if (!(read.expiresAt >= now) || read.expiresAt - now > 2'592'000) std::abort();
            if (!read.belong(app)) std::abort();
            if (before && (read.athleteID != before->athleteID || read.athleteName != before->athleteName))
                std::abort();
            if (Tokens::fromJSON(JSONValue::parse(read.toJSON().compactString())) != read) std::abort();
            (void)read.description();
        } catch (const Failure& failure) {
            if (failure.kind() != Failure::Kind::unreadable) std::abort();
        }
    }
    (void)helperRefusal(body);
    const bool gone = signInIsGone(401, body);
    const Failure failure = helperFailure(401, body, {"old-refresh"});
    if (gone != (failure.kind() == Failure::Kind::http)) std::abort();
    if (failure.message().find("old-refresh") != std::string::npos) std::abort();
    checkMessage(failure);
    return 0;
}
