// The jersey catalogue's file: "jerseys.json" ("format" "rovan-jerseys", version 1), the strict
// reader with its messages, and the shared catalogue with the places it is looked for.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/JerseyCatalogue.hpp"
#include "RovanCore/Maps/MapExport.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace rovancore {
namespace fs = std::filesystem;
namespace {

// Deep enough for an unlock inside a design inside the list inside the file.
const JSONParseLimits parseLimits{6, 10'000, 256};

// A new top-level field has to be added here as well, or unknownKey makes read refuse each file
// that uses it.
constexpr std::array<std::string_view, 3> fileKeys{"format", "version", "jerseys"};
// DesignReader::read checks a design's keys against this list before it reads any field, so a
// misspelt "tints" is reported instead of being dropped.
constexpr std::array<std::string_view, 5> designKeys{"id", "name", "art", "tint", "unlock"};

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The reader's rejections leave through here as a Problem, which load catches and prints. Being
// [[noreturn]], it lets callers use a pointer or optional right after the test that refuses, and
// lets picture and unlock end without a return.
[[noreturn]] void refuse(std::string message) {
    throw JerseyCatalogue::Problem(std::move(message));
}

// The pointer leads into the object itself, so it is good only while that object lives. Null means
// the key is absent; a key holding JSON null still gives a pointer, so "art": null is refused as a
// wrong kind and not taken as no picture.
const JSONValue* member(const JSONValue& object, std::string_view key) {
    for (const JSONValue::Member& m : object.members())
        if (m.key() == key) return &m.value();
    return nullptr;
}

// The first key, in the object's own order, that isn't among the allowed ones.
std::optional<std::string_view> unknownKey(const JSONValue& object,
                                           std::span<const std::string_view> allowed) {
    for (const JSONValue::Member& m : object.members())
        if (std::find(allowed.begin(), allowed.end(), m.key()) == allowed.end()) return m.key();
    return std::nullopt;
}

// Used twice: load passes the size of a file that the bounded read reported as too large, and read
// passes the size of the bytes it was given, whoever the caller is.
void checkSize(std::size_t bytes) {
    if (bytes > JerseyCatalogue::maxFileBytes) refuse("jerseys.json is over 256 KB");
}

// Any scalar of class Cc (controls) or Cf (invisible format characters).
bool hasControlOrFormat(std::string_view text) {
    // U8_NEXT works on 32-bit offsets. The length fits because a name comes from a document whose
    // size checkSize has already limited.
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        // Moves i past one whole scalar, so the loop advances without an increment of its own.
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return true; // never from the parser, which takes well-formed UTF-8 only
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return true;
    }
    return false;
}

// 1 to 24 characters, no spaces or tabs at either end, no control or format character.
bool isDesignName(std::string_view name) {
    const std::string_view trimmed = voveravu::trimmedBlanks(name, false);
    // Equal sizes before and after trimming mean there was nothing to trim: " Solid" has 6 bytes,
    // trims to 5 and fails. The limit counts graphemes, so an accented letter is one character
    // however many bytes it takes. An emoji built with zero-width joiners still fails, because the
    // joiner is a format character.
    return !trimmed.empty() && trimmed.size() == name.size() &&
           graphemeCount(name) <= JerseyCatalogue::nameLimit && !hasControlOrFormat(name);
}

// One design object, with P its path and Q P and the id, as the messages name them.
class DesignReader {
public:
    // Both value and files are kept as references and must outlive the reader.
    // JerseyCatalogue::read meets this by using a temporary reader within one expression.
    DesignReader(const JSONValue& value, std::string path, const std::optional<std::set<std::string>>& files)
        : value_(value), files_(files), p_(std::move(path)) {}

