// A vary object: every refusal's path and message, what a good one reads as, and the seeded draw of
// a copy, output by output, against a python model on big integers and numpy's float32.
#include "RovanCore/Models/ModelVary.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSON.hpp"
#include "tests/Common/SeededOutputs.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::givingNext;

namespace {

const std::string scaleRule = "scale is [smallest, largest], each 0.1\u201310";
const std::string tintRule =
    "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word) vary";
const std::string paletteRule = "a palette is 1\u201364 colours, \"#rrggbb\"";
const std::string colourRule = "a colour is \"#rrggbb\"";

// A palette of `count` copies of one colour code, as JSON.
std::string palette(std::size_t count, const std::string& code = "#336699") {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"" : "\"") + code + "\"";
    return out + "]";
}

ModelVary varyParsed(std::string_view json) {
    return ModelVary::read(JSONValue::parse(json), "");
}

// A palette whose colour k is (k, 0, 0), so a drawn colour names its index.
std::vector<ModelVary::Colour> numbered(std::size_t count) {
    std::vector<ModelVary::Colour> out;
    // Whole numbers up to 2^24 are exact in a float and the largest palette here has 64 colours,
    // so a drawn x can be compared with an index or cast back to one.
    for (std::size_t k = 0; k < count; ++k)
        out.push_back({static_cast<float>(k), 0, 0});
    return out;
}

// Steps a copy of the earlier generator until its state matches the later one. With one output
// taken the states differ at n = 0, next() runs, they match at n = 1 and 1 is returned. Only 0 to
// 7 are tried; 99 means no match.
std::size_t outputsTaken(SeededRNG before, const SeededRNG& after) {
    for (std::size_t n = 0; n < 8; ++n, before.next())
        if (before.state() == after.state()) return n;
    return 99;
}

} // namespace

