// A folder's listing reads each model file on its own, opened without following a link and read
// no further than a byte past its limit, so one huge or broken file costs little and spoils only
// its own model's line.
#include "RovanCore/Models/ModelListing.hpp"

#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <system_error>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

using Level = MapWad::ModelLevel;

// The level comes from the file's name, so list() can choose the limits before the file is read.
const OBJLimits& limitsOf(Level level) {
    return level == Level::near || level == Level::hi ? OBJLimits::model : OBJLimits::far;
}

// What the near model alone gives: tints, named parts and size.
void takeNear(ModelListing& listing, const OBJModel& model) {
    // Tints and parts are cleared before they are filled, so a second call would replace them, not
    // add to them.
    listing.tints.clear();
    for (std::string& material : model.materials())
        if (ModelMaterials::isTint(material)) listing.tints.push_back(std::move(material));
    std::sort(listing.tints.begin(), listing.tints.end());

    // Counts parts by name and leaves out unnamed ones; the map also puts the names in ascending
    // order. Two parts "door" and one "roof" give door 2, roof 1.
    std::map<std::string, std::int64_t, std::less<>> named;
    for (const OBJModel::Part& part : model.parts)
        if (part.name) ++named[*part.name];
    listing.parts.clear();
    for (const auto& [name, count] : named)
        listing.parts.push_back({name, count});

    // No material filter is passed here, unlike in ModelGround::shape(), which measures only what
    // stands.
    const OBJModel::Bounds bounds = model.bounds();
    listing.size = {bounds.hi.x - bounds.lo.x, bounds.hi.y - bounds.lo.y, bounds.hi.z - bounds.lo.z};
}

// The folder's catalogue, empty when it is missing, unreadable, a link or too large.
ModelListing::Catalogue readCatalogue(const fs::path& folder) {
    const voveravu::FileRead read =
        voveravu::AtomicFile::read(folder / ModelListing::catalogueFile, ModelListing::catalogueBytes,
                                   voveravu::AtomicFile::Links::refuse);
    if (read.status != voveravu::FileRead::Status::ok) return {};
    return ModelListing::catalogue(read.bytes);
}

// The separator depends on the text so far, not on the position: "a", "", "b" joined by ", " give
// "a, , b", but a leading empty text adds no separator.
std::string joined(const std::vector<std::string>& texts, std::string_view between) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += between;
        out += text;
    }
    return out;
}

} // namespace

// Broken input gives an empty catalogue and no error, so a listing can go on without titles.
ModelListing::Catalogue ModelListing::catalogue(voveravu::ByteView bytes) {
    JSONValue document;
    try {
        // Titles and other members may be long or deep; only the size of the file is bounded.
        document = JSONValue::parse(bytes, {.depth = JSONParseLimits::mostDepth,
                                            .values = JSONParseLimits{}.values,
                                            .stringBytes = static_cast<std::int64_t>(catalogueBytes)});
    } catch (const JSONParseError&) {
        return {};
    }
    if (!document.isArray()) return {};
    Catalogue out;
    for (const JSONValue& element : document.elements()) {
        // One element that isn't an object discards the whole catalogue, entries already read
        // included, while an object without a string id and name is merely skipped below.
        if (!element.isObject()) return {};
        const JSONValue* id = element.find("id");
        const JSONValue* title = element.find("name");
        if (!id || !id->isString() || !title || !title->isString()) continue;
        const JSONValue* category = element.find("category");
        Entry entry{std::string(title->asString()), std::nullopt};
        // A category of another type is dropped and the entry kept with its title.
        if (category && category->isString()) entry.category = std::string(category->asString());
        // Of a repeated id, the last entry wins.
        out.insert_or_assign(std::string(id->asString()), std::move(entry));
    }
    return out;
}

