// The reader and check of chart.json. Landmarks are read in ascending order of kind, and a
// landmark's turning parts in ascending order of name, so a file with several faults always
// reports the same one.
#include "RovanCore/Models/ChartBook.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/JPEGHeader.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Reads chart.json into a ChartBook and checks the book against the rest of the map. The bytes are
// parsed within the limits below, then each object is read member by member in a fixed order, and
// the first fault is thrown as a MapDecodeError with its path. Each object ends by refusing
// members that weren't read, so a new member needs both a read and a place in that call's list.
// check runs read first; once it has a book, it collects errors and warnings instead of throwing.
constexpr bookkit::BookFile file{.name = ChartBook::entry,
                                 .maxBytes = ChartBook::maxBytes,
                                 .limits = {.depth = 8, .values = 20'000, .stringBytes = 256},
                                 .refusal = bookkit::BookFile::Refusal::count};

// The messages below write these limits out as digits, so a changed limit needs its message
// changed too.
constexpr std::size_t longestTitle = 24; // characters as the user sees them
constexpr std::size_t mostHidden = 256;
constexpr std::size_t mostSquares = 64;
constexpr std::size_t mostLandmarks = 256;
constexpr std::size_t mostBadges = 4;

// Returns nothing for a good label and the reason for a bad one. Titles, subtitles, hidden names
// and landmark names all go through it, so they share one rule.
std::optional<std::string> labelProblem(std::string_view text) {
    return MapText::problem(text, MapText::Kind::label);
}

// Shared by a landmark's own mark and those of its turning parts, so both accept the same list.
bool isMark(std::string_view name) {
    return std::find(ChartBook::marks.begin(), ChartBook::marks.end(), name) != ChartBook::marks.end();
}

// A label text member, tested as written.
std::optional<std::string> label(JSONFields& fields, std::string_view key) {
    std::optional<std::string> text = fields.optString(key);
    if (text)
        if (std::optional<std::string> problem = labelProblem(*text))
            throw MapDecodeError(fields.at(key), std::move(*problem));
    return text;
}

// Brightness and saturation within their ranges; none where absent.
void readTone(JSONFields& fields, ChartBook::Tone& tone) {
    // The value already in tone is the default, which lets one function serve the chart and its
    // card: a card that sets only saturation keeps the brightness it was given beforehand.
    tone.brightness = ranged(fields, "brightness", 0.25, 2).value_or(tone.brightness);
    tone.saturation = ranged(fields, "saturation", 0, 3).value_or(tone.saturation);
}

void readLabels(const JSONValue& value, std::string path, ChartBook& book) {
    JSONFields fields(value, std::move(path));
    book.regions = colour(fields, "regions");
    book.villages = colour(fields, "villages");
    book.hide = fields.strings("hide");
    // The count is tested before the names, so an overlong list is reported as such even when it
    // also holds a bad name.
    if (book.hide.size() > mostHidden) throw MapDecodeError(fields.at("hide"), "at most 256 names");
    for (const std::string& name : book.hide)
        if (const std::optional<std::string> problem = labelProblem(name))
            throw MapDecodeError(fields.at("hide"), bookkit::quoted(name) + ": " + *problem);
    // Comes after the three reads, so that what is left over is a member this object doesn't have.
    bookkit::refuseUnread(fields, "labels (regions, villages, hide)");
}

// Maps each turning part's name to its mark. An empty object gives an empty map.
std::map<std::string, std::string, std::less<>> readTurning(const JSONValue& value, const std::string& path) {
    if (!value.isObject())
        throw MapDecodeError(path, "expected an object: a mark for each turning part, by name");
    // Used here only to build the paths for messages.
    const JSONFields parts(value, path);
    std::map<std::string, std::string, std::less<>> turning;
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string_view part = member->key();
        // The value's type is tested before the part's name, so a part with both faults reports
        // the type.
        const std::string mark = JSONValue::string(member->value(), parts.at(part));
        if (!ModelNames::isValid(part))
            throw MapDecodeError(path, bookkit::quoted(part) + " isn't a part's name");
        if (!isMark(mark)) throw MapDecodeError(parts.at(part), bookkit::quoted(mark) + " isn't a mark");
        // Members arrive in ascending order, so each belongs at the end and the hint saves a
        // search. The hint affects speed only; the map would sort itself without it.
        turning.emplace_hint(turning.end(), part, mark);
    }
    return turning;
}

