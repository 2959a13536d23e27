/*
 * Checks the size rules for map pictures and the running count of decoded bytes that they share.
 * An admission reads the picture's format and sides, applies the rule for its use, and adds width
 * × height × 4 to used, or throws MapWadError and leaves used alone. Releases subtract by the
 * sides the caller passes and stop at zero. The tests also set used directly to reach counts near
 * the limits of 64-bit arithmetic.
 */
#include "RovanCore/Maps/MapTextureBudget.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "tests/RovanCore/Maps/JPEGTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;
using voveravu::Bytes;

namespace {

using rovantest::jpeg;
using rovantest::png;

using Size = std::pair<std::int64_t, std::int64_t>;

// The largest side is 1024 for a plain texture and 2048 for a ground texture or a square sky
// picture.
std::string squareRule(std::int64_t w, std::int64_t h, std::int64_t largest) {
    return "is " + std::to_string(w) + "\u00D7" + std::to_string(h) +
           " px: textures are square, with power-of-two sides from 16 to " + std::to_string(largest) + " px";
}

// Expected for sky pictures that aren't square. A square one is judged by the square rule instead,
// so 2048×2048 passes as a sky although this text stops at 1024 px tall.
std::string skyRule(std::int64_t w, std::int64_t h) {
    return "is " + std::to_string(w) + "\u00D7" + std::to_string(h) +
           " px: a sky picture has power-of-two sides, 16\u20131024 px tall and as wide or wider, up to 2048 "
           "px";
}

// Billboards need neither powers of two nor equal sides: 17×999 is fine.
std::string billboardRule(std::int64_t w, std::int64_t h) {
    return "is " + std::to_string(w) + "\u00D7" + std::to_string(h) +
           " px: a billboard's picture is 16\u20132048 px each way";
}

// Turns a refusal into its message so that it can be compared whole. The fallback text matches
// none of the expected messages, so an admission that wrongly succeeds fails the comparison.
// Exceptions of other types pass through.
template <class F> std::string thrown(F&& f) {
    try {
        f();
    } catch (const MapWadError& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(MapTextureBudget, TextureSizeRule) {
    struct Case {
        std::int64_t w, h;
        bool ground, sky;
        std::optional<std::string> expected;
    };
    // The sky rule holds even when ground is set as well, as 2048×16 with both flags shows. Zero
    // and negative sides are refused with the usual message, which prints them as given.
    const std::vector<Case> cases{
        {16, 16, false, false, std::nullopt},
        {1024, 1024, false, false, std::nullopt},
        {2048, 2048, false, false, squareRule(2048, 2048, 1024)},
        {2048, 2048, true, false, std::nullopt},
        {2048, 2048, false, true, std::nullopt},
        {4096, 4096, true, false, squareRule(4096, 4096, 2048)},
        {4096, 4096, false, true, squareRule(4096, 4096, 2048)},
        {8, 8, false, false, squareRule(8, 8, 1024)},
        {96, 96, false, false, squareRule(96, 96, 1024)},
        {0, 0, false, false, squareRule(0, 0, 1024)},
        {-16, -16, true, false, squareRule(-16, -16, 2048)},
        {1024, 512, false, false, squareRule(1024, 512, 1024)},
        {1024, 512, true, false, squareRule(1024, 512, 2048)},
        // A sky picture may be wide: power-of-two sides, 16–1024 tall, up to 2048 wide.
        {1024, 512, false, true, std::nullopt},
        {2048, 1024, false, true, std::nullopt},
        {1024, 16, false, true, std::nullopt},
        {2048, 16, true, true, std::nullopt},
        {512, 1024, false, true, skyRule(512, 1024)},
        {4096, 1024, false, true, skyRule(4096, 1024)},
        {1000, 500, false, true, skyRule(1000, 500)},
        {2048, 8, false, true, skyRule(2048, 8)},
        {4096, 2048, false, true, skyRule(4096, 2048)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapTextureBudget::problem(c.w, c.h, c.ground, c.sky), c.expected)
            << c.w << "x" << c.h << " ground " << c.ground << " sky " << c.sky;
}

TEST(MapTextureBudget, BillboardSizeRule) {
    for (const auto& [w, h] : std::vector<Size>{{300, 200}, {16, 2048}, {2048, 16}, {17, 999}})
        EXPECT_EQ(MapTextureBudget::pictureProblem(w, h), std::nullopt) << w << "x" << h;
    // One side out of range is enough: 3000×20 fails on its width alone.
    for (const auto& [w, h] : std::vector<Size>{{15, 100}, {3000, 20}, {2049, 16}, {16, 0}, {-20, 20}})
        EXPECT_EQ(MapTextureBudget::pictureProblem(w, h), billboardRule(w, h)) << w << "x" << h;
}

TEST(MapTextureBudget, AdmitsUpToTheLimitItself) {
    // Exactly 1024 × 1024 × 4 bytes, so the first texture fills the budget and reaching the limit
    // is still an admission.
    MapTextureBudget budget(4'194'304); // 4 MB
    EXPECT_EQ(budget.used, 0);
    EXPECT_EQ(budget.admit(png(1024, 1024), "grass.png", false, false), (Size{1024, 1024}));
    EXPECT_EQ(budget.used, 4'194'304);
    // The total would be 4,194,304 + 1,024 bytes. Megabytes are rounded down, so both figures in
    // the message read 4 MB.
    EXPECT_EQ(thrown([&] { budget.admit(png(16, 16), "tiny.png", false, false); }),
              "textures/tiny.png would take the map's textures to 4 MB decoded; at most 4 MB");
    EXPECT_EQ(budget.used, 4'194'304);
    EXPECT_EQ(thrown([&] { budget.admitPicture(png(16, 16), "sign.png"); }),
              "billboards/sign.png would take the map's pictures to 4 MB decoded; at most 4 MB");
    EXPECT_EQ(budget.used, 4'194'304);

    // The budget keeps a total, not a list of files, so the caller has to give back the same sides
    // that were admitted. One side stands for a square.
    budget.release(1024);
    EXPECT_EQ(budget.used, 0);
    // With the sky flag left out, admit returns the single side of a square texture instead of a
    // pair.
    EXPECT_EQ(budget.admit(png(512, 512), "road.png", true), 512);
    // Textures and pictures share one count; a PNG is a picture too.
    EXPECT_EQ(budget.admitPicture(png(300, 200), "sign.png"), (Size{300, 200}));
    EXPECT_EQ(budget.admitPicture(jpeg(40, 1000), "poster.jpg"), (Size{40, 1000}));
    // 1,048,576 + 240,000 + 160,000 = 1,448,576 bytes.
    EXPECT_EQ(budget.used, 512 * 512 * 4 + 300 * 200 * 4 + 40 * 1000 * 4);
    budget.release(40, 1000);
    budget.release(300, 200);
    EXPECT_EQ(budget.used, 512 * 512 * 4);
    // Giving back more than was taken stops at nothing.
    budget.release(2048);
    EXPECT_EQ(budget.used, 0);
}

TEST(MapTextureBudget, RefusalsNameTheFileAndLeaveTheBudget) {
    // The limit leaves ample room for these pictures, so the refusals below come from format and
    // size, not from the count.
    MapTextureBudget budget(MapWadLimits::standard.textureBytes);
    // Puts 16,384 bytes in the count first, so that a refusal that cleared it would show.
    budget.admit(png(64, 64), "a.png", false, false);
    const std::int64_t before = budget.used;
    struct Case {
        std::string what;
        // The calls are stored and run later in the loop, against the one budget they capture by
        // reference.
        std::function<void()> admit;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a JPEG texture", [&] { budget.admit(jpeg(64, 64), "b.png", false, false); },
         "textures/b.png isn't a PNG"},
        {"a text",
         [&] {
             budget.admitPicture(Bytes{'h', 'i'}, "note.txt");
         },
         "billboards/note.txt isn't a JPEG or a PNG"},
        {"no bytes", [&] { budget.admitPicture(Bytes{}, "x"); }, "billboards/x isn't a JPEG or a PNG"},
        {"a big texture", [&] { budget.admit(png(2048, 2048), "big.png", false); },
         "textures/big.png " + squareRule(2048, 2048, 1024)},
        {"a tall sky", [&] { budget.admit(png(512, 1024), "sky.png", false, true); },
         "textures/sky.png " + skyRule(512, 1024)},
        {"a thin billboard", [&] { budget.admitPicture(jpeg(15, 100), "pole.jpg"); },
         "billboards/pole.jpg " + billboardRule(15, 100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrown(c.admit), c.expected) << c.what;
        EXPECT_EQ(budget.used, before) << c.what;
    }
}

TEST(MapTextureBudget, MegabytesAreGroupedAndRoundedDown) {
    // 1,073,741,823 bytes allowed, 1 GiB - 100 used: one more texel row passes 1,024 MB.
    MapTextureBudget budget(1'073'741'823);
    // Adding 1,024 bytes gives 1,073,742,748, just past 1 GiB and so 1,024 MB, while the limit,
    // one byte short of 1 GiB, rounds down to 1,023.
    budget.used = 1'073'741'824 - 100;
    EXPECT_EQ(thrown([&] { budget.admit(png(16, 16), "t.png", false, false); }),
              "textures/t.png would take the map's textures to 1,024 MB decoded; at most 1,023 MB");
    MapTextureBudget none(0);
    EXPECT_EQ(thrown([&] { none.admitPicture(png(16, 16), "p"); }),
              "billboards/p would take the map's pictures to 0 MB decoded; at most 0 MB");
    EXPECT_EQ(none.used, 0);
}

// The byte arithmetic takes sides from outside; its products saturate rather than overflow.
TEST(MapTextureBudget, ProductsSaturate) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(MapTextureBudget::bytes(16), 1024);
    EXPECT_EQ(MapTextureBudget::bytes(2048), 16'777'216);
    EXPECT_EQ(MapTextureBudget::bytes(1'518'500'249), 1'518'500'249LL * 1'518'500'249LL * 4); // just fits
    // One more on the side and the multiplication by 4 passes the largest value. At 3,037,000,500
    // the square alone already does, so both steps have to saturate.
    EXPECT_EQ(MapTextureBudget::bytes(1'518'500'250), most);
    EXPECT_EQ(MapTextureBudget::bytes(3'037'000'500), most);
    EXPECT_EQ(MapTextureBudget::bytes(most), most);
    EXPECT_EQ(MapTextureBudget::bytes(0), 0);
    // A plain product of two negative sides would be positive, 25 × 4 = 100 here, so the sign has
    // to be tested before multiplying.
    EXPECT_EQ(MapTextureBudget::bytes(-5), 0);

    MapTextureBudget budget(most);
    budget.used = most - 10;
    budget.release(most, most);
    EXPECT_EQ(budget.used, 0);
    budget.used = 100;
    budget.release(-1'000'000, 1'000'000); // no texels: nothing given back, nothing added
    EXPECT_EQ(budget.used, 100);
    // An admission that would pass the largest count is refused, not wrapped round.
    budget.used = most - 100;
    // Only 100 bytes are left and 1,024 are asked for. The sum would wrap to a negative number and
    // seem to fit; instead the message shows the largest count, in megabytes.
    EXPECT_EQ(thrown([&] { budget.admit(png(16, 16), "t.png", false, false); }),
              "textures/t.png would take the map's textures to 8,796,093,022,207 MB decoded; at most "
              "8,796,093,022,207 MB");
    EXPECT_EQ(budget.used, most - 100);
}