// Each row is the JSON, the path and the message; both left empty mean the text must be read. An
// empty path beside a message refuses the whole value, as with 3 or null. A null member passes as
// if absent, even an unknown one, but a null palette is refused.
TEST(ModelVary, ReadRefusals) {
    // Limits are tried from both sides: 64 colours pass, 65 don't; equal ends are a range,
    // reversed ones aren't. A material's name is tested before its palette, so bark with no
    // colours gets the rule about tint materials.
    const std::vector<BookCase> atRoot = {
        {R"({"scale":[0.1,10]})", "", ""},
        {R"({"scale":[1.5,1.5]})", "", ""},
        {R"({"scale":null,"tint":null})", "", ""},
        {R"({"scale":[0.05,1]})", "scale", scaleRule},
        {R"({"scale":[1,11]})", "scale", scaleRule},
        {R"({"scale":[2,1]})", "scale", scaleRule},
        {R"({"scale":[1]})", "scale", scaleRule},
        {R"({"scale":[1,2,3]})", "scale", scaleRule},
        {R"({"scale":["1",2]})", "scale", scaleRule},
        {R"({"scale":1})", "scale", scaleRule},
        {R"({"scale":"1"})", "scale", scaleRule},
        // The bounds are tested before they become floats, which would round both of these onto
        // an end of the range.
        {R"({"scale":[0.09999999999999999,1]})", "scale", scaleRule},
        {R"({"scale":[1,10.000000000000002]})", "scale", scaleRule},
        {R"({"tint":{}})", "", ""},
        {R"({"tint":{"kit-red":["#ff0000"]}})", "", ""},
        {R"({"tint":{"kit-":["#ff0000"]}})", "tint.kit-", tintRule},
        {R"({"tint":{"wood":["#ff0000"]}})", "tint.wood", tintRule},
        {R"({"tint":{"Kit":["#ff0000"]}})", "tint.Kit", tintRule},
        {R"({"tint":{"":["#ff0000"]}})", "tint.", tintRule},
        // Several bad materials: the first in ascending order is the one reported.
        {R"({"tint":{"wood":["#ff0000"],"bark":[]}})", "tint.bark", tintRule},
        {R"({"tint":{"paint":[],"kit":[1]}})", "tint.kit", colourRule},
        {R"({"tint":[]})", "tint", "tint is { \"material\": [\"#rrggbb\", \u2026] }"},
        {R"({"tint":"kit"})", "tint", "tint is { \"material\": [\"#rrggbb\", \u2026] }"},
        {R"({"tint":{"kit":)" + palette(64) + "}}", "", ""},
        {R"({"tint":{"kit":)" + palette(65) + "}}", "tint.kit", paletteRule},
        {R"({"tint":{"kit":[]}})", "tint.kit", paletteRule},
        {R"({"tint":{"kit":"#ff0000"}})", "tint.kit", paletteRule},
        {R"({"tint":{"kit":null}})", "tint.kit", paletteRule},
        // A bad colour is reported at the material, not at its index.
        {R"({"tint":{"kit":["#ff0000","#12345"]}})", "tint.kit", colourRule},
        {R"({"tint":{"kit":["#ff0000",16711680]}})", "tint.kit", colourRule},
        {R"({"tint":{"kit":["ff0000"]}})", "tint.kit", colourRule},
        // Other members: only after scale and tint have passed, the first in sorted order.
        {R"({"scale":[1,2],"tint":{},"size":1})", "size", "isn't a field of vary (scale, tint)"},
        {R"({"size":1,"scale":[2,1]})", "scale", scaleRule},
        {R"({"size":1,"tint":{"wood":["#ff0000"]}})", "tint.wood", tintRule},
        {R"({"size":1,"count":2})", "count", "isn't a field of vary (scale, tint)"},
        {R"({"size":null})", "", ""},
        {"3", "", "expected an object { \u2026 }, found a number"},
        {"null", "", "expected an object { \u2026 }, found null"},
    };
    rovantest::expectBookCases(atRoot, rovantest::valueReader(&ModelVary::read));

    // The same reader under a longer path: members are appended with a dot, and a fault of the
    // value itself is reported at the bare path.
    const std::vector<BookCase> inACrowd = {
        {"[]", "crowds.fr.vary", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"scale":[0,1]})", "crowds.fr.vary.scale", scaleRule},
        {R"({"tint":{"kit":["#ff00"]}})", "crowds.fr.vary.tint.kit", colourRule},
        {R"({"sizes":1})", "crowds.fr.vary.sizes", "isn't a field of vary (scale, tint)"},
    };
    rovantest::expectBookCases(inACrowd, rovantest::valueReader(&ModelVary::read, "crowds.fr.vary"));
}

TEST(ModelVary, ReadValues) {
    EXPECT_EQ(varyParsed("{}"), ModelVary{});
    EXPECT_EQ(varyParsed(R"({"scale":null,"tint":{}})"), ModelVary{});

    // The text puts paint before kit-red, repeats #ff0000 and writes green in capitals. The map
    // has to come out ascending by material, with both reds kept in place and the green equal to
    // its lower-case code.
    const ModelVary vary = varyParsed(
        R"({"scale":[0.1,10],"tint":{"paint":["#ff0000","#00FF00","#ff0000"],"kit-red":["#0a0b0c"]}})");
    ASSERT_TRUE(vary.scale);
    // 0.1 has no exact float, so the bits are compared to hold the reader to the nearest one; 10
    // is exact.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(vary.scale->smallest), std::bit_cast<std::uint32_t>(0.1f));
    EXPECT_EQ(vary.scale->largest, 10.0f);
    const auto red = *ModelMaterials::colour("#ff0000");
    const auto green = *ModelMaterials::colour("#00ff00");
    EXPECT_EQ(vary.tint,
              (std::map<std::string, std::vector<ModelVary::Colour>, std::less<>>{
                  {"kit-red", {*ModelMaterials::colour("#0a0b0c")}}, {"paint", {red, green, red}}}));
}

// What each draw takes from the generator: the first output is fixed, the ones after it are the
// generator's own.
TEST(ModelVary, DrawsConsumeExactlyTheirOutputs) {
    // 2^31 is the top bit of the low 32-bit word, which steers the scale; 2^63 is the top bit of
    // the whole output, which steers an index. Over three colours 2^63 × 3 / 2^64 = 1.5 gives
    // index 1, and over two it is exactly 1.
    constexpr std::uint64_t two31 = std::uint64_t{1} << 31;
    constexpr std::uint64_t two63 = std::uint64_t{1} << 63;
    // With c = 2^23 the scale is 0.5 + 1.0 × 2^23 / 2^24 = 1.0, and c = 2^24 gives 1.5, so the top
    // of the range can itself be drawn.
    const ModelVary::Range wide{0.5f, 1.5f};
    const struct {
        const char* why;
        ModelVary vary;
        std::uint64_t first;
        // One for a range with unequal ends, one for each palette of two or more colours, and one
        // more for each output that is thrown away and drawn again.
        std::size_t outputs;
        std::optional<float> scale; // when the case pins it
        std::map<std::string, float, std::less<>> indices;
    } cases[] = {
        {"no range, no tints", {}, 0, 0, 1.0f, {}},
        {"equal ends and one-colour palettes",
         {ModelVary::Range{1.5f, 1.5f}, {{"kit", numbered(1)}, {"paint", numbered(1)}}},
         0,
         0,
         1.5f,
         {{"kit", 0}, {"paint", 0}}},
        {"2^31 gives c = 2^23, the middle", {wide, {}}, two31, 1, 1.0f, {}},
        {"low word all ones gives c = 2^24, the top", {wide, {}}, 0xFFFFFFFFULL, 1, 1.5f, {}},
        {"low word 0 is below the threshold and draws again", {wide, {}}, two63, 2, std::nullopt, {}},
        {"2^63 over three colours is index 1", {{}, {{"kit", numbered(3)}}}, two63, 1, 1.0f, {{"kit", 1}}},
        {"0 over three colours draws again", {{}, {{"kit", numbered(3)}}}, 0, 2, 1.0f, {}},
        {"a palette of two draws, one of one does not",
         {{}, {{"kit", numbered(1)}, {"paint", numbered(2)}}},
         two63,
         1,
         1.0f,
         {{"kit", 0}, {"paint", 1}}},
        {"an empty palette gives no entry", {{}, {{"kit", {}}}}, 0, 0, 1.0f, {}},
    };
    for (const auto& c : cases) {
        SeededRNG rng = givingNext(c.first);
        const SeededRNG before = rng;
        const ModelVary::Copy copy = c.vary.draw(rng);
        EXPECT_EQ(outputsTaken(before, rng), c.outputs) << c.why;
        // With no scale pinned this compares the value with itself, and the bounds check below is
        // what holds it.
        EXPECT_EQ(copy.scale, c.scale.value_or(copy.scale)) << c.why;
        const ModelVary::Range range = c.vary.scale.value_or(ModelVary::Range{});
        EXPECT_TRUE(copy.scale >= range.smallest && copy.scale <= range.largest) << c.why;
        for (const auto& [material, index] : c.indices)
            EXPECT_EQ(copy.tints.at(material).x, index) << c.why << ": " << material;
        std::size_t filled = 0;
        for (const auto& [material, colours] : c.vary.tint)
            filled += !colours.empty();
        EXPECT_EQ(copy.tints.size(), filled) << c.why;
    }
}

// Kit is drawn before paint whatever the file's order: a generator whose first output picks 1 and
// whose second picks 0 from two tells the orders apart.
TEST(ModelVary, MaterialsDrawInAscendingOrder) {
    std::uint64_t seed = 0;
    // Finds the lowest seed whose choices from two are 1 and then 0. Each seed gets a fresh
    // generator, so the two choices come from its very first outputs, as they do in the draw
    // below.
    for (;; ++seed) {
        SeededRNG probe(seed);
        if (probe.next(2) == 1 && probe.next(2) == 0) break;
    }
    const ModelVary vary =
        varyParsed(R"({"tint":{"paint":["#000000","#ffffff"],"kit":["#000000","#ffffff"]}})");
    SeededRNG rng(seed);
    const ModelVary::Copy copy = vary.draw(rng);
    // Kit took the first choice, 1, which is white, and paint the second, 0, which is black. Drawn
    // in the file's order, the colours would be swapped.
    EXPECT_EQ(copy.tints.at("kit"), *ModelMaterials::colour("#ffffff"));
    EXPECT_EQ(copy.tints.at("paint"), *ModelMaterials::colour("#000000"));
}

// 10,000 copies over a table of variations and seeds, against an independent model; the table's
// scale draws must include retries. Every copy is also held to its bounds, and a second run of a
// seed repeats it.
TEST(ModelVary, DrawsMatchAnIndependentModel) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no " << rovantest::python;
    // 2.5 to 2.5 takes no output for the scale. The last range spans a single float step, so a
    // result can only be one of its two ends.
    const std::vector<std::optional<ModelVary::Range>> ranges = {
        std::nullopt,
        ModelVary::Range{0.1f, 10},
        ModelVary::Range{0.5f, 1.5f},
        ModelVary::Range{0.9f, 1.1f},
        ModelVary::Range{2.5f, 2.5f},
        ModelVary::Range{0.1f, std::nextafter(0.1f, 1.0f)}};
    // Palette sizes for names[0], names[1] and so on. A size of 1 between larger ones would shift
    // the later picks if a palette without a choice took an output.
    const std::vector<std::vector<std::size_t>> tints = {{}, {2}, {1, 3, 64}, {7, 2, 1, 5}};
    // The model is sent bare sizes in this order while the draw walks its map by name, so unsorted
    // names would pair sizes with the wrong picks.
    const char* names[] = {"accent", "clothes", "kit", "paint"}; // ascending

    std::string input, ours;
    std::size_t copies = 0;
    voveravu::SplitMix64 pick(121);
    // 21 seeds × 6 ranges × 4 palette sets × 20 copies = 10,080. One seed fewer takes away 480 and
    // fails the count checked after the loops.
    for (int s = 0; s < 21; ++s) {
        const std::uint64_t seed = s < 3 ? std::uint64_t(s) : pick.next();
        for (const auto& range : ranges)
            for (const auto& sizes : tints) {
                ModelVary vary{range, {}};
                std::string sizeText;
                for (std::size_t m = 0; m < sizes.size(); ++m) {
                    vary.tint.emplace(names[m], numbered(sizes[m]));
                    sizeText += (m ? "," : "") + std::to_string(sizes[m]);
                }
                constexpr int count = 20;
                // Floats are exchanged as their bit patterns in decimal, so rounding in the text
                // can't hide or cause a difference; 1.0 is 1065353216.
                const auto bits = [](float x) { return std::to_string(std::bit_cast<std::uint32_t>(x)); };
                // One question per line: seed, count, both ends and the sizes, with dashes for
                // what is missing. Seed 0 with no range and no palettes is "0 20 - - -".
                input += std::to_string(seed) + " " + std::to_string(count) + " " +
                         (range ? bits(range->smallest) + " " + bits(range->largest) : "- -") + " " +
                         (sizes.empty() ? "-" : sizeText) + "\n";
                SeededRNG rng(seed), again(seed);
                std::string line;
                for (int i = 0; i < count; ++i, ++copies) {
                    const ModelVary::Copy copy = vary.draw(rng);
                    EXPECT_EQ(vary.draw(again), copy);
                    const ModelVary::Range bounds = range.value_or(ModelVary::Range{});
                    EXPECT_TRUE(copy.scale >= bounds.smallest && copy.scale <= bounds.largest);
                    line += (i ? " " : "") + bits(copy.scale) + "/";
                    std::string picks;
                    for (const auto& [material, colour] : copy.tints) {
                        EXPECT_LT(colour.x, static_cast<float>(vary.tint.at(material).size()));
                        picks += (picks.empty() ? "" : ".") + std::to_string(static_cast<int>(colour.x));
                    }
                    line += picks;
                }
                // The closing state shows a wrong number of outputs taken by the last copy, which
                // no later value would reveal.
                ours += line + " | " + std::to_string(rng.state()) + "\n";
            }
    }
    EXPECT_GE(copies, 10'000u);

    const auto model = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                   "/tests/RovanCore/Models/model_vary_draws.py",
                                               input);
    ASSERT_TRUE(model) << "the model needs numpy (python3-numpy)";
    std::istringstream theirs(*model), mine(ours), asked(input);
    std::string expected, got, question;
    int mismatches = 0;
    // The questions set the pace, so answers that stop early count as mismatches instead of ending
    // the comparison.
    while (std::getline(asked, question)) {
        std::getline(theirs, expected);
        std::getline(mine, got);
        if (expected != got && ++mismatches <= 3)
            ADD_FAILURE() << question << "\n model: " << expected.substr(0, 400)
                          << "\n  ours: " << got.substr(0, 400);
    }
    EXPECT_EQ(mismatches, 0);
    // One more line follows the answers, "retries N"; substr(8) below skips the word and its
    // space. With N = 0 the repeated scale draw would never have been compared.
    std::getline(theirs, expected);
    ASSERT_TRUE(expected.starts_with("retries ")) << expected;
    EXPECT_GT(std::stoi(expected.substr(8)), 0) << "the table must reach a retried scale draw";
}