// Members are read in the order the last call lists them, and that order decides which of several
// faults is reported. Absent members leave the landmark's defaults.
ChartBook::Landmark readLandmark(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    ChartBook::Landmark landmark;
    landmark.name = label(fields, "name");
    landmark.color = colour(fields, "color").value_or(landmark.color);
    landmark.badge = fields.strings("badge");
    if (landmark.badge.size() > mostBadges)
        throw MapDecodeError(fields.at("badge"), "1\u20134 symbols' names, the first the system has");
    for (const std::string& badge : landmark.badge)
        if (!MapText::isSymbol(badge))
            throw MapDecodeError(fields.at("badge"),
                                 bookkit::quoted(badge) +
                                     " isn't a symbol's name (a\u2013z, 0\u20139 and dots, as SF "
                                     "Symbols names them)");
    if (std::optional<std::string> mark = fields.optString("mark")) {
        if (!isMark(*mark))
            throw MapDecodeError(fields.at("mark"), bookkit::quoted(*mark) + " isn't a mark: " +
                                                        themereading::joined(ChartBook::marks));
        // Moved only after the test, because the message above still needs the text.
        landmark.mark = std::move(*mark);
    }
    landmark.rope = fields.optString("rope");
    // Tests the form of the name only; neither read nor check looks for a path that bears it.
    if (landmark.rope && !MapWad::isName(*landmark.rope))
        throw MapDecodeError(fields.at("rope"), bookkit::quoted(*landmark.rope) +
                                                    " isn't a path's name (a\u2013z, 0\u20139, - and _)");
    if (const JSONValue* turning = fields.value("turning"))
        landmark.turning = readTurning(*turning, fields.at("turning"));
    bookkit::refuseUnread(fields, "a landmark (name, color, badge, mark, rope, turning)");
    return landmark;
}

void readLandmarks(const JSONValue& value, const std::string& path, ChartBook& book) {
    if (!value.isObject()) throw MapDecodeError(path, "expected an object of landmarks by kind");
    // Counted before any landmark is read, so an oversized object is refused without working
    // through its contents.
    if (value.size() > mostLandmarks) throw MapDecodeError(path, "at most 256 kinds");
    const JSONFields kinds(value, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string_view kind = member->key();
        // Built once per kind and handed on: either to the error for a bad kind, or to
        // readLandmark as the start of its members' paths.
        std::string at = kinds.at(kind);
        if (!MapWad::isName(kind))
            throw MapDecodeError(std::move(at), bookkit::quoted(kind) +
                                                    " isn't a landmark's kind (a\u2013z, 0\u20139, - and _)");
        book.landmarks.emplace_hint(book.landmarks.end(), kind, readLandmark(member->value(), std::move(at)));
    }
}

} // namespace

ChartBook ChartBook::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    // The title is read first because a book can't be made without one here; the other members are
    // filled in afterwards.
    ChartBook book(top.string("title"));
    if (const std::optional<std::string> problem = labelProblem(book.title))
        throw MapDecodeError(top.at("title"), *problem);
    // Counts graphemes rather than bytes, so an e followed by a combining accent is one character
    // of the 24.
    if (const std::size_t letters = graphemeCount(book.title); letters > longestTitle)
        throw MapDecodeError(top.at("title"),
                             "24 characters at most (this is " + std::to_string(letters) + ")");

    // The label test sees the subtitle as a rider will, with a route's name in place.
    book.subtitle = top.optString("subtitle");
    if (book.subtitle)
        if (std::optional<std::string> problem = labelProblem(voveravu::replacedAll(
                voveravu::replacedAll(*book.subtitle, "{route}", "Route"), " \u00b7 ", " - ")))
            throw MapDecodeError(top.at("subtitle"), std::move(*problem));

    book.picture = top.optString("picture");
    // Holding the name to this fixed list lets check look it up among the map's files and tell the
    // format from its ending.
    if (book.picture && std::find(pictures.begin(), pictures.end(), *book.picture) == pictures.end())
        throw MapDecodeError(top.at("picture"), "is chart.png or chart.jpg, beside chart.json");
    book.painted = top.boolean("painted", book.painted);
    // Runs once both members are known, since either one is enough. The fault is placed at
    // picture.
    if (!book.picture && !book.painted)
        throw MapDecodeError(top.at("picture"),
                             "a chart has a picture (chart.png or chart.jpg), or is painted "
                             "(\"painted\": true), or both");

    readTone(top, book.tone);
    book.tone.shade = top.boolean("shade", book.tone.shade);
    // The copy must follow the reading of the chart's tone and shade, because the card inherits
    // them: with brightness 1.5 above and a card that gives only saturation 2, the card has 1.5
    // and 2. With no card member, it equals the chart's tone.
    book.card = book.tone;
    if (const JSONValue* card = top.value("card")) {
        JSONFields fields(*card, top.at("card"));
        readTone(fields, book.card);
        book.card.shade = fields.boolean("shade", book.tone.shade);
        bookkit::refuseUnread(fields, "card (brightness, saturation, shade)");
    }

    if (const JSONValue* labels = top.value("labels")) readLabels(*labels, top.at("labels"), book);
    // Presence is tested first so that a missing list stays unset and differs from an empty one;
    // check skips the squares when they are unset.
    if (top.value("squares")) {
        std::vector<std::string> squares = top.strings("squares");
        for (const std::string& kind : squares)
            if (!MapWad::isName(kind))
                throw MapDecodeError(top.at("squares"),
                                     bookkit::quoted(kind) + " isn't a kind of village's name");
        // Tested after the names, so a bad name is reported ahead of too many.
        if (squares.size() > mostSquares) throw MapDecodeError(top.at("squares"), "at most 64 kinds");
        book.squares = std::move(squares);
    }
    if (const JSONValue* landmarks = top.value("landmarks"))
        readLandmarks(*landmarks, top.at("landmarks"), book);
    bookkit::refuseUnread(top,
                          "chart.json (title, subtitle, picture, painted, brightness, saturation, shade, "
                          "card, labels, squares, landmarks)");
    return book;
}

