// The element readers of the landmark book: each takes one value of the file and its JSON path and
// gives the record or throws a MapDecodeError at the path of its first fault. The book's reader
// drives them; they are apart so the tests can reach each one. Pure functions; any thread.
#pragma once

#include "RovanCore/Models/LandmarkBook.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rovancore {

class JSONValue;

namespace landmarkreading {

// LandmarkBook::numbers with N, as a vector of the book.
template <std::size_t N> std::array<double, N> vectorOf(const JSONValue& value, const std::string& path) {
    const std::vector<double> numbers = LandmarkBook::numbers(value, path, N);
    std::array<double, N> out{};
    std::copy_n(numbers.begin(), N, out.begin());
    return out;
}

// An element of a kind's "signs" (landmarks.tower.signs[0]).
LandmarkBook::Sign sign(const JSONValue& value, const std::string& path);
// A kind's "board"; its program is read before its centre.
LandmarkBook::Board board(const JSONValue& value, const std::string& path);
// An element of a board's "program", against the board's picture count.
LandmarkBook::Board::Slide slide(const JSONValue& value, const std::string& path, std::int64_t pictures);

// One kind's object (landmarks.tower), its members in a fixed order; turning parts and fitted
// routes in ascending order of key, so a kind with several faults always reports the same one.
LandmarkBook::Landmark landmark(const JSONValue& value, const std::string& path);
// One turning part (landmarks.tower.turn.sails).
LandmarkBook::Turn turn(const JSONValue& value, const std::string& path);

// An element of "placed" (placed[0]).
LandmarkBook::Placed placedModel(const JSONValue& value, const std::string& path);
// An element of "sites" (sites[0]); its paths in ascending order of name.
LandmarkBook::Site site(const JSONValue& value, const std::string& path);

} // namespace landmarkreading

} // namespace rovancore
