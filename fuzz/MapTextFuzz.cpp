// Map texts and names from map files through the text rules, the name rules and the theme's
// reading helpers: an accepted text keeps every rule it was checked by, an accepted name is one
// safe path component, a logged line never breaks, and readers fail only with MapDecodeError.
#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace rovancore;

namespace {

// A failed condition aborts, which the fuzzer records as a crash along with the input that led to
// it. Unlike assert, this still works when NDEBUG is defined.
void require(bool condition) {
    if (!condition) std::abort();
}

// No raw control character, line or paragraph separator.
bool isOneLine(std::string_view line) {
    // Validity comes first because the byte tests below rely on well-formed sequences. Bytes of a
    // multi-byte character are 0x80 or above, so the test for controls below 0x20 can't hit the
    // middle of one.
    if (!voveravu::isValidUTF8(line)) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b == 0x7F) return false;
        // U+0080 to U+009F are written as 0xC2 followed by 0x80 to 0x9F. U+0085 (C2 85) is refused
        // here, while the no-break space U+00A0 (C2 A0) passes.
        if (b == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F) return false;
        // Both separators take three bytes in UTF-8, hence the slice of three. Near the end of the
        // line substr gives a shorter slice, which can't match.
        if (line.substr(i, 3) == "\u2028" || line.substr(i, 3) == "\u2029") return false;
    }
    return true;
}

// The explicit length 3 keeps the NUL in the searched set; a view built from the bare literal
// would end before it. "a..b" passes, "a/b" and ".." do not.
bool isOneComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// MapText::problem decides for each kind separately, so one text can be refused as a title and
// accepted as a blurb. The rules are then tested again by other means, only for the kinds that
// accepted it.
void checkText(std::string_view text) {
    for (const MapText::Kind kind :
         {MapText::Kind::title, MapText::Kind::label, MapText::Kind::blurb, MapText::Kind::credits}) {
        const auto problem = MapText::problem(text, kind);
        if (problem) {
            require(voveravu::isValidUTF8(*problem));
            // The raw text stands in as the issue's path, so line breaks or broken UTF-8 in a path
            // must come out escaped in the description.
            require(isOneLine(MapIssue::error(std::string(text), *problem).description()));
            continue;
        }
        const MapText::Rule& rule = MapText::rule(kind);
        // Length is counted in graphemes, not bytes: a letter with a combining accent is one. Both
        // ends of the rule's range are allowed.
        const auto count = static_cast<std::int64_t>(graphemeCount(text));
        require(voveravu::isValidUTF8(text) && count >= rule.fewest && count <= rule.most);
        require(!text.starts_with(' ') && !text.ends_with(' ') && text.find("  ") == std::string_view::npos);
        require(text.find_first_of("\t\r\n@") == std::string_view::npos && !MapText::hasLink(text));
        require(!MapText::isOffensive(text, rule.judgedWhole));
    }
    (void)MapText::isAbusive(text);
    (void)MapText::isDate(text);
    // The fallback runs only while nameRulesSound() holds. Its verdict is not compared with
    // anything; it just has to return.
    if (MapText::nameRulesSound()) (void)MapText::Fallback::isOffensive(text);

    // The acceptors have different rules and need not agree. Whichever says yes, the text must be
    // a single path component.
    for (const bool accepted :
         {MapWad::isName(text), MapPackage::isEntryName(text), MapText::isSymbol(text),
          MapText::isIdentifier(text), MapText::isNodeID(text), CustomMapNet::isMapID(text)})
        if (accepted) require(isOneComponent(text));

    // Rebuilding the name from its parts must give the input byte for byte, so parse can't quietly
    // drop or normalise part of a name it accepts.
    if (const auto parsed = CustomMapNet::parse(text))
        require(CustomMapNet::name(parsed->route, parsed->mapID) == text);
    // The channel is asked for with any text, even an empty one or one that parse refused, and
    // must still fall within the range.
    const std::uint8_t channel = CustomMapNet::channel(text);
    require(channel >= CustomMapNet::firstChannel && channel <= CustomMapNet::lastChannel);

    // The comparison is between colour values, not strings, so hex may spell the colour
    // differently from the input.
    if (const auto colour = MapColour::parse(text))
        require(*MapColour::parse(MapColour::hex(*colour)) == *colour);
}