    // Reads the id first, because later messages and the example file names need it. picture and
    // unlock build their messages from q_, so they may run only after it is set here.
    JerseyDesign read() {
        if (!value_.isObject()) refuse(p_ + " should be an object");
        if (const auto key = unknownKey(value_, designKeys))
            refuse(p_ + ": " + inQuotes(*key) + " isn't a field of a jersey");
        const JSONValue* id = member(value_, "id");
        std::optional<JerseyPattern> pattern;
        // A missing id, one of another JSON kind and a malformed one all leave pattern empty and
        // share the message below.
        if (id && id->isString()) pattern = JerseyPattern::fromRaw(id->asString());
        if (!pattern)
            refuse(p_ +
                   ": needs an id of 1\u201340 lower-case letters and digits in words joined by hyphens, "
                   "like " +
                   inQuotes("cadence-cola"));
        // For the third design with id "polka" this gives "jerseys[2] (polka)". It must come
        // before the move below, which takes the id out of pattern.
        q_ = p_ + " (" + pattern->rawValue() + ")";

        JerseyDesign design;
        design.id = std::move(*pattern);
        const JSONValue* name = member(value_, "name");
        if (!name || !name->isString()) refuse(q_ + ": needs a name");
        if (!isDesignName(name->asString()))
            refuse(q_ + ": the name should be 1\u2013" + std::to_string(JerseyCatalogue::nameLimit) +
                   " characters");
        design.name = std::string(name->asString());
        design.art = picture("art", design.id);
        design.tint = picture("tint", design.id);
        design.unlock = unlock();
        return design;
    }

private:
    // A PNG's file name whose stem is a package file name, beside jerseys.json when the folder's
    // entries are known.
    std::optional<std::string> picture(std::string_view key, const JerseyPattern& id) const {
        // Pictures are optional: an absent key is no error, and a design may have art, tint, both
        // or neither.
        const JSONValue* value = member(value_, key);
        if (!value) return std::nullopt;
        constexpr std::string_view png = ".png";
        if (value->isString()) {
            const std::string_view name = value->asString();
            // The length test comes first so that the stem is never empty: ".png" alone has 4
            // bytes, which is not more than 4, and is refused.
            if (name.size() > png.size() && name.ends_with(png) &&
                MapWad::isName(name.substr(0, name.size() - png.size()))) {
                // Without a folder listing the existence check is skipped. With one, the match is
                // exact, so "Polka.png" on disk doesn't satisfy "polka.png".
                if (files_ && !files_->contains(std::string(name)))
                    refuse(q_ + ": " + std::string(key) + " " + inQuotes(name) +
                           " isn't beside jerseys.json");
                return std::string(name);
            }
        }
        // Shows a name that would fit this very design: for id "polka", art suggests "polka.png"
        // and tint "polka-tint.png".
        const std::string example = id.rawValue() + (key == "tint" ? "-tint" : "") + std::string(png);
        refuse(q_ + ": " + std::string(key) + " should be a PNG's file name, like " + inQuotes(example));
    }

    // The object must have exactly one member, whose key picks the kind of unlock. A known key
    // with a value of the wrong JSON kind, such as {"level": "3"}, falls through to the general
    // message, while {"level": 0} gets the message about the range.
    JerseyUnlock unlock() const {
        const std::string general = q_ + ": unlock should be one of {" + inQuotes("level") + ": n}, {" +
                                    inQuotes("feat") + ": \u2026} or {" + inQuotes("worn") + ": \u2026}";
        const JSONValue* unlock = member(value_, "unlock");
        if (!unlock || !unlock->isObject() || unlock->size() != 1) refuse(general);
        // front() is valid only because the size was just checked to be 1.
        const JSONValue::Member& only = unlock->members().front();
        const JSONValue& value = only.value();
        if (only.key() == "feat" && value.isString()) {
            if (const auto feat = jerseyFeatFromRaw(value.asString())) return {*feat};
            refuse(q_ + ": feat " + inQuotes(value.asString()) + " isn't one of " + listed(allJerseyFeats));
        }
        if (only.key() == "worn" && value.isString()) {
            if (const auto worn = jerseyWornFromRaw(value.asString())) return {*worn};
            refuse(q_ + ": worn " + inQuotes(value.asString()) + " isn't one of " + listed(allJerseyWorns));
        }
        if (only.key() == "level" && value.isNumber()) {
            const double level = value.asDouble();
            // The range is tested before the cast, since converting a double that doesn't fit the
            // integer type is undefined. Comparing with the rounded value refuses fractions: 2.5
            // rounds to 3 and fails, while 3.0 passes as 3.
            if (level >= 1 && level <= static_cast<double>(JerseyCatalogue::maxLevel) &&
                level == std::round(level))
                return {JerseyUnlock::Level{static_cast<std::int64_t>(level)}};
            refuse(q_ + ": level should be 1 to " + std::to_string(JerseyCatalogue::maxLevel));
        }
        refuse(general);
    }

