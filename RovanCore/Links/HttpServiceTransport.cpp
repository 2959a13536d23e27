// The training-service clients' transport over the program's HttpClient.
#include "RovanCore/Links/HttpServiceTransport.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/URL.hpp"

#include <stdexcept>
#include <utility>

namespace rovancore {

namespace {

bool isHttps(const std::string& address) {
    const std::optional<URL> url = URL::parse(address);
    return url && !url->host().empty() && lowercased(url->scheme()) == "https";
}

} // namespace

HttpServiceTransport::HttpServiceTransport(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {
    if (!client_) throw std::invalid_argument("a service transport needs a web client");
}

ServiceReply HttpServiceTransport::operator()(const HttpRequest& request) const {
    if (!isHttps(request.url)) throw ServiceTransportError(request.url + " isn't an https address");
    HttpRequest sent = request;
    sent.allowPlainHttp = false;
    sent.followRedirects = false;
    try {
        HttpResponse response = client_->send(sent);
        return ServiceReply{response.status, std::move(response.body), std::move(response.headers)};
    } catch (const HttpError& error) {
        if (error.reason == HttpError::Reason::tooLarge && error.status != 0)
            return ServiceReply{error.status, {}, {}};
        throw ServiceTransportError(error.what());
    } catch (const std::invalid_argument& error) {
        // A header that can't be sent as it is (a token with a line break in it): nothing went out.
        throw ServiceTransportError(error.what());
    }
}

} // namespace rovancore
