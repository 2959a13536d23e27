/*
 * Turns an invitation into an event once its map can be found, and writes and reads the links that
 * carry a race code. web and app spell the same Parts in two forms, and parse takes either form
 * back to Parts without judging the code itself. PrivateCode::read then makes the invitation from
 * the code and adds the link's map id and download. From there on a custom map is looked up by
 * that full id when there is one, else by the code's prefix.
 */
#include "RovanCore/Multiplayer/RaceInvite.hpp"

#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cstdint>
#include <vector>

namespace rovancore {

namespace {

constexpr std::size_t maxDownloadBytes = 1024;

// Compares hex text, two digits a byte, so a 12-byte prefix fixes the first 24 digits of the id.
// Letter case counts, and an empty prefix matches any id.
bool beginsWithPrefix(std::string_view mapID, voveravu::ByteView prefix) {
    return mapID.starts_with(voveravu::hex(prefix));
}

std::optional<std::string> firstValue(const std::vector<URL::QueryItem>& items, std::string_view name) {
    // The first item wins when a name is repeated.
    for (const auto& item : items)
        if (item.name == name) return item.value;
    return std::nullopt;
}

// The "map=" and "get=" items of the parts that have them.
std::vector<std::string> mapAndGet(const RaceLink::Parts& parts) {
    std::vector<std::string> items;
    if (parts.mapID) items.push_back("map=" + URL::percentEncoded(*parts.mapID));
    // The address may hold "&" and "=" of its own; encoding keeps it one item when the query is
    // split again.
    if (parts.download) items.push_back("get=" + URL::percentEncoded(parts.download->string()));
    return items;
}

// The site address without its "https://": the host, with ":port" when it names one.
std::string_view hostOf(std::string_view siteAddress) {
    constexpr std::string_view scheme = "https://";
    if (siteAddress.starts_with(scheme)) siteAddress.remove_prefix(scheme.size());
    return siteAddress;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out.push_back('&');
        out += item;
    }
    return out;
}

} // namespace

RaceInvite::Map RaceInvite::Map::rovan(std::int64_t index) {
    Map map;
    map.index = index;
    return map;
}

RaceInvite::Map RaceInvite::Map::custom(voveravu::Bytes prefix, std::int64_t route) {
    Map map;
    map.kind = Kind::custom;
    map.prefix = std::move(prefix);
    map.route = route;
    return map;
}

std::optional<std::string> RaceInvite::installedMapID() const {
    if (!isCustom()) return std::nullopt;
    if (mapID) {
        // A map without routes counts as not installed.
        if (MapLibrary::customRoutes(*mapID).empty()) return std::nullopt;
        return mapID;
    }
    return MapLibrary::customMap(map.prefix);
}

bool RaceInvite::linkMatchesCode() const {
    // Without a map id from a link there is nothing that could contradict the code.
    if (!isCustom() || !mapID) return true;
    return CustomMapNet::isMapID(*mapID) && beginsWithPrefix(*mapID, map.prefix);
}

bool RaceInvite::wants(std::string_view id) const {
    if (!isCustom()) return false;
    if (mapID) return id == *mapID;
    return beginsWithPrefix(id, map.prefix);
}

std::optional<EventSpec> RaceInvite::event() const {
    std::string designID;
    std::optional<std::string> wad;
    if (!isCustom()) {
        const auto design = MapLibrary::findIndex(map.index);
        if (!design || !MapLibrary::isMultiplayer(design->id)) return std::nullopt;
        designID = design->id;
    } else {
        std::optional<std::string> custom;
        if (mapID) {
            if (!linkMatchesCode()) return std::nullopt;
            custom = mapID;
        } else {
            custom = MapLibrary::customMap(map.prefix);
        }
        if (!custom) return std::nullopt;
        const auto routes = MapLibrary::customRoutes(*custom);
        // The sign is tested before the cast, which would turn a negative route into a huge index.
        // A map with 3 routes takes 0, 1 and 2.
        if (map.route < 0 || static_cast<std::size_t>(map.route) >= routes.size()) return std::nullopt;
        designID = routes[static_cast<std::size_t>(map.route)]->id;
        wad = std::move(custom);
    }
    EventSpec event(mode, std::move(designID), laps, start, laps == 0 ? 45 : 0, std::nullopt, true, nonce,
                    std::nullopt, std::nullopt, std::nullopt, waitFor);
    // Stays empty for a built-in map.
    event.mapWad = std::move(wad);
    return event;
}

