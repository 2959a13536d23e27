// The size rules of a map package's pictures (square power-of-two textures, wide sky pictures,
// billboard pictures) and a budget of decoded bytes, four a texel, that a caller loading pictures
// one by one keeps within. A budget is a plain value owned by one caller for one check or loading
// pass; the static functions are pure.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rovancore {

struct MapTextureBudget {
    // Sides in pixels.
    static constexpr std::int64_t minSide = 16;       // any texture or picture
    static constexpr std::int64_t maxSide = 1024;     // a square texture; the tallest sky picture
    static constexpr std::int64_t groundSide = 2048;  // a square ground texture or sky picture
    static constexpr std::int64_t skyWidth = 2048;    // the widest sky picture
    static constexpr std::int64_t pictureSide = 2048; // either side of a billboard picture

    std::int64_t limit; // the most decoded bytes the admitted pictures may take
    std::int64_t used = 0;

    explicit MapTextureBudget(std::int64_t limit) : limit(limit) {}

    // side × side × 4. Sides come from outside, so the product saturates rather than overflow, and
    // a negative side holds no texels.
    static std::int64_t bytes(std::int64_t side) noexcept;

    // What is wrong with a texture's size ("is 96×96 px: textures are square, …"), or none. A sky
    // picture may be wider than tall; a ground or sky texture may be twice as large.
    static std::optional<std::string> problem(std::int64_t width, std::int64_t height, bool ground, bool sky);
    // What is wrong with a billboard picture's size, or none: 16 to 2048 px each way.
    static std::optional<std::string> pictureProblem(std::int64_t width, std::int64_t height);

    // A PNG texture (textures/<name>) checked and counted: its (width, height). Throws MapWadError
    // naming the file when it isn't a PNG, its size is refused or it would pass the limit (which
    // itself is allowed); a refused texture leaves the budget as it was.
    std::pair<std::int64_t, std::int64_t> admit(voveravu::ByteView data, std::string_view name, bool ground,
                                                bool sky);
    // The same for a texture that is not a sky picture, hence square: its side.
    std::int64_t admit(voveravu::ByteView data, std::string_view name, bool ground);
    // A billboard picture (billboards/<name>, PNG or JPEG) checked and counted in the same budget.
    std::pair<std::int64_t, std::int64_t> admitPicture(voveravu::ByteView data, std::string_view name);

    // Gives back what a square texture or a picture took; `used` never goes below 0.
    void release(std::int64_t side) noexcept;
    void release(std::int64_t width, std::int64_t height) noexcept;

    bool operator==(const MapTextureBudget&) const = default;
};

} // namespace rovancore