// Views the same bytes without copying them, so text and raw data go through one reader.
ChartBook ChartBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// Replaces each {route} with the route in capitals: "Line {route}" and "n1" give "Line N1".
// Without a subtitle there is nothing to fill in, and the result is empty.
std::optional<std::string> ChartBook::subtitleFor(std::string_view route) const {
    if (!subtitle) return std::nullopt;
    return voveravu::replacedAll(*subtitle, "{route}", uppercased(route));
}

std::optional<std::string> ChartBook::pictureProblem(std::span<const std::uint8_t> picture,
                                                     std::string_view name) {
    // The ending alone picks the format, and a name that doesn't end in .png is read as a JPEG.
    // check passes only names that read has accepted.
    const bool png = name.ends_with(".png");
    const auto size = png ? PNGHeader::size(picture) : JPEGHeader::size(picture);
    if (!size) return png ? "isn't a PNG" : "isn't a JPEG (or is a progressive one)";
    const auto [width, height] = *size;
    const auto [smallest, largest] = pictureSides;
    // Width stands for both sides once they are equal, and both bounds are allowed. A 600 × 400
    // picture fails for its shape, whatever the bounds.
    if (width == height && width >= smallest && width <= largest) return std::nullopt;
    return "is " + std::to_string(width) + "\u00d7" + std::to_string(height) +
           " px: a chart's picture is square, " + std::to_string(smallest) + "\u2013" +
           std::to_string(largest) + " px a side";
}

// Returns the book, if it could be read, with the issues found. An unset set of kinds means the
// map has no such file, which differs from a file with no kinds in it.
ChartBook::Checked ChartBook::check(std::span<const std::uint8_t> data, const Files& files, bool network,
                                    const std::optional<Kinds>& landmarkKinds,
                                    const std::optional<Kinds>& villageKinds) {
    Checked checked;
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    // Without a book there is nothing to compare, so the reading fault is returned alone.
    if (!checked.book) return checked;
    const ChartBook& book = *checked.book;
    std::vector<MapIssue>& issues = checked.issues;
    const std::string at = std::string(entry) + " ";

    if (book.picture) {
        // found belongs to the whole if statement, so the else branch can use the file without a
        // second lookup.
        if (const auto found = files.find(*book.picture); found == files.end())
            issues.push_back(MapIssue::error(at + "picture", *book.picture + " isn't in the map"));
        else if (std::optional<std::string> problem = pictureProblem(found->second, *book.picture))
            issues.push_back(MapIssue::error(*book.picture, std::move(*problem)));
    }
    for (const std::string_view name : pictures)
        if (files.contains(name) && book.picture != name)
            issues.push_back(
                MapIssue::warning(std::string(name), "isn't used: chart.json's picture doesn't name it"));
    // A warning, not an error: the chart can still fall back on its picture, and the message says
    // whether it has one.
    if (book.painted && !network)
        issues.push_back(MapIssue::warning(
            at + "painted",
            std::string("the painter needs a road network (world.network), which this map "
                        "hasn't got: ") +
                (book.picture ? "the picture is drawn instead" : "the map has no drawn map")));

    // With a list of kinds, each unknown landmark gets its own warning; with no landmarks.json,
    // one warning covers them all.
    if (landmarkKinds) {
        for (const auto& [kind, landmark] : book.landmarks)
            if (!landmarkKinds->contains(kind))
                issues.push_back(
                    MapIssue::warning(at + "landmarks." + kind,
                                      "isn't a kind of landmark in landmarks.json: it's never drawn"));
    } else if (!book.landmarks.empty()) {
        issues.push_back(
            MapIssue::warning(at + "landmarks", "the map has no landmarks.json, so these are never drawn"));
    }
    if (book.squares)
        for (const std::string& kind : *book.squares)
            if (!villageKinds || !villageKinds->contains(kind))
                issues.push_back(MapIssue::warning(
                    at + "squares", bookkit::quoted(kind) + " isn't a kind of village in villages.json"));
    return checked;
}

} // namespace rovancore
