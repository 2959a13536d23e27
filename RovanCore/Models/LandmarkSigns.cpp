// The readers of a landmark's road signs and picture board. A sign's style, text and routes share
// one message at the sign, and a board's dwell and here one at dwell, so an author fixes them
// together.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LandmarkReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore::landmarkreading {

namespace {

using Board = LandmarkBook::Board;
using Slide = Board::Slide;

// Counted with graphemeCount and not in bytes, so a letter built from a base and a combining
// accent is one character. The messages repeat these limits as text.
constexpr std::size_t mostSignText = 80; // characters
constexpr std::size_t mostRoutes = 32;
constexpr std::size_t mostTextures = 16;
constexpr std::int64_t mostFrames = 8;
constexpr std::size_t mostSlides = 64;
constexpr std::size_t mostHere = 40; // characters

} // namespace

LandmarkBook::Sign sign(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    LandmarkBook::Sign sign;
    // Position and size go through need and so are required, while yaw below falls back to 0.
    sign.at = vectorOf<3>(fields.need("at"), fields.at("at"));
    sign.size = vectorOf<2>(fields.need("size"), fields.at("size"));
    sign.style = fields.string("style");
    sign.text = fields.string("text");
    sign.yaw = fields.number("yaw", 0);
    sign.routes = fields.strings("routes");
    const std::size_t letters = graphemeCount(sign.text);
    // The text needs at least one character and may have 80; 81 is refused. Routes are limited in
    // number here, with no check on the form of their ids.
    if (!MapWad::isName(sign.style) || letters < 1 || letters > mostSignText ||
        sign.routes.size() > mostRoutes)
        throw MapDecodeError(path,
                             "a sign's style is a name, its text 1\u201380 characters, up to 32 routes");
    bookkit::refuseUnread(fields, "a sign (style, text, at, yaw, size, routes)");
    return sign;
}

// The picture count comes from the board being read, so a slide can't be checked before the
// board's textures and frames are known.
Slide slide(const JSONValue& value, const std::string& path, std::int64_t pictures) {
    if (value.isNumber()) {
        const std::int64_t n = JSONValue::integer(value, path);
        // Numbers start at 0, so the count itself is already too high: with 12 pictures, 11 passes
        // and 12 is refused.
        if (n < 0 || n >= pictures)
            throw MapDecodeError(path, "a picture's number, 0\u2013" + std::to_string(pictures - 1));
        return Slide::picture(n);
    }
    if (value.isString()) {
        const std::string_view word = value.asString();
        // The first entry spells out std::pair to give the list its element type, and the other
        // braces convert to it. Comparing a string_view with the name compares the characters, so
        // the words must match exactly, case included.
        for (const auto& [name, which] : {std::pair{"go", Slide::Case::go},
                                          {"standing", Slide::Case::standing},
                                          {"here", Slide::Case::here},
                                          {"billboard", Slide::Case::billboard}})
            if (word == name) return Slide::of(which);
    }
    // Reached by an unknown word and by values that are neither number nor string, such as true or
    // a list.
    throw MapDecodeError(path, "a picture's number, or go, standing, here or billboard");
}

Board board(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Board board;
    board.textures = fields.strings("textures");
    // The count and the form of the names are checked together. An empty list passes this test.
    if (board.textures.size() > mostTextures ||
        !std::all_of(board.textures.begin(), board.textures.end(),
                     [](const std::string& name) { return bookkit::isTexture(name); }))
        throw MapDecodeError(fields.at("textures"), "up to 16 pictures in textures/ (name.png)");
    board.frames = fields.optInteger("frames").value_or(board.frames);
    // The range has to hold before pictures() is called below, since that count becomes the limit
    // for the numbers in the program.
    if (board.frames < 1 || board.frames > mostFrames)
        throw MapDecodeError(fields.at("frames"), "1\u20138 pictures to a texture");
    const std::int64_t pictures = board.pictures();
    // The list reader passes an element and its path, while slide also wants the count, so the
    // lambda carries it along.
    board.program = JSONValue::list(
        fields.need("program"), fields.at("program"),
        [pictures](const JSONValue& element, const std::string& at) { return slide(element, at, pictures); });
    // Runs once the slides have been read, so a faulty slide is reported ahead of a program that
    // is too long.
    if (board.program.empty() || board.program.size() > mostSlides)
        throw MapDecodeError(fields.at("program"), "1\u201364 slides");
    board.centre = vectorOf<3>(fields.need("centre"), fields.at("centre"));
    board.dwell = fields.number("dwell", board.dwell);
    board.here = fields.optString("here").value_or("");
    board.range = fields.number("range", board.range);
    // The dwell test is written as a negated range so that a NaN is refused too. Both ends are
    // allowed: 0.5 and 600 pass, 0.4 doesn't.
    if (!(board.dwell >= 0.5 && board.dwell <= 600) || graphemeCount(board.here) > mostHere)
        throw MapDecodeError(fields.at("dwell"), "dwell is 0.5\u2013600 seconds, here up to 40 characters");
    // Comes after the last read so that known members have been taken by then; a new member needs
    // a read above and its name in this text.
    bookkit::refuseUnread(fields, "a board (textures, frames, program, dwell, here, centre, range)");
    return board;
}

} // namespace rovancore::landmarkreading
