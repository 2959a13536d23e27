/*
 * Builds, signs, checks and converts the hide list, whose entries and maps carry separate
 * signatures by the same maintainer key. next copies a list, applies the additions, raises the
 * version and calls sign, which fills in the maintainer and signatures. Signing and checking share
 * signedBytes and mapsSignedBytes, so a change to either layout breaks existing signatures.
 * fromJSON only reads fields; isPlausible, isValid and mapsAreSigned are separate checks that the
 * caller runs on a received list.
 */
#include "RovanWire/HideList.hpp"

#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/WireFields.hpp"
#include "RovanWire/WireSigning.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rovanwire {

using rovancore::JSONFields;
using rovancore::JSONValue;
using voveravu::Bytes;

using namespace wire_detail;

namespace {

// The time as the signed texts carry it: its integer part.
void appendIssued(std::string& out, double issued) {
    voveravu::appendInteger(out, voveravu::truncated<std::int64_t>(issued));
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

bool issuedIsSignable(double issued) {
    // Tested before the signed text is built for checking, because that converts the time to a
    // 64-bit integer, which NaN, an infinity or a huge value would not fit.
    return std::isfinite(issued) && std::fabs(issued) < 1e15;
}

bool holdsAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

} // namespace

std::string_view toRaw(HideList::Entry::Action action) {
    switch (action) {
    case HideList::Entry::Action::hideName:
        return "hideName";
    case HideList::Entry::Action::bar:
        return "bar";
    }
    return "hideName";
}

std::optional<HideList::Entry::Action> hideActionFromRaw(std::string_view raw) {
    // Searches through toRaw, so both directions share one spelling. A new action must be added to
    // this list as well as to the switch.
    for (const auto action : {HideList::Entry::Action::hideName, HideList::Entry::Action::bar})
        if (raw == toRaw(action)) return action;
    return std::nullopt;
}

// After kind, version 3 issued at 1700000000 with one entry of key ab, no name hash and hideName
// reads 3|1700000000|ab::hideName. The order of entries counts; their notes are not part of the
// text.
Bytes HideList::signedBytes() const {
    std::string text(kind);
    voveravu::appendInteger(text, version);
    text += '|';
    appendIssued(text, issued);
    for (const auto& entry : entries) {
        text += '|';
        text += entry.key;
        text += ':';
        if (entry.nameHash) text += *entry.nameHash;
        text += ':';
        text += toRaw(entry.action);
    }
    return bytesOf(text);
}

Bytes HideList::mapsSignedBytes() const {
    // Starts from its own kind and repeats version and time, which ties the maps to this one issue
    // of the list.
    std::string text(mapsKind);
    voveravu::appendInteger(text, version);
    text += '|';
    appendIssued(text, issued);
    if (maps)
        for (const auto& map : *maps) {
            text += '|';
            text += map;
        }
    return bytesOf(text);
}

// Separators inside a field would make the signed text ambiguous: key a:b with hash c and key a
// with hash b:c both give a:b:c. Maps are joined by the bar alone, so a colon is allowed there.
bool HideList::hasSplittableField() const {
    for (const auto& entry : entries)
        if (holdsAny(entry.key, "|:") || (entry.nameHash && holdsAny(*entry.nameHash, "|:"))) return true;
    if (maps)
        for (const auto& map : *maps)
            if (holdsAny(map, "|")) return true;
    return false;
}

bool HideList::isValid(std::span<const std::string> trusted) const {
    if (!issuedIsSignable(issued)) return false;
    // The signature is checked against the key named in the list itself, so that key must be one
    // of the trusted ones. With an empty span no list is valid.
    if (std::find(trusted.begin(), trusted.end(), maintainer) == trusted.end()) return false;
    if (hasSplittableField()) return false;
    return verifiesHex(signature, maintainer, signedBytes());
}

// Says only that the list's own maintainer signed the maps; whether that maintainer is trusted is
// decided in isValid. A missing maps signature gives false.
bool HideList::mapsAreSigned() const {
    if (!issuedIsSignable(issued) || !mapsSignature) return false;
    if (maps)
        for (const auto& map : *maps)
            if (holdsAny(map, "|")) return false;
    return verifiesHex(*mapsSignature, maintainer, mapsSignedBytes());
}

HideList::TooLarge::TooLarge(std::size_t size, std::size_t limit)
    : std::length_error("the hide list's body would be " + voveravu::integerText(size) +
                        " bytes, over the hide-list topic's limit of " + voveravu::integerText(limit) +
                        " bytes"),
      size(size), limit(limit) {}

void HideList::sign(const voveravu::Identity& maintainerIdentity) {
    // Beyond the 64-bit integers the signed text would name a time other than `issued`.
    const bool signable = std::isfinite(issued) && std::fabs(issued) < 0x1p63;
    // All work is done on a copy, so an exception leaves this list as it was.
    HideList list = *this;
    list.maintainer = voveravu::hex(maintainerIdentity.publicKey());
    list.signature = signatureHex(maintainerIdentity, list.signedBytes(), signable);
    if (list.maps && !list.maps->empty()) {
        list.mapsSignature = signatureHex(maintainerIdentity, list.mapsSignedBytes(), signable);
    } else {
        // An empty map list is dropped together with its signature, so no stale signature from an
        // earlier version travels on.
        list.maps.reset();
        list.mapsSignature.reset();
    }
    // The body exactly as it would travel, notes and maps included.
    const std::size_t size = JSONWire::encode(list).size();
    const auto limit = static_cast<std::size_t>(maxBody(GameTopic::hideList));
    if (size > limit) throw TooLarge(size, limit);
    *this = std::move(list);
}

HideList HideList::next(const std::optional<Entry>& adding, std::span<const std::string> addingMaps,
                        std::chrono::system_clock::time_point at,
                        const voveravu::Identity& maintainerIdentity) const {
    // Adding one to the largest int64 would be undefined behaviour.
    if (version == std::numeric_limits<std::int64_t>::max())
        throw std::overflow_error("the hide list's version " + voveravu::integerText(version) +
                                  " has no next");
    HideList list = *this;
    if (adding) {
        // An entry with the same key is replaced, and the new one goes to the end, which also
        // changes the signed text.
        std::erase_if(list.entries, [&](const Entry& entry) { return entry.key == adding->key; });
        list.entries.push_back(*adding);
    }
    std::vector<std::string> allMaps = maps.value_or(std::vector<std::string>{});
    // Maps already listed are skipped, duplicates within addingMaps included. If none result, sign
    // turns the empty list back into no maps.
    for (const auto& map : addingMaps)
        if (std::find(allMaps.begin(), allMaps.end(), map) == allMaps.end()) allMaps.push_back(map);
    list.maps = std::move(allMaps);
    list.version = version + 1;
    const double seconds = std::chrono::duration<double>(at.time_since_epoch()).count();
    // Whole seconds, so the integer part in the signed text is exactly the time the field holds.
    list.issued = static_cast<double>(voveravu::rounded<std::int64_t>(seconds));
    list.sign(maintainerIdentity);
    return list;
}

// Bounds on time, version and counts only; no signature is looked at.
bool HideList::isPlausible() const {
    return finiteWithin(issued, 0, 1e11) && within(version, 0, maxVersion) && entries.size() <= maxEntries &&
           (!maps || maps->size() <= maxMaps);
}

JSONValue HideList::toJSON() const {
    std::vector<JSONValue> entryValues;
    entryValues.reserve(entries.size());
    for (const auto& entry : entries) {
        Members members{{"key", entry.key}, {"action", toRaw(entry.action)}};
        addIfPresent(members, "nameHash", entry.nameHash);
        addIfPresent(members, "note", entry.note);
        entryValues.push_back(JSONValue::makeObject(std::move(members)));
    }
    Members members{{"version", version},
                    {"issued", issued},
                    {"entries", JSONValue::makeArray(std::move(entryValues))},
                    {"signature", signature},
                    {"maintainer", maintainer}};
    // Present but empty maps are still written, so absent and empty stay distinct in JSON.
    if (maps) members.emplace_back("maps", texts(*maps));
    addIfPresent(members, "mapsSignature", mapsSignature);
    return JSONValue::makeObject(std::move(members));
}

// Reads back the fields toJSON writes, with nameHash, note, maps and mapsSignature optional, and
// verifies nothing.
HideList HideList::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    HideList list;
    list.version = fields.int64("version");
    list.issued = fields.number("issued");
    list.entries = fields.list("entries", [](const JSONValue& element, const std::string& path) {
        JSONFields entryFields(element, path);
        Entry entry;
        entry.key = entryFields.string("key");
        entry.nameHash = entryFields.optString("nameHash");
        entry.action = enumeration<Entry::Action>(entryFields, "action", hideActionFromRaw);
        entry.note = entryFields.optString("note");
        return entry;
    });
    list.signature = fields.string("signature");
    list.maintainer = fields.string("maintainer");
    list.maps = optStrings(fields, "maps");
    list.mapsSignature = fields.optString("mapsSignature");
    return list;
}

} // namespace rovanwire

std::size_t
std::hash<rovanwire::HideList::Entry>::operator()(const rovanwire::HideList::Entry& e) const noexcept {
    return rovanwire::wire_detail::Hasher{}(e.key)(e.nameHash)(e.action)(e.note).value;
}

std::size_t std::hash<rovanwire::HideList>::operator()(const rovanwire::HideList& l) const noexcept {
    // Takes in all seven fields. Lists that compare equal must hash equal, so a field ignored by
    // equality would have to go from here too.
    return rovanwire::wire_detail::Hasher{}(l.version)(l.issued)(l.entries)(l.signature)(l.maintainer)(
               l.maps)(l.mapsSignature)
        .value;
}
