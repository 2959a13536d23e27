/*
 * Checks the dimensions of a map's pictures and keeps a running total of the memory they take once
 * decoded. Both ways of admitting a picture follow the same path: take the width and height from
 * the data, apply the size rule, then count the bytes. A failure at any step throws MapWadError
 * before `used` is changed. release subtracts by the same formula, so a caller must pass the sides
 * it was given on admission.
 */
#include "RovanCore/Maps/MapTextureBudget.hpp"

#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Maps/PictureHeader.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <limits>

namespace rovancore {

namespace {

using voveravu::integerText;

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t texelBytes = 4; // 8-bit red, green, blue and alpha; no mipmaps
constexpr std::int64_t megabyte = 1'048'576;

// width × height × 4, saturating at the largest 64-bit value; a side of 0 or less holds nothing.
std::int64_t decodedBytes(std::int64_t width, std::int64_t height) noexcept {
    // Comes first so that the division below never has a zero divisor.
    if (width <= 0 || height <= 0) return 0;
    // Dividing the ceiling by one side tests the product without computing it, as signed overflow
    // is undefined; the step to bytes is tested the same way. A picture of 1024 by 512 has 524,288
    // texels and takes 2,097,152 bytes.
    if (width > most / height) return most;
    const std::int64_t texels = width * height;
    return texels > most / texelBytes ? most : texels * texelBytes;
}

bool isPowerOfTwo(std::int64_t n) noexcept {
    // n & (n - 1) clears the lowest set bit, which leaves 0 only when there was a single one: 64 &
    // 63 is 0, but 96 & 95 is 64. The first test keeps out 0 and negative numbers.
    return n >= 1 && (n & (n - 1)) == 0;
}

// Whole mebibytes, rounded down (towards minus infinity for a negative limit).
std::int64_t wholeMegabytes(std::int64_t bytes) noexcept {
    std::int64_t whole = bytes / megabyte;
    // Integer division rounds towards zero, so a negative amount with a remainder needs one less:
    // -1 byte gives -1, not 0.
    if (bytes % megabyte != 0 && bytes < 0) --whole;
    return whole;
}

std::string sides(std::int64_t width, std::int64_t height) {
    return "is " + integerText(width) + "\u00D7" + integerText(height) + " px: ";
}

// What one kind of picture says when it is refused.
struct PictureKind {
    std::string_view folder;  // "textures/"
    std::string_view notRead; // " isn't a PNG"
    std::string_view counted; // "textures": the map's textures or pictures
};

constexpr PictureKind textureKind{"textures/", " isn't a PNG", "textures"};
constexpr PictureKind pictureKind{"billboards/", " isn't a JPEG or a PNG", "pictures"};

} // namespace

std::int64_t MapTextureBudget::bytes(std::int64_t side) noexcept {
    return decodedBytes(side, side);
}

std::optional<std::string> MapTextureBudget::problem(std::int64_t width, std::int64_t height, bool ground,
                                                     bool sky) {
    // Only a sky picture that isn't square is handled here. A square one falls through to the
    // square rule, where its side may reach 2048 although a wide sky is at most 1024 tall.
    if (sky && width != height) {
        // 2048 by 512 passes, and 512 by 1024 is refused as taller than wide. The width needs no
        // lower limit of its own, because it must exceed a height of at least 16.
        if (isPowerOfTwo(width) && isPowerOfTwo(height) && height >= minSide && height <= maxSide &&
            width <= skyWidth && width > height)
            return std::nullopt;
        return sides(width, height) + "a sky picture has power-of-two sides, " + integerText(minSide) +
               "\u2013" + integerText(maxSide) + " px tall and as wide or wider, up to " +
               integerText(skyWidth) + " px";
    }
    const std::int64_t largest = ground || sky ? groundSide : maxSide;
    if (width == height && width >= minSide && width <= largest && isPowerOfTwo(width)) return std::nullopt;
    return sides(width, height) + "textures are square, with power-of-two sides from " +
           integerText(minSide) + " to " + integerText(largest) + " px";
}

std::optional<std::string> MapTextureBudget::pictureProblem(std::int64_t width, std::int64_t height) {
    // Each side is tested alone, with no need for a square or a power of two, so 300 by 200 is
    // accepted.
    const auto fits = [](std::int64_t side) { return side >= minSide && side <= pictureSide; };
    if (fits(width) && fits(height)) return std::nullopt;
    return sides(width, height) + "a billboard's picture is " + integerText(minSide) + "\u2013" +
           integerText(pictureSide) + " px each way";
}

namespace {

std::string fileOf(const PictureKind& kind, std::string_view name) {
    std::string file(kind.folder);
    file.append(name);
    return file;
}

std::pair<std::int64_t, std::int64_t> measured(const PictureKind& kind, std::string_view name,
                                               std::optional<std::pair<std::int64_t, std::int64_t>> size) {
    // Turns a missing size into the refusal, so the steps that follow can count on having one.
    if (!size) throw MapWadError(fileOf(kind, name) + std::string(kind.notRead));
    return *size;
}

void refuseIf(const PictureKind& kind, std::string_view name, const std::optional<std::string>& why) {
    if (why) throw MapWadError(fileOf(kind, name) + " " + *why);
}

// Counts a picture whose size passed its rule, unless it would take `used` past the limit.
void count(MapTextureBudget& budget, const PictureKind& kind, std::string_view name, std::int64_t width,
           std::int64_t height) {
    const std::int64_t bytes = decodedBytes(width, height);
    // A sum past the largest count is past any limit; the message then shows the largest.
    const bool overflows = budget.used > most - bytes;
    const std::int64_t next = overflows ? most : budget.used + bytes;
    // Reaching the limit exactly is allowed. `overflows` needs its own test because, with a limit
    // equal to the largest value, the capped `next` wouldn't exceed it. With a limit of 8,388,608
    // bytes, two textures of 1024 by 1024 fill the budget and a third picture is refused.
    if (overflows || next > budget.limit)
        throw MapWadError(fileOf(kind, name) + " would take the map's " + std::string(kind.counted) + " to " +
                          MapPackage::groupedNumber(wholeMegabytes(next)) + " MB decoded; at most " +
                          MapPackage::groupedNumber(wholeMegabytes(budget.limit)) + " MB");
    // Written only after the check, so a refused picture costs nothing.
    budget.used = next;
}

} // namespace

std::pair<std::int64_t, std::int64_t> MapTextureBudget::admit(voveravu::ByteView data, std::string_view name,
                                                              bool ground, bool sky) {
    const auto [width, height] = measured(textureKind, name, PNGHeader::size(data));
    refuseIf(textureKind, name, problem(width, height, ground, sky));
    count(*this, textureKind, name, width, height);
    return {width, height};
}

std::int64_t MapTextureBudget::admit(voveravu::ByteView data, std::string_view name, bool ground) {
    // With `sky` false only the square rule can let the texture through, so its width stands for
    // both sides.
    return admit(data, name, ground, false).first;
}

std::pair<std::int64_t, std::int64_t> MapTextureBudget::admitPicture(voveravu::ByteView data,
                                                                     std::string_view name) {
    const auto [width, height] = measured(pictureKind, name, PictureHeader::size(data));
    // The rule runs before the count, so a picture with bad sides is reported for its size even
    // when it would also pass the limit.
    refuseIf(pictureKind, name, pictureProblem(width, height));
    count(*this, pictureKind, name, width, height);
    return {width, height};
}

void MapTextureBudget::release(std::int64_t side) noexcept {
    release(side, side);
}

void MapTextureBudget::release(std::int64_t width, std::int64_t height) noexcept {
    const std::int64_t bytes = decodedBytes(width, height);
    // Stops at 0 when more is given back than was counted, which keeps `used` from going negative
    // and granting room beyond the limit.
    used = used > bytes ? used - bytes : 0;
}

} // namespace rovancore
