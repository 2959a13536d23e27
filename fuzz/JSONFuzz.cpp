// Parses untrusted bytes with tight limits; whatever parses must write canonically, parse back to an
// equal value with an equal hash, and write the same bytes again; its pretty form and its copy must
// be equal to it too. A refusal must name a position inside the input. RapidJSON is the independent
// judge of the grammar: it must accept what we accept, with the same texts and integers, and refuse
// what we refuse for reasons of grammar.
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <rapidjson/document.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using rovancore::JSONParseError;
using rovancore::JSONValue;

namespace {

// Every typed reader on every member of every object: they may refuse, never misbehave.
void readEverything(const JSONValue& v, const std::string& path) {
    if (v.isArray()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            readEverything(v.elements()[i], JSONValue::elementPath(path, i));
        return;
    }
    if (!v.isObject()) return;
    rovancore::JSONFields fields(v, path);
    for (const auto& member : v.members()) {
        const std::string key(member.key());
        try {
            fields.optInteger(key);
        } catch (const rovancore::MapDecodeError&) {
        }
        try {
            fields.optUInt64(key);
        } catch (const rovancore::MapDecodeError&) {
        }
        try {
            fields.optString(key);
        } catch (const rovancore::MapDecodeError&) {
        }
        try {
            fields.optPoints(key);
        } catch (const rovancore::MapDecodeError&) {
        }
        try {
            fields.strings(key);
        } catch (const rovancore::MapDecodeError&) {
        }
        if (fields.value(key) != &member.value() && !member.value().isNull()) std::abort();
        readEverything(member.value(), fields.at(key));
    }
    if (!fields.unknownKeys().empty()) std::abort();
}

bool sameAsRapidJSON(const JSONValue& ours, const rapidjson::Value& theirs) {
    switch (ours.kind()) {
    case JSONValue::Kind::null:
        return theirs.IsNull();
    case JSONValue::Kind::boolean:
        return theirs.IsBool() && theirs.GetBool() == ours.asBool();
    case JSONValue::Kind::number:
        // Only integers are compared: RapidJSON 1.1 misrounds some floats (1.5e-26, 0e40), so the
        // floats have their own check against std::from_chars in the tests.
        if (!theirs.IsNumber()) return false;
        if (const auto u = ours.exactUInt64()) return theirs.IsUint64() && theirs.GetUint64() == *u;
        if (const auto i = ours.exactInt64()) return theirs.IsInt64() && theirs.GetInt64() == *i;
        return true;
    case JSONValue::Kind::string:
        return theirs.IsString() &&
               std::string_view(theirs.GetString(), theirs.GetStringLength()) == ours.asString();
    case JSONValue::Kind::array: {
        if (!theirs.IsArray() || theirs.Size() != ours.size()) return false;
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (!sameAsRapidJSON(ours.elements()[i], theirs[static_cast<rapidjson::SizeType>(i)]))
                return false;
        return true;
    }
    case JSONValue::Kind::object: {
        if (!theirs.IsObject() || theirs.MemberCount() != ours.size()) return false;
        auto it = theirs.MemberBegin();
        for (const auto& member : ours.members()) { // both keep the document's order
            if (std::string_view(it->name.GetString(), it->name.GetStringLength()) != member.key())
                return false;
            if (!sameAsRapidJSON(member.value(), it->value)) return false;
            ++it;
        }
        return true;
    }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const JSONValue::ParseLimits limits{16, 4096, 1024};
    // RapidJSON judges only well-formed UTF-8 (ICU says which), as its own check of UTF-8 reads
    // past the end of some cut sequences. It reads a NUL-terminated copy: its reader of sized input
    // takes the first bytes loosely while it looks for a byte order mark. A NUL byte ends its input
    // early, and it refuses a zero with a large exponent (0e400) as too big: such inputs have no judge.
    const std::string copy(text);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, copy.data(), static_cast<std::int32_t>(copy.size()), &status);
    const bool wellFormed = status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
    rapidjson::Document judge;
    if (wellFormed)
        judge.Parse(copy.c_str()); // (its full-precision floats overrun a table on long digit runs)
    const bool judged = wellFormed && text.find('\0') == std::string_view::npos &&
                        judge.GetParseError() != rapidjson::kParseErrorNumberTooBig;
    JSONValue value;
    try {
        value = JSONValue::parse(text, limits);
    } catch (const JSONParseError& e) {
        if (e.line < 1 || e.column < 1 || e.column > static_cast<std::int64_t>(size) + 1 || e.message.empty())
            std::abort();
        using Reason = JSONParseError::Reason;
        switch (e.reason) {
        case Reason::duplicateKey: // what RapidJSON allows and we refuse on purpose
        case Reason::tooManyValues:
        case Reason::nestedTooDeep:
        case Reason::stringTooLong:
        case Reason::numberTooLong:
        case Reason::numberTooBig:  // RapidJSON takes some as infinity
        case Reason::loneSurrogate: // RapidJSON 1.1 takes a lone low surrogate
            break;
        default:
            if (judged && !judge.HasParseError()) std::abort();
        }
        return 0;
    }
    if (judged && (judge.HasParseError() || !sameAsRapidJSON(value, judge))) std::abort();
    // The canonical form is a fixed point; the compact form keeps exact integers (which the
    // canonical form writes as doubles) and so reads back as the very value.
    const std::string canonical = value.canonicalString();
    const JSONValue again = JSONValue::parse(canonical, limits);
    if (again.canonicalString() != canonical) std::abort();
    const JSONValue same = JSONValue::parse(value.compactString(), limits);
    if (!(same == value) || same.hash() != value.hash() || same.canonicalString() != canonical) std::abort();
    if (!(JSONValue::parse(value.prettyString(), limits) == value)) std::abort();
    const JSONValue copied = value;
    if (!(copied == value) || copied.canonicalString() != canonical) std::abort();
    readEverything(value, "");
    return 0;
}
