// The landmark book held against the package: models, textures, routes and sign styles. Findings
// come kind by kind in byte order of name, then the boats, the avenue, the placed models and the
// sites, each list in its own order, so a report reads the same on every run.
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"
#include "RovanJSON/JSON.hpp"

namespace rovancore {

namespace {

// Collects the findings under "landmarks.json <path>".
class Findings {
public:
    // Keeps a reference to the caller's list, which must outlive this object. Findings are
    // appended behind whatever the list already holds.
    explicit Findings(std::vector<MapIssue>& issues) : issues_(issues) {}

    void error(const std::string& path, std::string message) {
        issues_.push_back(MapIssue::error(bookkit::issuePath(LandmarkBook::entry, path), std::move(message)));
    }
    void warning(const std::string& path, std::string message) {
        issues_.push_back(
            MapIssue::warning(bookkit::issuePath(LandmarkBook::entry, path), std::move(message)));
    }

    // An absent reference is no finding, so optional models can be passed straight in. A plain
    // string converts to a filled optional, which is how boats, fitted and placed models come
    // through here.
    void model(const std::string& path, const std::optional<std::string>& ref,
               const LandmarkBook::Names& models) {
        if (ref && bookkit::lacksModel(*ref, models)) error(path, bookkit::notInModels(*ref));
    }
    // The path is that of the whole list, so several unknown ids share it and are told apart by
    // the id in the message. An id listed twice is reported twice.
    void routes(const std::string& path, const std::vector<std::string>& ids,
                const LandmarkBook::Names& routes) {
        for (const std::string& id : ids)
            if (!routes.contains(id)) route(path, id);
    }
    // Kept apart from routes() because a fitted route is the key of a map, not an element of a
    // list, yet should read the same in a report.
    void route(const std::string& path, const std::string& id) {
        error(path, bookkit::quoted(id) + " isn't one of the map's routes");
    }

private:
    std::vector<MapIssue>& issues_;
};

} // namespace

LandmarkBook::Checked LandmarkBook::check(std::span<const std::uint8_t> data, const Names& models,
                                          const Names& textures, const Names& routes,
                                          const std::optional<Names>& signStyles) {
    Checked checked;
    // A failed read leaves its issue in checked.issues and no book, so the return below hands back
    // that finding alone.
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    if (!checked.book) return checked;
    // Both book and findings refer into checked, so checked.book must not be replaced or reset
    // until the walk is done.
    const LandmarkBook& book = *checked.book;
    Findings findings(checked.issues);

    // The map keeps its kinds, and a kind its fitted routes, in ascending byte order.
    for (const auto& [name, kind] : book.landmarks) {
        const std::string at = "landmarks." + name;
        findings.model(at + ".model", kind.model, models);
        findings.model(at + ".table", kind.table, models);
        for (const auto& [route, fitted] : kind.fitted) {
            // An unknown route doesn't end the matter: the models fitted for it are still checked
            // below, so one run reports both.
            if (!routes.contains(route)) findings.route(at + ".fitted", route);
            for (const std::string& model : fitted)
                findings.model(at + ".fitted." + route, model, models);
        }
        // The from kind matters only to the faceAway rule. Under any other rule a from that names
        // no landmark passes without a finding.
        if (kind.place == Placing::faceAway && kind.from && !book.landmarks.contains(*kind.from))
            findings.error(at + ".from", bookkit::quoted(*kind.from) + " isn't one of the book's landmarks");
        for (std::size_t i = 0; i < kind.signs.size(); ++i) {
            const Sign& sign = kind.signs[i];
            const std::string signAt = JSONValue::elementPath(at + ".signs", i);
            findings.routes(signAt + ".routes", sign.routes, routes);
            // Without a sign kit there are no styles to compare, so the error lands on the sign
            // itself, once per sign. With a kit, an unknown style is reported at the style member
            // instead. The sign's routes are checked either way, before this.
            if (!signStyles)
                findings.error(signAt, "a sign needs the map's sign kit, signs.json, which isn't there");
            else if (!signStyles->contains(sign.style))
                findings.error(signAt + ".style",
                               bookkit::quoted(sign.style) + " isn't one of signs.json's styles");
        }
        // Textures are reported at the list's path without an index; the file name in the message
        // tells which one is meant.
        if (kind.board)
            for (const std::string& texture : kind.board->textures)
                if (!textures.contains(texture))
                    findings.error(at + ".board.textures", bookkit::quoted(texture) + " isn't in textures/");
    }

    for (std::size_t i = 0; i < book.boats.size(); ++i)
        findings.model(JSONValue::elementPath("boats", i), book.boats[i], models);

    // An end that names no landmark is a warning, not an error, since the cost is only that the
    // avenue goes unused. The pairs hold pointers into the book, so no name is copied, and from is
    // always tested before to. With both ends unknown there are two warnings.
    if (book.avenue)
        for (const auto& [end, name] :
             {std::pair{"avenue.from", &book.avenue->from}, std::pair{"avenue.to", &book.avenue->to}})
            if (!book.landmarks.contains(*name))
                findings.warning(end,
                                 bookkit::quoted(*name) +
                                     " isn't one of the book's landmarks, so the avenue is never ridden");

    // Placed models have no name of their own, so their position in the file identifies them in
    // the report.
    for (std::size_t i = 0; i < book.placed.size(); ++i) {
        const Placed& placed = book.placed[i];
        const std::string at = JSONValue::elementPath("placed", i);
        findings.model(at + ".model", placed.model, models);
        findings.model(at + ".far", placed.far, models);
        findings.routes(at + ".routes", placed.routes, routes);
    }

    // Only the routes are left to check here: read() has already refused a book with a site whose
    // kind is missing or has no model.
    for (std::size_t i = 0; i < book.sites.size(); ++i)
        findings.routes(JSONValue::elementPath("sites", i) + ".routes", book.sites[i].routes, routes);
    return checked;
}

} // namespace rovancore
