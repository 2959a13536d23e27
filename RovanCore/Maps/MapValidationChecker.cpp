/*
 * Judges the signatures and the header of a map package, and supplies the small helpers from which
 * other checks build their findings. Findings go through error() and warning() into one list, so
 * they stand in the order the checks ran, and a check carries on after adding one. The constructor
 * gathers the junction ids first, so they are ready before a check can ask for them. vouching()
 * and badSignature() work without a Checker; the first learns whether a maintainer signed, which
 * the second needs to choose between error and warning.
 */
#include "RovanCore/Maps/MapValidationChecker.hpp"

#include "RovanCore/Language/Names.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace rovancore::mapcheck {

// Expects signatures that have already verified; nothing here tests one. A second signature by the
// author's key is dropped, neither replacing signedBy nor counting as an endorsement. An author
// key that is hex of the wrong length still sets authorNamed, but matches no signature.
Vouching vouching(std::span<const MapPackage::Signature> good, const std::optional<std::string>& authorKey,
                  std::span<const std::string> maintainerKeys) {
    Vouching out;
    std::optional<voveravu::Bytes> author;
    if (authorKey) author = voveravu::fromHex(*authorKey);
    out.authorNamed = author.has_value();
    for (const MapPackage::Signature& signature : good) {
        // The four-iterator form of std::equal compares lengths too, so an author key shorter than
        // 32 bytes is unequal and not read past its end.
        const bool byAuthor =
            author && std::equal(author->begin(), author->end(), signature.key.begin(), signature.key.end());
        if (!byAuthor)
            out.endorsedBy.push_back(signature.key);
        else if (!out.signedBy)
            out.signedBy = signature.key;
        // The maintainer test is separate from the author test, so a maintainer who is also the
        // author sets both signedBy and checkedByRovan.
        const std::string key = voveravu::hex(signature.key);
        if (std::find(maintainerKeys.begin(), maintainerKeys.end(), key) != maintainerKeys.end())
            out.checkedByRovan = true;
    }
    return out;
}

MapIssue badSignature(const MapPackage::Signature& bad, bool checkedByRovan) {
    std::string message = "the signature by " + voveravu::Identity::shortID(bad.key) +
                          " doesn't match this map: it was changed after it was signed";
    std::string path(MapPackage::signaturesEntry);
    return checkedByRovan ? MapIssue::warning(std::move(path), std::move(message))
                          : MapIssue::error(std::move(path), std::move(message));
}

using voveravu::integerText;

