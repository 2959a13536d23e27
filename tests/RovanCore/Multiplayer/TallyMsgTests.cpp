/*
 * Checks how tallies travel as JSON: a record of some kind becomes a fixed string of bytes, and
 * only strings within the agreed sizes, ranges and forms read back into an equal record. Sample
 * messages at the top feed the tests, which compare exact bytes or change one piece of the text
 * and ask the reader again. encoded() writes even what the reader would refuse, while body() holds
 * such a message back. Subjects, the names inside messages, and rating figures are also checked on
 * their own.
 */
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using namespace rovancore;

namespace {

// Three different letters, so that a root written where the totals belong changes the expected
// text.
const std::string map64(64, 'a');
const std::string root(64, 'b');
const std::string totals(64, 'c');

using rovantest::text;

voveravu::Bytes msgBytes(std::string_view t) {
    return voveravu::Bytes(t.begin(), t.end());
}

// Days count from 1970-01-01, so 19,782 is 2024-02-29; the issue time 1,709,251,200 is 19,783 x
// 86,400, the first second after that day. The days run newest first.
TallyMsg course() {
    return TallyMsg{CourseTally{"hill-pack",
                                "north-loop",
                                "0123456789abcdef",
                                12.35,
                                14,
                                20,
                                41,
                                812'345,
                                80.1,
                                {{19'782, 12.35}, {19'781, 0.05}, {19'780, 3}},
                                1'709'251'200}};
}
TallyMsg mapTally() {
    return TallyMsg{MapTally{map64, 3, 1.05, 2, 7, 9, 123'456, 2.5,
                             RatingFigures{4.81, 3.47, 2, 1.05, {1, 0, 0, 0, 1}, 23}, 1'709'251'200}};
}
TallyMsg rider() {
    return TallyMsg{RiderTally{"0011223344556677", 12, 2, 5, 1'709'251'200}};
}
TallyMsg day() {
    return TallyMsg{DayTally{19'782, "8899aabbccddeeff", root, 1234, totals, 56, 1'709'251'200}};
}
TallyMsg attest() {
    return TallyMsg{
        AttestTally{19'782, "0011223344556677", "8899aabbccddeeff", true, root, 1234, totals, 1'709'251'200}};
}

// Replaces the one occurrence of `from` in a message's body.
std::string edited(const TallyMsg& m, std::string_view from, std::string_view to) {
    std::string body = text(m.encoded());
    const auto at = body.find(from);
    // A missing `from` fails the test but does not stop it, and the body comes back unchanged. The
    // first match is the one replaced, so `from` must be long enough to be unique: "riders":12.35
    // is, where 12.35 alone would hit the list of days.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) body.replace(at, from.size(), to);
    return body;
}

bool reads(const std::string& body) {
    return TallyMsg::read(msgBytes(body)).has_value();
}

} // namespace

// Members stand in alphabetical order without spaces, whatever the order of the struct's fields.
// Parts of the record move into the subject: day 19,782 becomes day:2024-02-29, and a course's two
// names and version are joined by colons.
TEST(TallyMsg, GoldenBytesPerKind) {
    struct Case {
        TallyMsg msg;
        std::string body;
    };
    const Case cases[] = {
        {course(),
         R"({"days":[[19782,12.35],[19781,0.05],[19780,3]],"issued":1709251200,"keys":14,"laps":41,"metres":812345,)"
         R"("riders":12.35,"riders30":80.1,"rides":20,"subject":"course:hill-pack:north-loop:0123456789abcdef"})"},
        {mapTally(),
         R"({"courses":3,"issued":1709251200,"keys":2,"laps":9,"metres":123456,)"
         R"("ratings":{"count":2,"mean":4.81,"rides":23,"score":3.47,"stars":[1,0,0,0,1],"weight":1.05},)"
         R"("riders":1.05,"riders30":2.5,"rides":7,"subject":"map:)" +
             map64 + R"("})"},
        {rider(),
         R"({"issued":1709251200,"podiums":5,"races":12,"subject":"rider:0011223344556677","wins":2})"},
        {day(), R"({"issued":1709251200,"prev":"8899aabbccddeeff","records":1234,"root":")" + root +
                    R"(","subject":"day:2024-02-29","tallies":56,"totals":")" + totals + R"("})"},
        {attest(), R"({"agrees":true,"issued":1709251200,"of":"8899aabbccddeeff","records":1234,"root":")" +
                       root + R"(","subject":"attest:2024-02-29:0011223344556677","totals":")" + totals +
                       R"("})"},
    };
    // Each message goes both ways: record to text, text back to an equal record, and its subject
    // through description() and parse(). For a readable message body() must give the same bytes as
    // encoded().
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.msg.encoded()), c.body);
        EXPECT_EQ(c.msg.body(), msgBytes(c.body));
        EXPECT_EQ(TallyMsg::read(msgBytes(c.body)), c.msg) << c.body;
        EXPECT_EQ(TallySubject::parse(c.msg.subject().description()), c.msg.subject());
        EXPECT_EQ(c.msg.issued(), 1'709'251'200);
    }
    // An absent optional, ratings here and prev below, leaves its member out of the text instead
    // of writing null, and reads back as absent.
    TallyMsg noRatings = mapTally();
    std::get<MapTally>(noRatings.record).ratings.reset();
    EXPECT_EQ(text(noRatings.encoded()).find("ratings"), std::string::npos);
    EXPECT_EQ(TallyMsg::read(noRatings.encoded()), noRatings);
    TallyMsg first = day();
    std::get<DayTally>(first.record).prev.reset();
    EXPECT_EQ(text(first.encoded()).find("prev"), std::string::npos);
    EXPECT_EQ(TallyMsg::read(first.encoded()), first);
}

