// crowds.json: the document's frame (members before any crowd), a crowd's models, variation and
// flags, and a gather's every rule with its path and message; then what a good book reads as.
#include "RovanCore/Models/CrowdBook.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;

namespace {

// Messages that several cases expect are kept here once, so a reworded rule changes in one place.
// The escape 2013 is an en dash and 2026 an ellipsis; a hyphen or three full stops would be a
// different string.
const std::string modelRule = "a model is its name (\"spectator-mars-1\") or \"base:<name>\"";
const std::string kindsRule = "1\u20138 kinds of the map's set pieces (landmarks.json's sites)";
const std::string parkedRule = "0\u20138 vehicles, each its model's name (\"mars-buggy\") or \"base:<name>\"";
// An empty set, a set of seventeen tints and a bare colour string all expect this message. A set
// of the right size with an unreadable colour expects the colour's own message instead.
const std::string tintSetRule = "a set of tints: { \"paint\": \"#rrggbb\", \u2026 }";

// A book with one crowd, fr, of the given members.
std::string crowd(const std::string& members) {
    // The raw string opens three braces (document, crowds, fr) and the tail closes the same three.
    // The members are pasted in unescaped, so they must already be comma-separated JSON; an empty
    // string gives a crowd with no members.
    return R"({"crowds":{"fr":{)" + members + "}}}";
}

// A crowd fr that gathers with the given members.
std::string gather(const std::string& members) {
    // A valid models list comes first because a crowd without one is refused for that, and the
    // gather's own rule would not be what the case tests. The brace added here closes gather;
    // crowd closes the rest.
    return crowd(R"("models":["fan"],"gather":{)" + members + "}");
}

CrowdBook::Colour colour(std::string_view code) {
    // The result is dereferenced unchecked, so pass only a well-formed "#rrggbb" code.
    return *ModelMaterials::colour(code);
}

} // namespace