std::string wholeMetres(double metres) {
    if (std::isnan(metres)) return "nan";
    if (std::isinf(metres)) return metres > 0 ? "inf" : "-inf";
    // Truncating -0.4 gives -0.0, which equals 0 and so is written "0" rather than "-0"; -12.7
    // becomes "-12".
    const double whole = std::trunc(metres);
    // A double's digits, not an integer cast: that would be undefined beyond 64 bits.
    return whole == 0 ? "0" : voveravu::fixedText(whole, 0);
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string joined(const Words& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// Ids land in a set, so a junction id used twice is held once here; checkNetwork reports the
// repeat.
Checker::Checker(const MapFile& file, MapLimits limits, bool bundled)
    : file(file), limits(limits), bundled(bundled) {
    if (file.world.network)
        for (const MapFile::Node& node : file.world.network->nodes)
            nodeIDs_.insert(node.id);
}

void Checker::error(std::string path, std::string message) {
    issues.push_back(MapIssue::error(std::move(path), std::move(message)));
}

void Checker::warning(std::string path, std::string message) {
    issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
}

void Checker::checkHeader(bool maintainerSigned) {
    identifier(file.id, "id");
    text(file.name, "name", MapText::Kind::title);
    text(file.blurb, "blurb", MapText::Kind::blurb);
    if (file.version < 1) error("version", "starts at 1");
    if (file.created && !MapText::isDate(*file.created))
        warning("created",
                inQuotes(*file.created) + " isn't an RFC 3339 date (2026-11-08 or 2026-11-08T19:00:00Z)");
    if (file.license) text(*file.license, "license", MapText::Kind::credits);
    if (file.credits) text(*file.credits, "credits", MapText::Kind::credits);

    const std::string& name = file.author.name;
    if (const auto problem = NameRules::check(name)) {
        // A reserved name passes silently on a bundled or maintainer-signed map. An offensive one
        // is an error only if MapText::isOffensive, judging the name as one piece, agrees; other
        // problems are errors at once.
        if (*problem == NameRules::Problem::reserved) {
            if (!maintainerSigned && !bundled)
                warning("author.name", "\u201C" + name +
                                           "\u201D is reserved for the app's own maps, and this one isn't "
                                           "signed by a maintainer: show it as unverified");
        } else if (*problem != NameRules::Problem::offensive || MapText::isOffensive(name, true)) {
            error("author.name", message(*problem));
        }
    }

    if (const auto& key = file.author.key) {
        const auto bytes = voveravu::fromHex(*key);
        // Upper-case digits need their own test because fromHex reads either case, while the
        // finding asks for lower case. Characters outside hex are left to fromHex.
        const bool lower =
            std::none_of(key->begin(), key->end(), [](char c) { return c >= 'A' && c <= 'F'; });
        if (!bytes || bytes->size() != 32 || !lower)
            error("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)");
    }
}

void Checker::text(std::string_view value, std::string_view path, MapText::Kind kind) {
    if (auto problem = MapText::problem(value, kind)) error(std::string(path), std::move(*problem));
}

void Checker::identifier(std::string_view value, std::string_view path) {
    if (MapText::isIdentifier(value)) return;
    error(std::string(path), inQuotes(value) +
                                 " isn't allowed: 2\u201340 characters of a\u2013z, 0\u20139 and hyphens, "
                                 "starting with a letter or digit");
}

// Box.unit gives the position as a fraction of the box, so 1.2 on an axis is near and 1.3 is not.
// NaN fails every comparison and comes out as far away.
bool Checker::nearBox(MapFile::Point metres) const {
    const MapFile::Point unit = file.world.box.unit(metres);
    return unit.x >= -0.25 && unit.x <= 1.25 && unit.y >= -0.25 && unit.y <= 1.25;
}

// A wrong count doesn't stop the search for a far point, so one list can yield two findings at
// most: one at the list's path and one at the element's.
void Checker::points(std::span<const MapFile::Point> points, std::string_view path, std::int64_t min,
                     std::int64_t max) {
    const auto count = static_cast<std::int64_t>(points.size());
    if (count < min || count > max)
        error(std::string(path), "needs " + integerText(min) + " to " + integerText(max) +
                                     " points; it has " + integerText(count));
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (nearBox(points[i])) continue;
        error(JSONValue::elementPath(path, i), "[" + wholeMetres(points[i].x) + ", " +
                                                   wholeMetres(points[i].y) +
                                                   "] is far outside the world's box");
        return;
    }
}

// Measures the net rise with the designed grades before changing any of them, then removes it. For
// 500 m at 4% and a flat 2,000 m road, the rise is 20 m, so the flat leg drops by 20 / 2000 * 100
// = 1 to -1%, and the lap closes.
std::vector<double> Checker::closed(std::span<const MapFile::Leg> legs, std::span<const double> lengths) {
    assert(lengths.size() == legs.size());
    // Where NDEBUG removes the assert, this keeps the loops inside the shorter list; legs beyond
    // it keep their designed grade.
    const std::size_t count = std::min(legs.size(), lengths.size());
    std::vector<double> grades;
    grades.reserve(legs.size());
    for (const MapFile::Leg& leg : legs)
        grades.push_back(leg.grade);
    if (count == 0) return grades;

    double rise = 0;
    double flatLength = 0;
    // Reads the designed grade from legs, not the adjusted copy, so both loops pick the same legs.
    // Exactly 1.5% is not flat.
    auto isFlat = [&](std::size_t i) { return legs[i].kind == "road" && std::abs(legs[i].grade) < 1.5; };
    for (std::size_t i = 0; i < count; ++i) {
        rise += grades[i] / 100 * lengths[i];
        if (isFlat(i)) flatLength += lengths[i];
    }
    if (flatLength > 0) {
        // Every flat leg loses the same number of per cent, which makes its share of the height
        // proportional to its length.
        for (std::size_t i = 0; i < count; ++i)
            if (isFlat(i)) grades[i] -= rise / flatLength * 100;
        return grades;
    }
    std::size_t longest = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (lengths[i] > lengths[longest]) longest = i;
    // With 400 m at 5% and 600 m at -2%, neither flat, the rise is 20 - 12 = 8 m, so the 600 m leg
    // goes to about -3.33%. Of equally long legs the first takes it all.
    grades[longest] -= rise / lengths[longest] * 100;
    return grades;
}

} // namespace rovancore::mapcheck
