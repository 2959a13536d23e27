/*
 * Supplies the shared steps by which book readers open a file, take its entries in a stable order,
 * and refuse values with a message and a JSON path. A reader parses under the cap, fetches the
 * entries object, then walks its members by key, checking names, numbers, points and tints as it
 * goes. Failures leave as MapDecodeError, parse errors included, so a check needs to handle a
 * single exception type. The remaining helpers word the messages and findings.
 */
#include "RovanCore/Models/BookKit.hpp"

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/OBJModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore::bookkit {

namespace {

constexpr std::size_t kilobyte = 1'024;
constexpr std::size_t megabyte = kilobyte * kilobyte;

// "1 MB", "256 KB": the caps of the books are whole kilobytes or megabytes.
std::string capText(std::size_t bytes) {
    // Whole megabytes are tried first: 1,048,576 gives "1 MB" and 262,144 gives "256 KB". The
    // kilobyte division drops any remainder, hence the need for whole-kilobyte caps.
    if (bytes % megabyte == 0) return std::to_string(bytes / megabyte) + " MB";
    return std::to_string(bytes / kilobyte) + " KB";
}

} // namespace

JSONValue parse(std::span<const std::uint8_t> data, const BookFile& file) {
    if (data.size() > file.maxBytes) {
        std::string message(file.name);
        switch (file.refusal) {
        case BookFile::Refusal::over:
            message += " is over " + capText(file.maxBytes);
            break;
        case BookFile::Refusal::count:
            message +=
                " is " + std::to_string(data.size()) + " bytes; it may be " + std::to_string(file.maxBytes);
            break;
        case BookFile::Refusal::most:
            message += " is at most " + std::to_string(file.maxBytes) + " bytes";
            break;
        }
        throw MapDecodeError("", std::move(message));
    }
    try {
        return JSONValue::parse(data, file.limits);
    } catch (const JSONParseError& error) {
        throw MapDecodeError("", error.what());
    }
}

JSONValue parse(std::string_view data, const BookFile& file) {
    return parse(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), file);
}

// The result points into `document`, which must outlive it.
const JSONValue& entriesOf(const JSONValue& document, const BookFile& file, std::string_view member,
                           std::string_view shape) {
    JSONFields top(document, "");
    const JSONValue& entries = top.need(member);
    if (!entries.isObject()) throw MapDecodeError(top.at(member), std::string(shape));
    // Must follow need(), which marks the member as read; before it, the entries member itself
    // would be refused as unknown.
    refuseUnread(top, file.name);
    return entries;
}

// The pointers refer to the object's own members, so they are valid only while it lives unchanged.
std::vector<const JSONValue::Member*> inKeyOrder(const JSONValue& object) {
    std::vector<const JSONValue::Member*> members;
    members.reserve(object.size());
    for (const JSONValue::Member& member : object.members())
        members.push_back(&member);
    // UTF-8 byte order is the order of character codes.
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->key() < b->key(); });
    return members;
}

std::optional<std::string> firstUnread(const JSONFields& fields) {
    for (std::string& key : fields.unknownKeys())
        if (const JSONValue* member = fields.dict().find(key); member && !member->isNull())
            return std::move(key);
    return std::nullopt;
}

void refuseUnread(const JSONFields& fields, std::string_view object) {
    if (const std::optional<std::string> key = firstUnread(fields))
        throw MapDecodeError(fields.at(*key), "isn't a field of " + std::string(object));
}

// Trailing colons go first so that the last non-empty piece can be cut at the last colon left:
// "base:deer:" becomes "base:deer", then "deer". A text of colons alone, or an empty one, has no
// such piece and fails.
bool isModelName(std::string_view ref) noexcept {
    const std::size_t end = ref.find_last_not_of(':');
    if (end == std::string_view::npos) return false;
    ref = ref.substr(0, end + 1);
    const std::size_t colon = ref.rfind(':');
    return ModelNames::isValid(colon == std::string_view::npos ? ref : ref.substr(colon + 1));
}

// The folder is put in front because the package's rule judges whole paths, and the kind must then
// be a texture, not merely a known one.
bool isTexture(std::string_view name) {
    const std::optional<MapWad::Kind> kind = MapWad::kind("textures/" + std::string(name));
    return kind && kind->which == MapWad::Kind::Case::texture;
}

std::string bounds(double low, double high) {
    return JSONValue::canonicalNumber(low) + "\u2013" + JSONValue::canonicalNumber(high);
}

std::string rangeMessage(std::string_view key, double low, double high) {
    return std::string(key) + " is " + bounds(low, high);
}

double number(JSONFields& fields, std::string_view key, double fallback, double low, double high,
              std::string_view message) {
    const double x = fields.number(key, fallback);
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused; "x < low || x > high" would let it through. The fallback passes the same test, so
    // it must lie in the range as well.
    if (!(x >= low && x <= high)) throw MapDecodeError(fields.at(key), std::string(message));
    return x;
}

void requireOnMap(double x, double y, std::string_view path) {
    constexpr double most = 1'000'000;
    // The negated form refuses NaN here too, and an infinity fails the comparison with the limit.
    if (!(std::fabs(x) <= most && std::fabs(y) <= most))
        throw MapDecodeError(std::string(path), "a point is within 1,000 km of the map's origin");
}

std::map<std::string, Atmosphere::Colour, std::less<>>
tintMap(const JSONValue& value, const std::string& path, std::string_view shape, std::string_view notTint) {
    if (!value.isObject()) throw MapDecodeError(path, std::string(shape));
    const JSONFields tints(value, path);
    std::map<std::string, Atmosphere::Colour, std::less<>> out;
    // Ascending keys make the reported fault predictable and also suit the end hint below, as each
    // new material belongs after those already stored.
    for (const JSONValue::Member* member : inKeyOrder(value)) {
        const std::string_view material = member->key();
        if (!ModelMaterials::isTint(material)) throw MapDecodeError(tints.at(material), std::string(notTint));
        const JSONValue& code = member->value();
        const std::optional<Atmosphere::Colour> colour =
            code.isString() ? ModelMaterials::colour(code.asString()) : std::nullopt;
        if (!colour) throw MapDecodeError(tints.at(material), "a colour is \"#rrggbb\"");
        out.emplace_hint(out.end(), material, *colour);
    }
    return out;
}

// The comparisons are made in double, before the conversion. NaN passes both and stays NaN, so a
// range test on the result has to refuse it.
float asFloat(double x) noexcept {
    constexpr double most = std::numeric_limits<float>::max();
    if (x > most) return std::numeric_limits<float>::infinity();
    if (x < -most) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

// Any colon is enough to skip the lookup, even a leading or trailing one: "deer:" is never
// reported as lacking, while "deer" is unless the set holds it.
bool lacksModel(std::string_view ref, const std::set<std::string, std::less<>>& models) {
    return ref.find(':') == std::string_view::npos && !models.contains(ref);
}

std::string notInModels(std::string_view ref) {
    return quoted(ref) + " isn't in models/ (or a library's, \"library:name\")";
}

std::string countryWords() {
    std::string out;
    for (const Biome biome : allBiomes) {
        if (!out.empty()) out += ", ";
        out += fileName(biome);
    }
    return out;
}

std::string issuePath(std::string_view file, std::string_view path) {
    std::string out(file);
    if (!path.empty()) {
        out += ' ';
        out += path;
    }
    return out;
}

} // namespace rovancore::bookkit
