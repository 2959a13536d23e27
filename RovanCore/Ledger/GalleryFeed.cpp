/*
 * Downloads the gallery index and reduces it to two lookup maps by map id. A fetch sends one
 * request with a size cap and a time limit, then hands the body to the gallery reader with the
 * trusted keys; failures thrown as standard exceptions come back as an empty optional. The two map
 * builders work on an already fetched gallery and do no I/O.
 */
#include "RovanCore/Ledger/GalleryFeed.hpp"

#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Platform/HttpClient.hpp"

#include <chrono>

namespace rovancore {

std::optional<MapGallery> GalleryFeed::fetch(const URL& url, HttpClient& client,
                                             std::span<const std::string> trusted) {
    HttpRequest request;
    request.url = url.string();
    request.headers = {{"Cache-Control", "no-cache"}};
    request.maxBytes = maxBytes;
    request.totalTimeout = std::chrono::seconds(timeoutSeconds);
    try {
        const HttpResponse response = client.send(request);
        // The size is checked again here, so the cap holds whatever client the caller passed in.
        if (response.status != 200 || response.body.size() > maxBytes) return std::nullopt;
        return MapGallery::read(std::string_view(response.body), trusted);
    } catch (const std::exception&) {
        // An HttpError (including a body over the cap, stopped while it arrived) or a refused index.
        return std::nullopt;
    }
}

std::optional<MapGallery> GalleryFeed::fetch(const URL& url) {
    return fetch(url, session(), ModerationBook::maintainerKeys());
}

std::map<std::string, std::string> GalleryFeed::authors(const MapGallery* gallery) {
    std::map<std::string, std::string> out;
    if (!gallery) return out;
    for (const auto& entry : gallery->maps)
        if (entry.author.key) out[entry.id] = *entry.author.key;
    return out;
}

std::map<std::string, std::string> GalleryFeed::names(const MapGallery* gallery) {
    std::map<std::string, std::string> out;
    if (!gallery) return out;
    for (const auto& entry : gallery->maps)
        out.try_emplace(entry.id, entry.name);
    return out;
}

HttpClient& GalleryFeed::session() {
    // A function-local static is constructed once, even when several threads make the first call
    // together.
    static CurlHttpClient client;
    return client;
}

} // namespace rovancore