std::vector<ModelListing> ModelListing::list(const fs::path& folder) {
    std::error_code error;
    // Only a missing folder throws. The link itself is asked about, not its target, so a link that
    // leads nowhere passes here and yields an empty list from the scan. Other failures end up in
    // `error` and don't stop the call.
    if (fs::symlink_status(folder, error).type() == fs::file_type::not_found)
        throw fs::filesystem_error("can't list the models", folder,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    const ModelFolder scan(folder);
    const Catalogue catalogue = readCatalogue(folder);

    // Keyed by model name, so the files of a model's several levels meet in one listing.
    std::map<std::string, ModelListing, std::less<>> listings;
    for (const auto& [file, path] : scan.files) {
        if (!file.ends_with(".obj")) continue;
        // The kind is judged by the bare file name as if it lay directly in "models/", whatever
        // subfolder it was found in. Names that aren't a model's are passed over.
        const auto kind = MapWad::kind("models/" + file);
        if (!kind || kind->which != MapWad::Kind::Case::model) continue;
        // `fresh` is true for the first file of a model only, so name, title and category are set
        // once, whichever level comes first.
        auto [at, fresh] = listings.try_emplace(kind->name);
        ModelListing& listing = at->second;
        if (fresh) {
            listing.name = kind->name;
            if (const auto entry = catalogue.find(kind->name); entry != catalogue.end()) {
                listing.title = entry->second.title;
                listing.category = entry->second.category;
            }
        }
        // A file that fails leaves no triangle count for its level, but the listing stays and
        // keeps what the other levels gave. When several fail, the problem of the last in file
        // name order is the one kept.
        try {
            const OBJModel model = OBJModel::readFile(path, limitsOf(kind->level));
            listing.triangles[kind->level] = static_cast<std::int64_t>(model.triangles());
            if (kind->level == Level::near) takeNear(listing, model);
        } catch (const OBJError& fault) {
            listing.problem = file + ": " + fault.description();
        }
        // Comes after the read so that it replaces a read error of the same file. The counts are
        // still those of the copy the scan kept.
        if (scan.twice.contains(file)) listing.problem = file + " is in more than one folder";
    }

    std::vector<ModelListing> out;
    out.reserve(listings.size());
    // The map's order carries over, so the listings come out by ascending name.
    for (auto& [name, listing] : listings)
        out.push_back(std::move(listing));
    return out;
}

std::string ModelListing::line(std::string_view library) const {
    std::vector<std::string> counts;
    // Follows the order of allModelLevels; a level with no file, or one that didn't read, is left
    // out.
    for (const Level level : MapWad::allModelLevels) {
        const auto count = triangles.find(level);
        if (count == triangles.end()) continue;
        std::string text = MapPackage::groupedNumber(count->second);
        // The near count stands bare, and the others are followed by their level's raw value
        // without its first character. That value must not be empty, as substr(1) would throw.
        if (level != Level::near) text += " " + std::string(MapWad::rawValue(level).substr(1));
        counts.push_back(std::move(text));
    }
    std::vector<std::string> pieces;
    pieces.push_back(joined(counts, " / ") + " triangles");
    // The size comes from the near model alone, but this piece is written whether or not that
    // model was read.
    pieces.push_back(voveravu::fixedText(size.x, 1) + " \u00D7 " + voveravu::fixedText(size.y, 1) +
                     " \u00D7 " + voveravu::fixedText(size.z, 1) + " m");
    if (!tints.empty()) pieces.push_back("tints " + joined(tints, ", "));
    if (!parts.empty()) {
        std::vector<std::string> named;
        // A number follows the name only from two up: "door ×2", but plain "door" for one.
        for (const Part& part : parts)
            named.push_back(part.count >= 2 ? part.name + " \u00D7" + voveravu::integerText(part.count)
                                            : part.name);
        pieces.push_back("parts " + joined(named, ", "));
    }
    if (title) {
        std::string text = "\u201C" + *title + "\u201D";
        // An empty category is treated like none, so no empty brackets appear.
        if (category && !category->empty()) text += " (" + *category + ")";
        pieces.push_back(std::move(text));
    }
    if (problem) pieces.push_back("doesn't read: " + *problem);
    return std::string(library) + ":" + name + "  " + joined(pieces, " \u00B7 ");
}

} // namespace rovancore
