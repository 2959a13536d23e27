// The reader and check of a scene file. A piece's tint members are read in ascending order of key,
// so a piece with several bad tints always reports the same one.
#include "RovanCore/Models/PropScene.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/PropReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cmath>

namespace rovancore {

namespace {

// A scene nests four deep (top, pieces, piece, tint), within the depth of 8, and 200,000 values
// leave about 100 for each of 2,000 pieces.
constexpr bookkit::BookFile file{.name = "a scene",
                                 .maxBytes = PropScene::limits.bytes,
                                 .limits = {.depth = 8, .values = 200'000, .stringBytes = 256},
                                 .refusal = bookkit::BookFile::Refusal::most};

// Members are read in a fixed order and the first fault throws, so a piece with both a bad model
// and a bad lift reports the model.
PropScene::Piece readPiece(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    PropScene::Piece piece;
    piece.model = fields.string("model");
    if (!MapProps::validRef(piece.model))
        throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"base:<name>\"");
    const JSONPoint at = fields.point("at");
    // Written as a negated "within" so that NaN, which fails every comparison, is refused too;
    // exactly 2,000 passes.
    if (!(std::fabs(at.x) <= 2000 && std::fabs(at.y) <= 2000))
        throw MapDecodeError(fields.at("at"), "a piece is within 2,000 m of the scene's middle");
    piece.at = {at.x, at.y};
    piece.yaw = propreading::yaw(fields);
    piece.scale = propreading::scale(fields);
    piece.lift = bookkit::number(fields, "lift", 0, -500, 500, "lift is within 500 m");
    piece.flat = fields.boolean("flat", false);
    if (const JSONValue* tint = fields.value("tint"))
        piece.tint =
            bookkit::tintMap(*tint, fields.at("tint"), "tint is { \"paint\": \"#rrggbb\" }",
                             "only tint materials (kit, accent, skin, hair, clothes, paint, and those "
                             "with a -word)");
    // Must stay after the last read: a new member needs its read above this line and its name in
    // this text.
    bookkit::refuseUnread(fields, "a piece (model, at, yaw, scale, lift, flat, tint)");
    return piece;
}

} // namespace

PropScene PropScene::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    // A view, not a copy: `json` has to outlive the loop below.
    const std::span<const JSONValue> list = JSONValue::array(top.need("pieces"), "pieces");
    bookkit::refuseUnread(top, "a scene (pieces)");
    // Tested before the reserve and the first readPiece, so a list of 2,001 is refused without
    // reading any piece.
    if (list.empty() || list.size() > limits.pieces)
        throw MapDecodeError("pieces", "a scene has 1\u2013" + std::to_string(limits.pieces) + " pieces");
    PropScene scene;
    scene.pieces.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        scene.pieces.push_back(readPiece(list[i], JSONValue::elementPath("pieces", i)));
    return scene;
}

PropScene PropScene::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

PropScene::Checked PropScene::check(std::span<const std::uint8_t> data, std::string_view name,
                                    const MapProps::Names& models) {
    const std::string path = "scenes/" + std::string(name) + ".json";
    Checked out;
    out.scene = bookkit::checked(path, out.issues, [&] { return read(data); });
    // Without a scene there are no pieces to look up, so the result carries just what the failed
    // read left in `issues`.
    if (!out.scene) return out;
    std::set<std::string, std::less<>> reported;
    for (std::size_t i = 0; i < out.scene->pieces.size(); ++i) {
        const std::string& model = out.scene->pieces[i].model;
        // The insert runs only for a missing model and is true only the first time. If pieces 0
        // and 2 both name an absent "shed", piece 0 gets the one issue, at "pieces" element 0, and
        // piece 2 adds nothing.
        if (std::optional<std::string> missing = propreading::missingModel(model, models);
            missing && reported.insert(model).second)
            out.issues.push_back(MapIssue::error(path + " " + JSONValue::elementPath("pieces", i) + ".model",
                                                 std::move(*missing)));
    }
    return out;
}

} // namespace rovancore