// Figures are written as JavaScript writes numbers: the form every writer must share.
TEST(TallyMsg, FiguresAreWrittenAsNodeWritesThem) {
    const std::string node = "/usr/bin/node";
    if (!rovantest::hasProgram(node)) GTEST_SKIP() << "no /usr/bin/node";
    // Picks values where the written form changes: JavaScript drops the sign of -0, uses an
    // exponent below 1e-6 (5e-7) and from 1e21 upwards, and writes 100 and 1e9 in full digits.
    std::vector<double> figures{0,
                                -0.0,
                                1,
                                0.1,
                                0.01,
                                0.05,
                                0.3,
                                1.05,
                                12.35,
                                80.1,
                                100,
                                1e9,
                                9'999'999'999.99,
                                123'456'789.12,
                                5e-7,
                                1e21,
                                1.5e300};
    for (int i = 0; i < 400; ++i)
        figures.push_back(RatingTally::rounded(std::pow(1.07, i) * 0.37));
    std::string script = "const xs = [";
    std::string ours;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        // The figure goes in as riders. encoded() is used because body() gives nothing for the
        // largest figures here: the reader takes no figure of 1e10 or more.
        CourseTally t{"ab", "cd", "0123456789abcdef", figures[i], 0, 0, 0, 0, 0, {}, 0};
        const std::string body = text(TallyMsg{t}.encoded());
        // The text "riders": is 9 characters long, and its closing quote keeps "riders30" from
        // matching. The value ends at the next comma, which is there because riders30 follows.
        const auto from = body.find("\"riders\":") + 9;
        ours += body.substr(from, body.find(',', from) - from) + "\n";
        char buf[40];
        // 17 significant digits are enough to bring back the same double, so node formats exactly
        // the value that was encoded here.
        std::snprintf(buf, sizeof buf, "%.17g", figures[i]);
        script += std::string(i ? "," : "") + buf;
    }
    script += "]; for (const x of xs) console.log(JSON.stringify(x));";
    const auto out = rovantest::runWithInput(node + " -", script);
    ASSERT_TRUE(out);
    EXPECT_EQ(ours, *out);
}

