// The training-service clients' transport over the program's HttpClient. It keeps their contract:
// every reply that came is handed back whatever its status, with its header fields as the server
// named them; it throws ServiceTransportError only when none came (no connection, a time-out, a
// cancellation through the request's `cancel`, a refused certificate, an address that isn't https,
// which is refused before any connection). A redirect is handed back as the 3xx reply it is, so the
// request's "Authorization" never travels to another address. A reply whose body is over the
// request's maxBytes comes back as its status with an empty body: the transfer stops at the cap.
//
// A call blocks until the reply is in: the application runs the clients off its interface thread.
// Copies share the client, which must be safe from any thread (CurlHttpClient is).
#pragma once

#include "RovanCore/Links/ServiceTransport.hpp"
#include "RovanCore/Platform/HttpClient.hpp"

#include <memory>

namespace rovancore {

class HttpServiceTransport {
public:
    explicit HttpServiceTransport(std::shared_ptr<HttpClient> client);

    ServiceReply operator()(const HttpRequest& request) const;

private:
    std::shared_ptr<HttpClient> client_;
};

} // namespace rovancore
