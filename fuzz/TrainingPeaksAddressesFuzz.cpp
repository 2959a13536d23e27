// Untrusted bytes as the addresses the plan service and the sign-in page hand back: an upload's
// status location (a response header) and the redirect the sign-in page comes back to. Nothing may
// crash, and nothing but the namespace's failure may escape; what is taken keeps its promises (a
// status address on the API host over https, without user or port, under "/v3/status/" with no
// way out of it; a sign-in code only from a redirect to the client's own address with its state).
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Links/TrainingPeaks.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

void checkStatus(std::string_view location, Environment environment) {
    const std::optional<URL> url = statusURL(location, environment);
    if (!url) return;
    require(lowercased(url->scheme()) == "https");
    require(lowercased(url->host()) == lowercased(api(environment).host()));
    require(!url->hasUserInfo() && !url->hasPort());
    require(url->path().starts_with("/v3/status/"));
    const std::string path = lowercased(url->path());
    require(path.find("..") == std::string::npos && path.find("%2e") == std::string::npos);
    require(path.find('\\') == std::string::npos && path.find("%5c") == std::string::npos);
    // The address is one the request may carry as it stands.
    require(url->string().find_first_of("\r\n", 0) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Environment environment : allEnvironments)
        checkStatus(text, environment);

    const std::optional<URL> redirect = URL::parse(text);
    if (!redirect) return 0;
    const App app{"client", Environment::sandbox, std::string(App::defaultRedirect)};
    const std::string state = "0123456789abcdef0123456789abcdef";
    try {
        const std::string code = TrainingPeaks::code(*redirect, state, app);
        require(!code.empty());
        require(lowercased(redirect->scheme()) == "rovan" && lowercased(redirect->host()) == "trainingpeaks");
        require(URL::percentDecoded(redirect->string()).find(state) != std::string::npos);
    } catch (const Failure& failure) {
        require(failure.kind() == Failure::Kind::noCode || failure.kind() == Failure::Kind::declined);
    }
    return 0;
}
