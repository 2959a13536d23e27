// herds.json: the document's frame, a herd's model in the model-name form, its numbers tested as the
// file wrote them (all read before any is tested), and what a good book reads as.
#include "RovanCore/Models/HerdBook.hpp"

#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

const std::string modelRule = "a model is its name (\"deer\") or \"base:<name>\"";
const std::string spacingRule = "spacing is 0\u2013100 m, sink within 5 m";

// A book with one herd, deer: a good herd with the given members added.
std::string herd(const std::string& members) {
    return R"({"herds":{"deer":{"model":"base:deer","count":12,"spread":40)" +
           (members.empty() ? "" : "," + members) + "}}}";
}

// A herd deer of exactly the given members.
std::string bare(const std::string& members) {
    return R"({"herds":{"deer":{)" + members + "}}}";
}

} // namespace

TEST(HerdBook, ReadRefusals) {
    const std::vector<BookCase> cases = {
        {R"({"herds":{}})", "", ""},
        {std::string(R"({"herds":{}})") + std::string(1'048'577 - 12, ' '), "", "herds.json is over 1 MB"},
        {"{}", "herds", "is missing (it's required)"},
        {R"({"herds":[]})", "herds", "expected { \"kind\": { \u2026 } }"},
        {R"({"herds":{"deer":{}},"flocks":{}})", "flocks", "isn't a field of herds.json"},
        {herd(""), "", ""},
        {bare(R"("model":"Deer","count":1,"spread":2000)"), "", ""},
        {bare(R"("count":12,"spread":40)"), "herds.deer.model", "is missing (it's required)"},
        {bare(R"("model":3,"count":12,"spread":40)"), "herds.deer.model", modelRule},
        {bare(R"("model":"red deer","count":12,"spread":40)"), "herds.deer.model", modelRule},
        {bare(R"("model":"::","count":12,"spread":40)"), "herds.deer.model", modelRule},
        // Empty pieces are dropped, so this names the model base.
        {bare(R"("model":"base:","count":12,"spread":40)"), "", ""},
        {bare(R"("model":"deer","spread":40)"), "herds.deer.count", "is missing (it's required)"},
        {bare(R"("model":"deer","count":"12","spread":40)"), "herds.deer.count",
         "expected a number, found a string"},
        {bare(R"("model":"deer","count":12)"), "herds.deer.spread", "is missing (it's required)"},
        {bare(R"("model":"deer","count":2.5,"spread":40)"), "herds.deer.count", "1\u2013200 animals"},
        {bare(R"("model":"deer","count":0,"spread":40)"), "herds.deer.count", "1\u2013200 animals"},
        {bare(R"("model":"deer","count":201,"spread":40)"), "herds.deer.count", "1\u2013200 animals"},
        {bare(R"("model":"deer","count":200,"spread":40)"), "", ""},
        // All four numbers are read before any range is tested.
        {bare(R"("model":"deer","count":0,"spread":40,"sink":"x")"), "herds.deer.sink",
         "expected a number, found a string"},
        {bare(R"("model":"deer","count":12,"spread":0)"), "herds.deer.spread", "spread is 0\u20132000 m"},
        // Tested on the file's number, which a float would round down to 2000.
        {bare(R"("model":"deer","count":12,"spread":2000.00001)"), "herds.deer.spread",
         "spread is 0\u20132000 m"},
        {herd(R"("spacing":100,"sink":-5)"), "", ""},
        {herd(R"("spacing":101)"), "herds.deer.spacing", spacingRule},
        {herd(R"("spacing":-1)"), "herds.deer.spacing", spacingRule},
        {herd(R"("sink":5.5)"), "herds.deer.spacing", spacingRule},
        {herd(R"("vary":{"tint":{"wood":["#ff0000"]}})"), "herds.deer.vary.tint.wood",
         "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word) vary"},
        {herd(R"("herd":1)"), "herds.deer.herd",
         "isn't a field of a herd (model, count, spread, spacing, sink, vary)"},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { HerdBook::read(json); });
}

TEST(HerdBook, ReadValues) {
    EXPECT_EQ(HerdBook::read(R"({"herds":{}})"), HerdBook{});
    const HerdBook book = HerdBook::read(R"({"herds":{
        "deer":{"model":"base:deer","count":12,"spread":40.5,"spacing":2.25,"sink":-0.1,"vary":{"scale":[0.8,1.2]}},
        "goats":{"model":"Goat","count":200,"spread":2000}}})");
    const HerdBook::Herd deer{.model = "base:deer",
                              .count = 12,
                              .spread = 40.5f,
                              .spacing = 2.25f,
                              .sink = -0.1f,
                              .vary = {.scale = ModelVary::Range{0.8f, 1.2f}, .tint = {}}};
    EXPECT_EQ(book.herds.at("deer"), deer);
    EXPECT_EQ(book.herds.at("goats"),
              (HerdBook::Herd{.model = "Goat", .count = 200, .spread = 2000, .vary = {}}));
}