    // Serves both enums through the toRaw overloads, so a message names the values in the order of
    // the array, as in "worlds, kom, sprint".
    template <class Values> static std::string listed(const Values& values) {
        std::string out;
        for (const auto value : values) {
            if (!out.empty()) out += ", ";
            out += toRaw(value);
        }
        return out;
    }

    const JSONValue& value_;
    const std::optional<std::set<std::string>>& files_;
    std::string p_;
    // Empty until read has accepted the id.
    std::string q_;
};

} // namespace

// All or nothing: the first problem throws, so a caller never gets part of a catalogue. Passing no
// files skips the check that pictures exist.
JerseyCatalogue JerseyCatalogue::read(voveravu::ByteView bytes,
                                      const std::optional<std::set<std::string>>& files,
                                      std::optional<fs::path> folder) {
    checkSize(bytes.size());
    JSONValue document;
    try {
        // A parse error is turned into a Problem because load catches nothing else; left as it is,
        // it would stop load from trying the next source.
        document = JSONValue::parse(bytes, parseLimits);
    } catch (const JSONParseError& error) {
        refuse("jerseys.json isn't valid JSON (" + std::string(error.what()) + ")");
    }
    if (!document.isObject()) refuse("jerseys.json should be an object");
    const JSONValue* formatValue = member(document, "format");
    if (!formatValue || !formatValue->isString() || formatValue->asString() != format)
        refuse("format should be " + inQuotes(format));
    // Compared as a number, so 1 and 1.0 both pass and the string "1" doesn't.
    const JSONValue* versionValue = member(document, "version");
    if (!versionValue || !versionValue->isNumber() ||
        versionValue->asDouble() != static_cast<double>(version))
        refuse("version should be " + std::to_string(version));
    // Checked after format and version, so a file of another version is refused for its version
    // and not for a field this reader doesn't know.
    if (const auto key = unknownKey(document, fileKeys))
        refuse(inQuotes(*key) + " isn't a field of jerseys.json");
    const JSONValue* list = member(document, "jerseys");
    if (!list || !list->isArray()) refuse("jerseys should be a list");
    if (list->size() < 1 || list->size() > maxDesigns)
        refuse("jerseys should have 1 to " + std::to_string(maxDesigns) + " designs");

    std::vector<JerseyDesign> designs;
    designs.reserve(list->size());
    std::set<JerseyPattern> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = "jerseys[" + std::to_string(i) + "]";
        JerseyDesign design = DesignReader(list->elements()[i], path, files).read();
        // The insert copies the id, which leaves design.id intact for the message and for the move
        // that follows.
        if (!seen.insert(design.id).second)
            refuse(path + ": the id " + inQuotes(design.id.rawValue()) + " is used twice");
        designs.push_back(std::move(design));
    }

    // One and the same design has to meet all three conditions: a "solid" that unlocks at level 2,
    // or has a picture, doesn't count.
    const JerseyUnlock levelOne{JerseyUnlock::Level{1}};
    const bool hasPlain = std::any_of(designs.begin(), designs.end(), [&](const JerseyDesign& design) {
        return design.id == JerseyPattern::solid() && design.unlock == levelOne && design.isPlain();
    });
    if (!hasPlain) refuse("needs " + inQuotes("solid") + ": the plain jersey (no pictures), at level 1");
    // With no design a title would have no jersey, and with two it would be open which one the
    // holder wears, so both 0 and 2 are refused.
    for (const JerseyWorn title : allJerseyWorns) {
        const JerseyUnlock worn{title};
        const auto count = std::count_if(designs.begin(), designs.end(),
                                         [&](const JerseyDesign& design) { return design.unlock == worn; });
        if (count != 1)
            refuse("needs exactly one design worn as " + inQuotes(toRaw(title)) + " (has " +
                   std::to_string(count) + ")");
    }
    return JerseyCatalogue(std::move(designs), std::move(folder));
}

