// Shared fixtures of the gallery tests: identities from fixed seeds, a valid entry element, and
// signing an index document the way a maintainer's publisher does.
#pragma once

#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/TestBytes.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gallery_test {

using rovancore::JSONValue;

using rovantest::identity;

inline std::string keyHex(const voveravu::Identity& who) {
    return voveravu::hex(who.publicKey());
}

inline std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

inline std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A map id: 64 hex digits made from a number.
inline std::string mapID(std::size_t n) {
    return voveravu::hex(voveravu::sha256(voveravu::view(std::to_string(n))));
}

inline JSONValue parse(std::string_view text) {
    return JSONValue::parse(text);
}

// The object with the member set (added at the end when new) or, for an absent value, removed.
inline JSONValue withMember(const JSONValue& object, std::string_view key, std::optional<JSONValue> value) {
    std::vector<std::pair<std::string, JSONValue>> members;
    bool replaced = false;
    for (const auto& m : object.members()) {
        if (m.key() == key) {
            replaced = true;
            if (value) members.emplace_back(std::string(key), *value);
        } else {
            members.emplace_back(std::string(m.key()), m.value());
        }
    }
    if (!replaced && value) members.emplace_back(std::string(key), *value);
    return JSONValue::makeObject(std::move(members));
}

// A valid "maps" element with every member.
inline JSONValue entryJSON(std::size_t n = 0) {
    return parse(
        R"({"id":")" + mapID(n) + R"(","slug":"col-)" + std::to_string(n) + R"(","name":"Col )" +
        std::to_string(n) + R"(","blurb":"A climb.","version":2,"author":{"name":"Rémi","key":")" +
        repeat("Ab", 32) +
        R"("},"license":"CC-BY-4.0","added":1767225600.5,"status":"community",)"
        R"("reviewer":")" +
        repeat("cd", 32) +
        R"(","tags":["climbing","real-place"],"bytes":123456,)"
        R"("urls":["https://maps.example/col.rovanmap"],)"
        R"("preview":{"url":"https://maps.example/col.png","sha256":")" +
        repeat("EF", 32) +
        R"("},)"
        R"("routes":[{"id":"main","name":"Main climb","length":8200.5,"climb":612,)"
        R"("profile":[100,140.5,210],"segments":[{"kind":"kom","name":"Col","start":100,"end":8000},)"
        R"({"kind":"sprint","name":"Village","start":50,"end":300}]}],)"
        R"("previous":{"id":")" +
        repeat("12", 32) + R"(","version":1,"mean":4.25,"count":17}})");
}

// The top level of an index, unsigned, with the given entries and extra members.
inline JSONValue indexJSON(std::vector<JSONValue> maps,
                           std::vector<std::pair<std::string, JSONValue>> extra = {}) {
    std::vector<std::pair<std::string, JSONValue>> members = {
        {"format", JSONValue("rovan-gallery")},
        {"version", JSONValue(1)},
        {"serial", JSONValue(7)},
        {"issued", JSONValue(1767225600.25)},
        {"updated", JSONValue("2026-01-01")},
        {"maps", JSONValue::makeArray(std::move(maps))},
    };
    for (auto& m : extra)
        members.push_back(std::move(m));
    return JSONValue::makeObject(std::move(members));
}

// The document with "maintainer" set to the signer's key (as `maintainer` when given) and
// "signature" over its signed bytes, as the signer would publish it.
inline JSONValue signIndex(const JSONValue& doc, const voveravu::Identity& signer,
                           std::optional<std::string> maintainer = std::nullopt) {
    JSONValue out = withMember(doc, "maintainer", JSONValue(maintainer.value_or(keyHex(signer))));
    out = withMember(out, "signature", std::nullopt);
    const auto signature = signer.sign(rovancore::MapGallery::signedBytes(out));
    return withMember(out, "signature", JSONValue(voveravu::hex(*signature)));
}

// The message that reading fails with, or "ok".
inline std::string readFailure(std::string_view bytes, const std::vector<std::string>& trusted) {
    try {
        rovancore::MapGallery::read(bytes, trusted);
    } catch (const rovancore::MapGallery::Failure& e) {
        return e.message;
    }
    return "ok";
}

// The error text (path: message) that `read` fails with, or "ok".
inline std::string decodeFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const rovancore::MapDecodeError& e) {
        return e.what();
    }
    return "ok";
}

} // namespace gallery_test
