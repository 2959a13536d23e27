// The two facts the ledger takes from the map gallery: who wrote each listed map (its author's key,
// for the map tallies) and what each map is called (for the ledger pane), from the signed gallery
// index, accepted only when a trusted maintainer signed it. `fetch` blocks while the request is
// under way: call it off the main queue. Any thread.
#pragma once

#include "RovanCore/Maps/MapGallery.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace rovancore {

class HttpClient;

struct GalleryFeed {
    GalleryFeed() = delete;

    static constexpr std::uint64_t maxBytes = MapGallery::maxBytes; // 4 MiB, enforced while it arrives
    static constexpr std::int64_t timeoutSeconds = 30;

    // The verified index at `url`, or nothing on any failure: no answer, a status other than 200,
    // a body over maxBytes (never read), or an index that fails its checks or is not signed by
    // one of `trusted` (lower-case hex; by default the built-in maintainer keys).
    static std::optional<MapGallery> fetch(const URL& url, HttpClient& client,
                                           std::span<const std::string> trusted);
    // Through the feed's own client, trusting the built-in maintainer keys.
    static std::optional<MapGallery> fetch(const URL& url);

    // Map id to the author's key for every entry whose author has one; a later entry of an id
    // replaces an earlier one. Empty without a gallery.
    static std::map<std::string, std::string> authors(const MapGallery* gallery);
    // Map id to name; the first entry of an id keeps its name. Empty without a gallery.
    static std::map<std::string, std::string> names(const MapGallery* gallery);

    // The feed's one web client, made on first use (nothing kept on disk).
    static HttpClient& session();
};

} // namespace rovancore