// The order is the order of preference, since load stops at the first file that reads well: beside
// the program, then the resources found from the working folder, then those found from the
// program's folder.
std::vector<fs::path> JerseyCatalogue::sources() {
    std::vector<fs::path> out;
    std::error_code error;
    // On Linux this link names the running executable. If it can't be read, the places that depend
    // on the program's folder are left out. The result is taken before error is used again below.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const std::optional<fs::path> programFolder =
        error ? std::nullopt : std::optional<fs::path>(executable.parent_path());
    if (programFolder) out.push_back(*programFolder / "jerseys" / "jerseys.json");
    std::vector<fs::path> starts;
    if (fs::path working = fs::current_path(error); !error) starts.push_back(std::move(working));
    if (programFolder) starts.push_back(*programFolder);
    for (const fs::path& start : starts)
        if (const auto resources = MapExport::findResources(start)) {
            fs::path copy = *resources / "Jerseys" / "jerseys.json";
            // Both starting points can lead to the same resources folder; without this test a bad
            // file there would be read and reported twice.
            if (std::find(out.begin(), out.end(), copy) == out.end()) out.push_back(std::move(copy));
        }
    return out;
}

// A file that can't be read is passed over silently, while one that is read and refused is
// reported through print; either way the next source gets its turn. With no good source the result
// is a default-made catalogue.
JerseyCatalogue JerseyCatalogue::load(std::span<const fs::path> sources,
                                      const std::function<void(const std::string&)>& print) {
    for (const fs::path& source : sources) {
        // One byte over the limit is enough for the size check to refuse the file; a FIFO, a
        // device or a folder in its place is no catalogue and never blocks the read.
        voveravu::FileRead file = voveravu::AtomicFile::read(source, maxFileBytes + 1);
        // Told apart from the other unreadable cases so that an oversized file is reported like
        // any bad catalogue and not skipped without a word.
        const bool tooLarge = file.status == voveravu::FileRead::Status::unreadable &&
                              file.error == std::make_error_code(std::errc::file_too_large);
        if (file.status != voveravu::FileRead::Status::ok && !tooLarge) continue;
        try {
            if (tooLarge) checkSize(file.size);
            const fs::path folder = source.parent_path();
            std::set<std::string> names;
            std::error_code error;
            // The error-code forms keep a failed listing from throwing past the catch below. The
            // names gathered until then are still used, so a design whose picture isn't among them
            // is refused.
            for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
                 entry.increment(error))
                names.insert(entry->path().filename().string());
            return read(file.bytes, names, folder);
        } catch (const Problem& problem) {
            print("[jerseys] " + source.filename().string() + ": " + problem.message);
        }
    }
    return {};
}

// Loaded once, on first use, even when several threads ask together; later changes to the files
// have no effect until the process restarts. Nothing that runs during loading may call this,
// JerseyPattern::title or JerseyPattern::design, because entering a static's initialisation again
// from within is undefined.
const JerseyCatalogue& JerseyCatalogue::shared() {
    static const JerseyCatalogue catalogue = [] {
        const std::vector<fs::path> found = sources();
        return load(found, [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }();
    return catalogue;
}

std::string JerseyPattern::title() const {
    if (const JerseyDesign* found = design()) return found->name;
    std::string out;
    std::string_view rest = rawValue();
    while (!rest.empty()) {
        // The last word has no hyphen after it, so find gives npos and the minimum turns that into
        // the rest of the text.
        const std::size_t hyphen = std::min(rest.find('-'), rest.size());
        std::string piece(rest.substr(0, hyphen));
        // Skips the word and its hyphen, but never goes past the end, which would be undefined.
        // For "team-2" it removes 5 of 6 bytes, then the 1 that is left, giving "Team 2".
        rest.remove_prefix(std::min(hyphen + 1, rest.size()));
        if (piece.empty()) continue;
        // Ids are lower-case ASCII, so the first character is one byte.
        if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

const JerseyDesign* JerseyPattern::design() const {
    return JerseyCatalogue::shared().design(*this);
}

// Without a design the result is none, the same as for a feat or worn design, so a caller can't
// tell these cases apart here.
std::optional<std::int64_t> JerseyPattern::unlockLevel() const {
    const JerseyDesign* found = design();
    return found ? found->unlock.level() : std::nullopt;
}

} // namespace rovancore