// A null member counts as absent: a null version is passed over, null crowds are missing and a
// null gather is no gather. A tint's colour differs, since null there is refused as a bad colour.
// Rules that join two members don't depend on their order in the text: watch 700 is refused
// against within 600 although watch is written first.
TEST(CrowdBook, ReadRefusals) {
    // A case is the JSON, the path of the refusal and its message; both empty means the book
    // reads, and a message without a path concerns the whole text. The smallest book is 13 bytes,
    // so padding by 1,048,576 - 13 spaces lands exactly on the limit and one more space goes over.
    // In the long-string case the opening quote is column 28 and the 257 letters fill columns 29
    // to 285, so column 286 is the closing quote.
    const std::vector<BookCase> cases = {
        {R"({"crowds":{}})", "", ""},
        {std::string(R"({"crowds":{}})") + std::string(1'048'576 - 13, ' '), "", ""},
        {std::string(R"({"crowds":{}})") + std::string(1'048'577 - 13, ' '), "", "crowds.json is over 1 MB"},
        {R"({"crowds":{"fr":{"models":[")" + std::string(257, 'a') + "\"]}}}", "",
         "line 1, column 286: a string longer than 256 bytes"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {"{}", "crowds", "is missing (it's required)"},
        {R"({"crowds":null})", "crowds", "is missing (it's required)"},
        {R"({"crowds":[]})", "crowds", "expected { \"country\": { \u2026 } }"},
        // The document's other members fail before any crowd is read.
        {R"({"crowds":{"fr":{}},"version":1})", "version", "isn't a field of crowds.json"},
        {R"({"crowds":{"fr":{}},"version":null})", "crowds.fr.models", "is missing (it's required)"},
        {R"({"crowds":{"fr":[]}})", "crowds.fr", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // Several bad crowds: the first by name is reported.
        {R"({"crowds":{"fr":{},"de":{"models":[]}}})", "crowds.de.models", "1\u201332 model names"},

        {crowd(R"("models":[])"), "crowds.fr.models", "1\u201332 model names"},
        {crowd(R"("models":)" + listOf(32, "\"fan\"")), "", ""},
        {crowd(R"("models":)" + listOf(33, "\"fan\"")), "crowds.fr.models", "1\u201332 model names"},
        {crowd(R"("models":"fan")"), "crowds.fr.models", "1\u201332 model names"},
        {crowd(R"("models":["base:spectator-mars-1","spectator-mars-1","Deer","deer:"])"), "", ""},
        // The element is not named: the list is.
        {crowd(R"("models":["fan","spectator mars"])"), "crowds.fr.models", modelRule},
        {crowd(R"("models":["fan",3])"), "crowds.fr.models", modelRule},
        {crowd(R"("models":[":"])"), "crowds.fr.models", modelRule},
        {crowd(R"("models":[""])"), "crowds.fr.models", modelRule},
        {crowd(R"("models":["fan"],"vary":{"scale":[2,1]})"), "crowds.fr.vary.scale",
         "scale is [smallest, largest], each 0.1\u201310"},
        {crowd(R"("models":["fan"],"flags":1.5)"), "crowds.fr.flags", "flags is a share, 0\u20131"},
        {crowd(R"("models":["fan"],"flags":-0.1)"), "crowds.fr.flags", "flags is a share, 0\u20131"},
        {crowd(R"("models":["fan"],"flags":1,"gather":null)"), "", ""},
        {crowd(R"("models":["fan"],"size":1)"), "crowds.fr.size",
         "isn't a field of a crowd (models, vary, flags, gather)"},
        {crowd(R"("models":["fan"],"gather":[])"), "crowds.fr.gather",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},

        {gather(""), "crowds.fr.gather.at", kindsRule},
        {gather(R"("at":[])"), "crowds.fr.gather.at", kindsRule},
        {gather(R"("at":)" + listOf(8, "\"mill\"")), "", ""},
        {gather(R"("at":)" + listOf(9, "\"mill\"")), "crowds.fr.gather.at", kindsRule},
        {gather(R"("at":["old mill"])"), "crowds.fr.gather.at", kindsRule},
        {gather(R"("at":["mill",3])"), "crowds.fr.gather.at[1]", "expected a string, found a number"},
        {gather(R"("at":["Mill.2"],"within":50)"), "", ""},
        {gather(R"("at":["mill"],"within":49)"), "crowds.fr.gather.within", "50\u20135,000 metres"},
        {gather(R"("at":["mill"],"within":5001)"), "crowds.fr.gather.within", "50\u20135,000 metres"},
        {gather(R"("at":["mill"],"watch":600)"), "", ""},
        {gather(R"("at":["mill"],"watch":700,"within":600)"), "crowds.fr.gather.watch",
         "0 to within's metres"},
        {gather(R"("at":["mill"],"watch":-1)"), "crowds.fr.gather.watch", "0 to within's metres"},
        {gather(R"("at":["mill"],"turnout":1.01)"), "crowds.fr.gather.turnout", "a share, 0\u20131"},
        {gather(R"("at":["mill"],"parked":)" + listOf(8, "\"base:mars-buggy\"")), "", ""},
        {gather(R"("at":["mill"],"parked":)" + listOf(9, "\"base:mars-buggy\"")), "crowds.fr.gather.parked",
         parkedRule},
        {gather(R"("at":["mill"],"parked":["mars buggy"])"), "crowds.fr.gather.parked", parkedRule},
        {gather(R"("at":["mill"],"groups":0)"), "", ""},
        {gather(R"("at":["mill"],"groups":5)"), "crowds.fr.gather.groups", "0\u20134 groups a climb"},
        {gather(R"("at":["mill"],"groups":-1)"), "crowds.fr.gather.groups", "0\u20134 groups a climb"},
        {gather(R"("at":["mill"],"groups":2.5)"), "crowds.fr.gather.groups",
         "expected a whole number, found 2.5"},
        {gather(R"("at":["mill"],"tints":)" + listOf(16, R"({"paint":"#aa0000"})")), "", ""},
        {gather(R"("at":["mill"],"tints":)" + listOf(17, R"({"paint":"#aa0000"})")), "crowds.fr.gather.tints",
         "up to 16 sets of tints"},
        // A bad set is reported before the list's length.
        {gather(R"("at":["mill"],"tints":)" + listOf(16, R"({"paint":"#aa0000"})").insert(1, "{},")),
         "crowds.fr.gather.tints[0]", tintSetRule},
        {gather(R"("at":["mill"],"tints":[{"paint":"#aa0000"},{}])"), "crowds.fr.gather.tints[1]",
         tintSetRule},
        {gather(R"("at":["mill"],"tints":["#aa0000"])"), "crowds.fr.gather.tints[0]", tintSetRule},
        {gather(R"("at":["mill"],"tints":[{"a":"#000000","b":"#000000","c":"#000000","d":"#000000",
            "e":"#000000","f":"#000000","g":"#000000","h":"#000000","i":"#000000","j":"#000000",
            "k":"#000000","l":"#000000","m":"#000000","n":"#000000","o":"#000000","p":"#000000",
            "q":"#000000"}])"),
         "crowds.fr.gather.tints[0]", tintSetRule},
        {gather(R"("at":["mill"],"tints":[{"paint":"#aa0000","roof":"#12345"}])"),
         "crowds.fr.gather.tints[0]", "a colour is \"#rrggbb\""},
        {gather(R"("at":["mill"],"tints":[{"paint":null}])"), "crowds.fr.gather.tints[0]",
         "a colour is \"#rrggbb\""},
        {gather(R"("at":["mill"],"tints":{})"), "crowds.fr.gather.tints",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {gather(R"("at":["mill"],"crowd":1)"), "crowds.fr.gather.crowd",
         "isn't a field of gather (at, within, watch, turnout, parked, groups, tints)"},
    };
    // The lambda drops the book that read returns, because these cases check refusals alone; the
    // values of a good book are compared in ReadValues.
    rovantest::expectBookCases(cases, [](std::string_view json) { CrowdBook::read(json); });
}

TEST(CrowdBook, ReadValues) {
    // An empty crowds object is a complete book, equal to a default one, whereas leaving crowds
    // out altogether is refused.
    EXPECT_EQ(CrowdBook::read(R"({"crowds":{}})"), CrowdBook{});

    const CrowdBook book = CrowdBook::read(R"({"crowds":{
        "fr":{"models":["base:spectator-mars-1","spectator-mars-1"],"flags":0.25,
              "vary":{"scale":[0.9,1.1],"tint":{"kit":["#ff0000"]}},
              "gather":{"at":["mill","bridge"],"within":900,"turnout":0.5,"parked":["base:mars-buggy"],
                        "groups":0,"tints":[{"paint":"#336699","roof":"#FFFFFF"}]}},
        "all":{"models":["fan"],"gather":{"at":["summit"],"within":50}}}})");

    // The expected crowd is built by hand and compared whole, so a member that read fills wrongly
    // fails the test if the crowd's equality covers it.
    CrowdBook::Crowd fr;
    fr.models = {"base:spectator-mars-1", "spectator-mars-1"};
    fr.flags = 0.25f;
    fr.vary.scale = ModelVary::Range{0.9f, 1.1f};
    fr.vary.tint["kit"] = {colour("#ff0000")};
    // emplace returns a reference to the gather inside fr, so the lines below fill fr itself.
    // Assigning or resetting fr.gather after this would break that link.
    CrowdBook::Gather& at = fr.gather.emplace(CrowdBook::Gather{});
    at.at = {"mill", "bridge"};
    at.within = 900;
    // The JSON gives no watch, so it is a third of within: 900 / 3 = 300.
    at.watch = 300;
    at.turnout = 0.5f;
    at.parked = {"base:mars-buggy"};
    // A written 0 must survive as 0 and not turn into the default of 2, which the crowd named all
    // checks below.
    at.groups = 0;
    // The JSON writes the roof as "#FFFFFF" and it must equal the lower-case code here, so the
    // case of hex digits makes no difference.
    at.tints = {{{"paint", colour("#336699")}, {"roof", colour("#ffffff")}}};
    EXPECT_EQ(book.crowds.at("fr"), fr);

    // The defaults of a crowd and a gather; a default watch is a third of within, worked out in 64
    // bits and then stored.
    const CrowdBook::Crowd& all = book.crowds.at("all");
    EXPECT_EQ(all.flags, 0);
    EXPECT_EQ(all.vary, ModelVary{});
    // ASSERT stops the test here if there is no gather, as the lines below dereference it.
    ASSERT_TRUE(all.gather);
    EXPECT_EQ(all.gather->watch, static_cast<float>(50.0 / 3));
    EXPECT_EQ(all.gather->turnout, 1);
    EXPECT_EQ(all.gather->groups, 2);
    EXPECT_TRUE(all.gather->parked.empty());
    EXPECT_TRUE(all.gather->tints.empty());
    // With neither within nor watch given, watch is 200, which also pins the default within at
    // 600, since 600 / 3 = 200.
    EXPECT_EQ(CrowdBook::read(gather(R"("at":["mill"])")).crowds.at("fr").gather->watch, 200);
}