TEST(TallyMsg, SizeAndRangeBounds) {
    // A body padded with an ignored member to exactly 1024 bytes reads; one more byte does not.
    const std::string base = text(rider().encoded());
    const std::string pad = R"(,"x":")";
    // Takes off the closing brace, then adds the opening of member x, the filler and the two
    // closing characters. The rider body has 88 bytes, so the filler is 1,024 - 88 - 6 - 1 = 929,
    // and 87 + 6 + 929 + 2 = 1,024.
    std::string exact =
        base.substr(0, base.size() - 1) + pad + std::string(1024 - base.size() - pad.size() - 1, 'p') + "\"}";
    ASSERT_EQ(exact.size(), 1024u);
    EXPECT_TRUE(reads(exact));
    // Goes in before the final quote and brace, so the text stays well-formed JSON and only its
    // size can be the reason for refusal.
    exact.insert(exact.size() - 2, "p");
    EXPECT_FALSE(reads(exact));

    struct Case {
        TallyMsg msg;
        std::string from, to;
        bool reads;
        const char* why;
    };
    // Each row changes one piece of a good message, so the cause of a refusal is clear. A count
    // may be exactly 10,000,000,000, but a figure must stay below it: 9,999,999,999.99 passes.
    // Unknown members are ignored, also inside ratings, yet a member known from another kind must
    // still have the right type or be null. Riders must keep wins <= podiums <= races.
    const Case cases[] = {
        {rider(), "1709251200", "100000000000", true, "latest issue time"},
        {rider(), "1709251200", "100000000001", false, "issued too late"},
        {rider(), "1709251200", "-1", false, "negative issue time"},
        {rider(), R"("issued":1709251200,)", "", false, "no issue time"},
        {course(), R"("keys":14)", R"("keys":10000000000)", true, "largest count"},
        {course(), R"("keys":14)", R"("keys":10000000001)", false, "count too large"},
        {course(), R"("keys":14)", R"("keys":-1)", false, "negative count"},
        {course(), R"("riders":12.35)", R"("riders":9999999999.99)", true, "largest figure"},
        {course(), R"("riders":12.35)", R"("riders":10000000000)", false, "figure of 1e10"},
        {course(), R"("riders":12.35)", R"("riders":-0.01)", false, "negative figure"},
        {course(), R"("riders":12.35)", R"("riders":"12.35")", false, "figure as text"},
        {course(), R"("days":[[19782,12.35],[19781,0.05],[19780,3]])", R"("days":[])", true, "empty days"},
        {course(), R"("days":[[19782,12.35],[19781,0.05],[19780,3]],)", "", false, "no days"},
        {course(), R"([19780,3])", R"([1000000,3])", true, "last day number"},
        {course(), R"([19780,3])", R"([1000001,3])", false, "day number too large"},
        {course(), R"([19780,3])", R"([-1,3])", false, "negative day number"},
        {course(), R"([19780,3])", R"([19780,"3"])", false, "riders of a day as text"},
        {course(), R"([19780,3])", R"([19780])", false, "a day without riders"},
        {mapTally(), R"("mean":4.81)", R"("mean":5)", true, "mean of exactly 5"},
        {mapTally(), R"("mean":4.81)", R"("mean":5.01)", false, "mean above 5"},
        {mapTally(), R"("score":3.47)", R"("score":-0.01)", false, "negative score"},
        {mapTally(), R"([1,0,0,0,1])", R"([1,0,0,1])", false, "four star counts"},
        {mapTally(), R"([1,0,0,0,1])", R"([1,0,0,0,1,0])", false, "six star counts"},
        {mapTally(), R"([1,0,0,0,1])", R"([1,0,0,0,10000000001])", false, "star count too large"},
        {mapTally(), R"("weight":1.05)", "\"weight\":1.05,\"x\":1", true, "unknown member in ratings"},
        {mapTally(), R"(,"weight":1.05)", "", false, "ratings without weight"},
        {rider(), R"("wins":2)", R"("wins":5)", true, "wins = podiums"},
        {rider(), R"("wins":2)", R"("wins":6)", false, "more wins than podiums"},
        {rider(), R"("podiums":5)", R"("podiums":13)", false, "more podiums than races"},
        {rider(), R"("rider:0011223344556677")", R"("rider:0011223344556677","riders":"x")", false,
         "a mistyped member of another kind"},
        {rider(), R"("rider:0011223344556677")", R"("rider:0011223344556677","riders":null)", true,
         "null counts as absent"},
        {day(), R"("8899aabbccddeeff")", R"("8899aabbccddeef")", false, "15-digit prev"},
        {day(), R"("8899aabbccddeeff")", R"("8899aabbccddeeFf")", false, "capital in prev"},
        {day(), R"("tallies":56)", R"("tallies":56.5)", false, "a count that is not whole"},
        {day(), root, std::string(63, 'b'), false, "short root"},
        {attest(), R"("agrees":true,)", "", false, "no verdict"},
        {attest(), R"("agrees":true)", R"("agrees":false)", true, "disagreement"},
        {attest(), R"("agrees":true)", R"("agrees":1)", false, "verdict as a number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reads(edited(c.msg, c.from, c.to)), c.reads) << c.why;

    // Members of another kind are read past and not written back.
    const std::string withWins = edited(course(), R"("issued")", R"("wins":3,"issued")");
    const auto read = TallyMsg::read(msgBytes(withWins));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, course());
    EXPECT_EQ(text(read->encoded()).find("wins"), std::string::npos);

    // 31 days are one too many.
    TallyMsg full = course();
    auto& days = std::get<CourseTally>(full.record).days;
    days.clear();
    // Days 19,782 down to 19,753, the full 30. The extra day 19,700 below is older and not a
    // repeat, so only the number of days can cause the refusal.
    for (int i = 0; i < 30; ++i)
        days.push_back({19'782 - i, 1});
    EXPECT_TRUE(TallyMsg::read(full.encoded()));
    days.push_back({19'700, 1});
    EXPECT_FALSE(TallyMsg::read(full.encoded()));
    EXPECT_FALSE(full.body()) << "never signed: others refuse it";

    for (const char* body : {"", "[]", "{}", R"({"subject":"rider:0011223344556677","issued":1})", "null",
                             R"({"subject":7,"issued":1,"races":1,"wins":0,"podiums":0})"})
        EXPECT_FALSE(TallyMsg::read(msgBytes(body))) << body;
}

// A subject is split at colons, and its first piece, in lower case, sets what must follow: one
// piece for a map, rider or day, three for a course, two for an attestation. A map may be a short
// name or 64 lower-case hex digits, but a course may not have such an id as its name.
TEST(TallySubject, TextForms) {
    struct Case {
        std::string text;
        bool valid;
        const char* why;
    };
    const Case cases[] = {
        {"map:ab", true, "two-letter map"},
        {"map:a", false, "one-letter map"},
        {"map:-ab", false, "map begins with a hyphen"},
        {"map:" + map64, true, "custom map id"},
        {"map:" + std::string(64, 'A'), false, "custom map id in capitals"},
        {"map:ab:", false, "an empty last piece is a piece"},
        {"course:ab:cd:0123456789abcdef", true, "shortest course"},
        {"course:ab:cd", false, "three pieces"},
        {"course:" + map64 + ":" + map64 + ":0123456789abcdef", false, "a course is not a hex id"},
        {"course:ab:cd:0123456789abcdeF", false, "version with a capital"},
        {"rider:0011223344556677", true, "rider"},
        {"rider:00112233445566F7", false, "capital in a rider key"},
        {"rider:001122334455667", false, "15 digits"},
        {"day:2024-02-29", true, "leap day"},
        {"day:2023-02-29", false, "no such day"},
        {"day:19782", false, "a day number is no name"},
        {"attest:2024-02-29:0011223344556677", true, "attestation"},
        {"attest:2024-02-29", false, "attestation without signer"},
        {"tally:ab", false, "unknown kind"},
        {"", false, "empty"},
        {"Map:ab", false, "kind in capitals"},
    };
    for (const auto& c : cases) {
        const auto subject = TallySubject::parse(c.text);
        EXPECT_EQ(subject.has_value(), c.valid) << c.why;
        if (subject) {
            EXPECT_EQ(subject->description(), c.text) << c.why;
        }
    }
    const std::string longest = "course:" + map64 + ":" + std::string(40, 'r') + ":0123456789abcdef";
    EXPECT_EQ(longest.size(), 129u);
    EXPECT_TRUE(TallySubject::parse(longest));
    EXPECT_FALSE(TallySubject::parse("map:ab" + std::string(251, ':')))
        << "257 bytes: refused before splitting";

    // Ten bytes, of which only the first eight go into the name, as 16 hex digits; 0x88 and 0x99
    // do not appear in it.
    const voveravu::Bytes key{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    EXPECT_EQ(TallySubject::rider(key).description(), "rider:0011223344556677");
    EXPECT_EQ(TallySubject::attest(19'782, key).description(), "attest:2024-02-29:0011223344556677");
    EXPECT_TRUE(TallySubject::isShortKey("0011223344556677"));
    EXPECT_FALSE(TallySubject::isShortKey("001122334455667g"));
}

TEST(TallyMsg, NothingUnreadableIsSigned) {
    // Negative zero is one figure with zero: equal messages, equal bytes.
    TallyMsg zero = course();
    std::get<CourseTally>(zero.record).riders = 0;
    TallyMsg negativeZero = course();
    std::get<CourseTally>(negativeZero.record).riders = -0.0;
    std::get<CourseTally>(negativeZero.record).days[0].riders = -0.0;
    std::get<CourseTally>(zero.record).days[0].riders = 0;
    EXPECT_EQ(negativeZero.encoded(), zero.encoded());
    // Searching for "-0" works on a course because its subject holds no such text; a day's subject
    // such as day:2024-02-29 would match by itself.
    EXPECT_EQ(text(negativeZero.encoded()).find("-0"), std::string::npos);
    EXPECT_EQ(negativeZero.body(), zero.body());
    // Rounding -1e-9 to hundredths can leave negative zero, which has to be written as plain 0.
    // That body() gives a result shows the reader takes these ratings.
    TallyMsg rated = mapTally();
    std::get<MapTally>(rated.record).ratings =
        RatingFigures::of(RatingTally::Figures{-1e-9, -1e-9, 0, {}, 0});
    EXPECT_EQ(text(rated.encoded()).find("-0"), std::string::npos);
    EXPECT_TRUE(rated.body());

    // A number with no JSON form gives no body at all.
    TallyMsg infinite = course();
    std::get<CourseTally>(infinite.record).riders30 = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(infinite.encoded().empty());
    EXPECT_FALSE(infinite.body());

    // Values the reader refuses are not signed either.
    TallyMsg negative = rider();
    std::get<RiderTally>(negative.record).wins = 9;
    EXPECT_FALSE(negative.body());
    TallyMsg badKey = rider();
    std::get<RiderTally>(badKey.record).rider = "0011223344556677:x";
    EXPECT_FALSE(badKey.body());
    TallyMsg farDay = day();
    std::get<DayTally>(farDay.record).day = 5'000'000;
    EXPECT_FALSE(farDay.body()) << "a five-digit year has no name a reader takes";
}

// The input is total weight, weighted sum of stars, number of ratings, counts per star and rides.
// The mean is sum / weight, or 0 without weight. The expected scores fit (sum + 9) / (weight + 3),
// as if three ratings of 3 stars were added: 9 / 3 = 3 with none, 14 / 4 = 3.5 for a single 5, and
// 14.05 / 4.05 = 3.469 for the last case.
TEST(RatingFigures, FromTallyFigures) {
    EXPECT_EQ(RatingFigures::of({}), (RatingFigures{0, 3, 0, 0, {}, 0}));
    EXPECT_EQ(RatingFigures::of({1, 5, 1, {0, 0, 0, 0, 1}, 4}),
              (RatingFigures{5, 3.5, 1, 1, {0, 0, 0, 0, 1}, 4}));
    // 5 stars at weight 1 and 1 star at weight 0.05: mean 4.8095..., score 3.4691...
    EXPECT_EQ(RatingFigures::of({1.05, 5.05, 2, {1, 0, 0, 0, 1}, 23}),
              (RatingFigures{4.81, 3.47, 2, 1.05, {1, 0, 0, 0, 1}, 23}));
}