// The input as a ground object: accepted layers rise in steepness and own their colours, accepted
// kinds keep to their picture counts, and every name they keep is a texture of the package.
void checkGround(const JSONValue& value, const TextureNames& names) {
    // Declared outside the try, so warnings gathered before a throw are still checked at the end.
    std::vector<MapIssue> issues;
    try {
        JSONFields fields(value, "ground");
        if (const auto layers = MapTheme::readGroundLayers(fields, names, issues)) {
            require(!layers->empty() && layers->size() <= GroundLayer::most && layers->front().from == 0);
            for (std::size_t i = 0; i < layers->size(); ++i) {
                const GroundLayer& layer = (*layers)[i];
                // Strictly rising: starts of 0, 0.3, 0.3 fail at the third layer. With the first
                // fixed at 0, no two layers start at the same value.
                require(i == 0 || layer.from > (*layers)[i - 1].from);
                require(layer.own || !layer.color);
                for (const std::string& texture : layer.textures())
                    require(names.contains(texture));
            }
        }
        if (const auto kinds = MapTheme::readGroundKinds(fields, names, issues)) {
            // A ground that asks for no kinds can't list looks as well.
            require(!kinds->none || kinds->looks.empty());
            std::size_t pictures = 0;
            for (const auto& [kind, look] : kinds->looks) {
                require(!look.pictures.empty() && look.pictures.size() <= GroundKinds::mostPictures);
                pictures += look.pictures.size();
            }
            // The pictures are bounded twice, per kind above and summed over the kinds here.
            require(pictures <= GroundKinds::mostInAll);
            for (const std::string& texture : kinds->textures())
                require(names.contains(texture));
            // Laying the kinds over nothing must leave their looks unchanged.
            require(kinds->over(std::nullopt).looks == kinds->looks);
        }
    } catch (const MapDecodeError& error) {
        // Only MapDecodeError is caught; another exception type would escape and end the run as a
        // crash.
        require(isOneLine(MapIssue::error(error.path, error.message).description()));
    }
    for (const MapIssue& issue : issues)
        require(!issue.isError() && isOneLine(issue.description()));
}

// The input as a theme-like object: every helper over every member, failing only as readers do.
void checkReaders(std::string_view text) {
    JSONValue value;
    try {
        // Text that isn't JSON, or exceeds these limits, ends the check quietly, since the parser
        // itself is not judged here.
        value = JSONValue::parse(text, JSONParseLimits{.depth = 16, .values = 2000, .stringBytes = 4096});
    } catch (const JSONError&) {
        return;
    }
    if (!value.isObject()) return;
    const TextureNames names{"asphalt.png", "grass.png"};
    std::vector<MapIssue> issues;
    // The key only picks the member that object() opens below; the other helpers read the same
    // fixed members on each pass. "o" is the one name no other helper reads.
    for (const std::string_view key : {"time", "weather", "c", "h", "t", "o"}) {
        // The try sits inside the loop and the fields are built anew, so a failure under one key
        // does not stop the next.
        try {
            JSONFields fields(value, "");
            (void)MapTheme::allowed<TimeOfDay>(fields, "time", timeOfDayFromRaw,
                                               "sunrise, day, sunset, night or any");
            (void)MapTheme::allowed<Weather>(fields, "weather", weatherFromRaw, "clear, rain or any");
            if (const auto c = colour(fields, "c")) require(*c <= 0xFFFFFF);
            if (const auto h = ranged(fields, "h", -1.5, 90)) require(*h >= -1.5 && *h <= 90);
            if (const auto t = texture(fields, "t", names)) require(names.contains(*t));
            object(fields, key, issues, [&](JSONFields& nested) { (void)ranged(nested, "h", 0, 1); });
            for (const MapIssue& issue : issues)
                require(!issue.isError() && isOneLine(issue.description()));
        } catch (const MapDecodeError& error) {
            require(isOneLine(MapIssue::error(error.path, error.message).description()));
        }
    }
    // The whole input object serves as the ground, so the fuzzer need not first find a "ground"
    // member.
    checkGround(value, names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkText(text);
    // The input may be broken UTF-8, which isOneLine refuses, so escaping has to mend that as well
    // as line breaks.
    require(isOneLine(escapedForLog(text)));
    checkReaders(text);
    return 0;
}
