// The reader and check of viewpoints.json. A table's boards are read in ascending order of their
// key, so a file with several faulty boards always reports the same one.
#include "RovanCore/Models/RoadsideBoards.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {

namespace {

// A full file nests four containers deep (the root, a table, a board, its names), so the depth
// limit of 6 leaves a little room. Raise these limits together with the format if boards ever gain
// deeper members.
constexpr bookkit::BookFile boardsFile{.name = RoadsideBoards::entry,
                                       .maxBytes = RoadsideBoards::maxBytes,
                                       .limits = {.depth = 6, .values = 2'000, .stringBytes = 256}};

RoadsideBoards::Board readBoard(const JSONValue& value, const std::string& path) {
    // `path` is where the board sits in the document. It goes into `fields` so that an error below
    // names the member at fault and not just the board.
    JSONFields fields(value, path);
    RoadsideBoards::Board board;
    board.model = JSONValue::string(fields.need("model"), fields.at("model"));
    if (!MapProps::validRef(board.model))
        throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"library:name\"");
    board.names = fields.strings("names");
    const std::string namesAt = fields.at("names");
    // Absent names read as an empty list, so a board without them is refused here with the same
    // message as a board with one name or three.
    if (board.names.size() != 2)
        throw MapDecodeError(namesAt, "two names: the board's right-hand arm, then its left");
    for (std::size_t i = 0; i < board.names.size(); ++i)
        if (std::optional<std::string> problem = MapText::problem(board.names[i], MapText::Kind::label))
            throw MapDecodeError(JSONValue::elementPath(namesAt, i), std::move(*problem));
    // Comes after the reads of both members, since a member nobody has asked for yet would be
    // refused as unknown.
    bookkit::refuseUnread(fields, "a board (model, names)");
    return board;
}

RoadsideBoards::Table readTable(JSONFields& top, std::string_view key) {
    RoadsideBoards::Table table;
    const JSONValue* value = top.value(key);
    // A missing table is no fault: it gives an empty table, so a file may hold just one of the
    // two.
    if (!value) return table;
    const std::string path = top.at(key);
    if (!value->isObject()) throw MapDecodeError(path, "expected { \"coast\": { \u2026 } }, by country");
    // Serves to build the members' paths. The loop visits the whole object, so no check for unread
    // members is needed here.
    const JSONFields entries(*value, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(*value)) {
        std::string at = entries.at(member->key());
        // The word is judged before its board, whatever the board holds.
        const std::optional<Biome> biome = RoadsideBoards::biome(member->key());
        // `at` is moved from just on the way out through the throw, so it is still whole for
        // readBoard below.
        if (!biome) throw MapDecodeError(std::move(at), "a country is one of " + bookkit::countryWords());
        // No hint at the end here: members come in order of their text, while the table is ordered
        // by Biome, and the two orders need not agree.
        table.emplace(*biome, readBoard(member->value(), at));
    }
    return table;
}

} // namespace

// Inside the parentheses the names mean the parameters, which hide the members, so each table is
// moved into its own member.
RoadsideBoards::RoadsideBoards(Table viewpoints, Table picnics)
    : viewpoints(std::move(viewpoints)), picnics(std::move(picnics)) {}

std::optional<Biome> RoadsideBoards::biome(std::string_view word) {
    return biomeFromFileName(word);
}

RoadsideBoards RoadsideBoards::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, boardsFile);
    JSONFields top(json, "");
    RoadsideBoards boards;
    // Viewpoints are read first, so a file with a fault in both tables reports the one under
    // viewpoints. An unknown top-level member is reported after both tables have been read.
    boards.viewpoints = readTable(top, "viewpoints");
    boards.picnics = readTable(top, "picnics");
    bookkit::refuseUnread(top, "viewpoints.json (viewpoints, picnics)");
    return boards;
}

RoadsideBoards RoadsideBoards::read(std::string_view data) {
    // Views the same bytes as unsigned without copying them, then goes through the other overload,
    // so both share one set of limits.
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

RoadsideBoards::Checked RoadsideBoards::check(std::span<const std::uint8_t> data, const Models& models) {
    Checked checked;
    // Runs the strict reader and turns its failure into an entry in `checked.issues`, leaving
    // `boards` empty. The models are then not looked at.
    checked.boards = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    if (!checked.boards) return checked;
    const auto hold = [&](const Table& table, std::string_view key) {
        // By the country's word, not the order of the countries.
        std::vector<std::pair<std::string_view, const Board*>> boards;
        // The pointers lead into the tables held by `checked.boards`, which stay unchanged while
        // `hold` runs, so no board is copied for the sort.
        for (const auto& [biome, board] : table)
            boards.emplace_back(fileName(biome), &board);
        std::sort(boards.begin(), boards.end());
        // A coast viewpoint with a missing model is reported at "viewpoints.json
        // viewpoints.coast.model". The loop goes on after a finding, so one check lists the
        // missing models of both tables.
        for (const auto& [word, board] : boards)
            if (bookkit::lacksModel(board->model, models))
                checked.issues.push_back(MapIssue::error(std::string(entry) + " " + std::string(key) + "." +
                                                             std::string(word) + ".model",
                                                         bookkit::notInModels(board->model)));
    };
    hold(checked.boards->viewpoints, "viewpoints");
    hold(checked.boards->picnics, "picnics");
    return checked;
}

} // namespace rovancore