std::string_view RaceLink::webHost() {
    return hostOf(build::siteAddress);
}

URL RaceLink::web(const Parts& parts) {
    return web(parts, build::siteAddress);
}

URL RaceLink::web(const Parts& parts, std::string_view siteAddress) {
    std::vector<std::string> items{"code=" + URL::percentEncoded(parts.code)};
    for (auto& item : mapAndGet(parts))
        items.push_back(std::move(item));
    const std::string page = "https://" + std::string(hostOf(siteAddress)) + "/race";
    // The code item is always there, so "?" never ends the address. The fallback below
    // dereferences its parse untested and so needs a site address that gives a valid URL.
    if (auto url = URL::parse(page + "?" + joined(items))) return *url;
    return *URL::parse(page);
}

URL RaceLink::app(const Parts& parts) {
    std::string text = "rovan://race/" + URL::percentEncoded(parts.code);
    if (const auto items = mapAndGet(parts); !items.empty()) text += "?" + joined(items);
    if (auto url = URL::parse(text)) return *url;
    return *URL::parse("rovan://race/");
}

std::optional<URL> RaceLink::downloadAddress(std::string_view text) {
    const std::string_view trimmed = voveravu::trimmedBlanks(text, true);
    // Measured after trimming, so blanks around a pasted address do not count towards the 1024
    // bytes.
    if (trimmed.size() > maxDownloadBytes) return std::nullopt;
    auto url = URL::parse(trimmed);
    if (!url || lowercased(url->scheme()) != "https" || url->host().empty() || url->hasUserInfo())
        return std::nullopt;
    return url;
}

std::optional<RaceLink::Parts> RaceLink::parse(const URL& url) {
    return parse(url, build::siteAddress);
}

std::optional<RaceLink::Parts> RaceLink::parse(const URL& url, std::string_view siteAddress) {
    const std::string scheme = lowercased(url.scheme());
    const std::string host = lowercased(url.host());
    const auto segments = url.pathSegments();
    const auto items = url.queryItems();
    Parts parts;
    if (scheme == "rovan") {
        if (host != "race" || segments.empty()) return std::nullopt;
        parts.code = segments[0];
    } else if (scheme == "https") {
        // The site's host and port as a URL parser reads them from "https://" and the site's host.
        const auto site = URL::parse("https://" + std::string(hostOf(siteAddress)) + "/");
        if (!site) return std::nullopt;
        const std::string web = lowercased(site->host());
        const std::size_t dot = web.find('.');
        // Also accepts the site's host without its first label: for a site at a.b.c, the host b.c
        // passes. Other hosts, and deeper subdomains, do not.
        const bool bare = dot != std::string::npos && host == std::string_view(web).substr(dot + 1);
        const auto port = url.httpsPort();
        // The test of port itself is needed because two empty optionals compare equal, which would
        // let a link without a usable port match a site without one.
        if ((host != web && !bare) || !port || port != site->httpsPort() || segments.empty() ||
            segments[0] != "race")
            return std::nullopt;
        // A code in the path after "race" wins over a "code" item, which is looked at only when
        // the path has no second segment.
        if (segments.size() >= 2) {
            parts.code = segments[1];
        } else {
            auto code = firstValue(items, "code");
            if (!code || code->empty()) return std::nullopt;
            parts.code = std::move(*code);
        }
    } else {
        return std::nullopt;
    }
    if (auto map = firstValue(items, "map")) {
        // Lower-cased first because isMapID takes lower-case digits only. A map id or download
        // that fails its check is left out, and the link still counts with its code alone.
        std::string lower = lowercased(*map);
        if (CustomMapNet::isMapID(lower)) parts.mapID = std::move(lower);
    }
    if (const auto get = firstValue(items, "get")) parts.download = downloadAddress(*get);
    return parts;
}

} // namespace rovancore
