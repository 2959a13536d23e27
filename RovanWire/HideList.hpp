// The network's moderation list: a versioned list of riders whose names are hidden or who are
// barred, with an optional list of maps to hide, signed by a maintainer. It travels as JSON on the
// hide-list topic, everywhere and durably; a node adopts a list only when it is valid for the
// maintainer keys it trusts and newer than the one it holds.
//
// The entries are signed over the text "rovan-hidelist|<version>|<issued>" followed by
// "|<key>:<nameHash>:<action>" per entry; the maps over "rovan-hidelist-maps|<version>|<issued>"
// followed by "|<map>" per map. Numbers are decimal, `issued` cut toward zero. Notes are not
// signed. Because these texts join fields with "|" and ":" unescaped, a list whose entry key or
// name hash holds either character, or whose map holds "|", could be re-split into another list
// with the same signature: such a list is never valid, and its maps never count as signed.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rovanwire {

struct HideList {
    struct Entry {
        enum class Action : std::uint8_t { hideName, bar };

        std::string key{};                     // the rider's public key, hex
        std::optional<std::string> nameHash{}; // hash text of the rider's name
        Action action = Action::hideName;
        std::optional<std::string> note{}; // the maintainer's note; not signed

        bool operator==(const Entry&) const = default;
    };

    std::int64_t version = 0; // each new list is one higher
    double issued = 0;        // wall-clock seconds since 1970
    std::vector<Entry> entries{};
    std::string signature{};  // lower-case hex of the 64-byte signature over signedBytes()
    std::string maintainer{}; // lower-case hex of the maintainer's 32-byte public key
    std::optional<std::vector<std::string>> maps{}; // identifiers of maps to hide
    std::optional<std::string> mapsSignature{};     // lower-case hex, over mapsSignedBytes()

    bool operator==(const HideList&) const = default;

    static constexpr std::string_view kind = "rovan-hidelist|";
    static constexpr std::string_view mapsKind = "rovan-hidelist-maps|";
    // Bounds of isPlausible().
    static constexpr std::int64_t maxVersion = 1'000'000'000;
    static constexpr std::size_t maxEntries = 100'000;
    static constexpr std::size_t maxMaps = 100'000;

    voveravu::Bytes signedBytes() const;
    voveravu::Bytes mapsSignedBytes() const;

    // Whether the list is genuine: `issued` finite and below 1e15 in magnitude, `maintainer` one of
    // the trusted texts exactly (case counts), no field that could be re-split, and its signature
    // verifying over signedBytes(). Never throws.
    bool isValid(std::span<const std::string> trusted) const;
    // Whether the list's own maintainer signed its maps (present, nothing re-splittable). It does
    // not ask whether that maintainer is trusted: test isValid() first.
    bool mapsAreSigned() const;
    // Whether any entry or map holds a separator of the signed texts.
    bool hasSplittableField() const;

    // What sign() and next() throw for a list whose JSON body, once signed, would be longer than
    // the hide-list topic carries: the mesh would drop every copy of it.
    struct TooLarge : std::length_error {
        std::size_t size;  // bytes of the body
        std::size_t limit; // bytes the topic carries
        TooLarge(std::size_t size, std::size_t limit);
    };

    // Fills `maintainer`, `signature` and, when `maps` holds any, `mapsSignature`; otherwise both
    // `maps` and `mapsSignature` become absent. A key that fails to sign, or an `issued` that is not
    // finite or lies beyond the 64-bit integers, leaves 64 zero bytes, which no key verifies.
    // Throws TooLarge, leaving the list as it was, when the signed list's body (notes included)
    // would exceed maxBody(GameTopic::hideList).
    void sign(const voveravu::Identity& maintainerIdentity);
    // The next signed version: `adding` replaces every entry of its key and goes last; maps not yet
    // listed are appended in the given order (maps are never removed); `issued` is `at` rounded to
    // whole seconds, halves away from zero. Throws TooLarge as sign() does, and std::overflow_error
    // when the version is already the largest 64-bit integer.
    HideList next(const std::optional<Entry>& adding, std::span<const std::string> addingMaps,
                  std::chrono::system_clock::time_point at,
                  const voveravu::Identity& maintainerIdentity) const;

    // `issued` finite in 0...1e11, `version` in 0...maxVersion, at most maxEntries entries and
    // maxMaps maps.
    bool isPlausible() const;

    rovancore::JSONValue toJSON() const;
    static HideList fromJSON(const rovancore::JSONValue& value);
};

// "hideName", "bar"; the reader takes these exact texts only.
std::string_view toRaw(HideList::Entry::Action action);
std::optional<HideList::Entry::Action> hideActionFromRaw(std::string_view raw);

} // namespace rovanwire

template <> struct std::hash<rovanwire::HideList::Entry> {
    std::size_t operator()(const rovanwire::HideList::Entry& entry) const noexcept;
};
template <> struct std::hash<rovanwire::HideList> {
    std::size_t operator()(const rovanwire::HideList& list) const noexcept;
};
