// A ride's stress and analysis: the worked examples, the choice of source, numpy's figures over
// random rides, samples that are no number, and the stored form.
#include "RovanCore/Training/PowerCurve.hpp"
#include "RovanCore/Training/RideAnalysis.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;

namespace {

using Heart = std::vector<std::optional<std::int64_t>>;

// Writes each run out as one sample per second, in the order given: {{30, 300}, {30, 0}} becomes
// 60 samples.
std::vector<double> repeated(std::initializer_list<std::pair<std::size_t, double>> runs) {
    std::vector<double> out;
    for (const auto& [count, watts] : runs)
        out.insert(out.end(), count, watts);
    return out;
}

// The tolerance is relative above 1 and absolute below it, so an expected 0 still allows 1e-9 and
// 250 allows 2.5e-7. A NaN on either side fails.
bool near(double ours, double theirs) {
    return std::fabs(ours - theirs) <= 1e-9 * std::max(1.0, std::fabs(theirs));
}

} // namespace

TEST(RideStress, NormalizedPower) {
    EXPECT_EQ(RideStress::normalizedPowerOf({}), 0);
    // Fewer than 30 samples fill no window, so the plain mean is the result; fourth powers of
    // these three would give about 239.
    EXPECT_EQ(RideStress::normalizedPowerOf(std::vector<double>{100, 200, 300}), 200);
    EXPECT_DOUBLE_EQ(RideStress::normalizedPowerOf(repeated({{30, 250}})), 250);
    // 60 samples give 31 windows of 30, whose means fall from 300 to 0 in steps of 10. The fourth
    // root of the mean of their fourth powers is 203.093, well above the plain average of 150.
    EXPECT_NEAR(RideStress::normalizedPowerOf(repeated({{30, 300}, {30, 0}})), 203.093, 5e-4);
    // Of the 91 windows, 31 average 200, 31 average 400 and 29 lie across the step between them.
    EXPECT_NEAR(RideStress::normalizedPowerOf(repeated({{60, 200}, {60, 400}})), 333.620, 5e-4);
    // The first window is taken as it is, below zero too; later ones at or below zero count 0.
    EXPECT_DOUBLE_EQ(RideStress::normalizedPowerOf(repeated({{30, -100}, {1, -100}})),
                     std::pow(1e8 / 2, 0.25));
}

TEST(RideStress, PowerAndHeartScores) {
    struct Case {
        RideStress got;
        double intensity, tss, kilojoules, normalizedPower;
        StressSource source;
        const char* why;
    };
    // The even seconds read 171 and the odd ones stay absent. 171 is 0.9 × 190, the value that
    // scores an intensity of 1 below.
    Heart halfAtThreshold(3'600);
    for (std::size_t i = 0; i < 1'800; ++i)
        halfAtThreshold[i * 2] = 171;
    // Stress is intensity² × hours × 100: 1.2² × 0.5 × 100 = 72. Heart rows fit (bpm - 60) / (171
    // - 60), so 150 bpm gives 90 / 111 = 0.810811, and 250 bpm would give 1.71 but stops at 1.3.
    // Absent seconds add 0 yet count in the time: √(1,800 / 3,600) = 0.707107. Without a usable
    // FTP, intensity and stress are 0 while work and normalized power remain.
    const Case cases[] = {
        {RideStress::power(repeated({{3'600, 250}}), 250), 1, 100, 900, 250, StressSource::power,
         "an hour at FTP"},
        {RideStress::power(repeated({{1'800, 300}}), 250), 1.2, 72, 540, 300, StressSource::power,
         "half at 1.2"},
        {RideStress::power(repeated({{1'800, 300}}), 0), 0, 0, 540, 300, StressSource::power, "FTP 0"},
        {RideStress::power(repeated({{1'800, 300}}), std::numeric_limits<double>::quiet_NaN()), 0, 0, 540,
         300, StressSource::power, "FTP no number"},
        {RideStress::heart(Heart(3'600, 171), 190), 1, 100, 0, 0, StressSource::heart,
         "an hour at threshold"},
        {RideStress::heart(Heart(3'600, 150), 190), 0.810811, 65.7414, 0, 0, StressSource::heart, "150 bpm"},
        {RideStress::heart(Heart(1'800, 200), 190), 1.26126, 79.5390, 0, 0, StressSource::heart,
         "under the cap"},
        {RideStress::heart(Heart(600, 250), 190), 1.3, 1.3 * 1.3 / 36 * 600, 0, 0, StressSource::heart,
         "capped"},
        {RideStress::heart(halfAtThreshold, 190), 0.707107, 50, 0, 0, StressSource::heart, "half absent"},
        {RideStress::heart(Heart(3'600, 171), 77), 0, 0, 0, 0, StressSource::none, "threshold 69.3"},
        {RideStress::heart(Heart(3'600, 0), 190), 0, 0, 0, 0, StressSource::none, "all zero"},
        {RideStress::heart(Heart(3'600), 190), 0, 0, 0, 0, StressSource::none, "all absent"},
        {RideStress::heart({}, 190), 0, 0, 0, 0, StressSource::none, "empty"},
    };
    for (const Case& c : cases) {
        // The expected intensities and stresses are rounded to about six digits, hence the wider
        // tolerances here than for work and normalized power.
        EXPECT_NEAR(c.got.intensity, c.intensity, 5e-6) << c.why;
        EXPECT_NEAR(c.got.tss, c.tss, 5e-5) << c.why;
        EXPECT_NEAR(c.got.kilojoules, c.kilojoules, 1e-9) << c.why;
        EXPECT_NEAR(c.got.normalizedPower, c.normalizedPower, 1e-9) << c.why;
        EXPECT_EQ(c.got.source, c.source) << c.why;
    }
    // The length is that of the whole list, with the 1,800 absent seconds in it.
    EXPECT_EQ(RideStress::heart(halfAtThreshold, 190).seconds, 3'600);
    // The table checks five figures; this compares the complete result with none().
    EXPECT_EQ(RideStress::heart(Heart(3'600, 171), 77), RideStress::none());
}

TEST(RideStress, ChoiceOfSource) {
    // Ten of 100 samples above 0 is just enough for power to be chosen; the copy below loses its
    // last one, at index 90, and falls back to heart rate.
    std::vector<double> tenPositive(100, 0);
    for (std::size_t i = 0; i < 10; ++i)
        tenPositive[i * 10] = 200;
    std::vector<double> ninePositive = tenPositive;
    ninePositive[90] = 0;
    EXPECT_EQ(RideStress::of(tenPositive, Heart(100, 150), 250, 190).source, StressSource::power);
    EXPECT_EQ(RideStress::of(ninePositive, Heart(100, 150), 250, 190).source, StressSource::heart);
    EXPECT_EQ(RideStress::of({}, Heart(60, 150), 250, 190).source, StressSource::heart);
    // The list is 100 long but has 59 readings above 0, one short of the 60 that sufficed above.
    // So the readings are counted, not the length.
    Heart fiftyNine(100, 0);
    std::fill(fiftyNine.begin(), fiftyNine.begin() + 59, 150);
    EXPECT_EQ(RideStress::of({}, fiftyNine, 250, 190), RideStress::none());
    // Power with FTP 0 stays a power score; heart rate is not asked.
    const RideStress zeroFTP = RideStress::of(repeated({{100, 200}}), Heart(100, 150), 0, 190);
    // The stress of 0 is therefore a real answer from the power source, not a sign that no source
    // was found.
    EXPECT_EQ(zeroFTP.source, StressSource::power);
    EXPECT_EQ(zeroFTP.tss, 0);
    EXPECT_EQ(stressSourceFromRaw("heart"), StressSource::heart);
    EXPECT_EQ(stressSourceFromRaw("guess"), std::nullopt);
}

TEST(RideAnalysis, OfARide) {
    // Seconds at 0 W enter no power zone, so the seven zones stay empty and hasPower is false. The
    // bests are still filled, with 0 W for each duration that fits.
    const RideAnalysis zeros = RideAnalysis::of(std::vector<double>(120, 0), Heart(120, 150), 250, 190);
    EXPECT_EQ(zeros.powerZones, std::vector<double>(7, 0));
    EXPECT_FALSE(zeros.hasPower());
    EXPECT_TRUE(zeros.hasHeart());
    EXPECT_EQ(zeros.stress.source, StressSource::heart);
    EXPECT_EQ(zeros.bests.size(), 7u); // 1 s to 120 s
    EXPECT_EQ(zeros.ftp, 250);
    EXPECT_EQ(zeros.maxHR, 190);

    const RideAnalysis ride = RideAnalysis::of(repeated({{600, 200}, {600, 300}}), Heart(1'200), 250, 190);
    EXPECT_TRUE(ride.hasPower());
    EXPECT_FALSE(ride.hasHeart());
    // Zones hold seconds: 200 W is 0.8 of FTP and falls at index 2, 300 W is 1.2 of it and falls
    // at index 4.
    EXPECT_EQ(ride.powerZones, (std::vector<double>{0, 0, 600, 0, 600, 0, 0}));
    EXPECT_EQ(ride.bests.at(600), 300);
    // This window is the whole ride, so its best is the average of both halves; 1,800 s no longer
    // fits.
    EXPECT_EQ(ride.bests.at(1'200), 250);
    EXPECT_FALSE(ride.bests.contains(1'800));
}

TEST(RideAnalysis, SamplesThatAreNoNumberCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> odd = repeated({{600, 250}});
    std::vector<double> clean = odd;
    for (std::size_t i = 0; i < odd.size(); i += 50) {
        // Seconds 0, 100, 200 and so on get NaN, 150 and 450 get minus infinity, and 50, 250, 350
        // and 550 plus infinity, so all three kinds occur in one ride.
        odd[i] = i % 100 == 0 ? nan : (i % 150 == 0 ? -inf : inf);
        clean[i] = 0;
    }
    const RideAnalysis analysis = RideAnalysis::of(odd, Heart(600, 150), 250, 190);
    // One NaN left in a compared figure would fail this, since NaN does not equal itself.
    EXPECT_EQ(analysis, RideAnalysis::of(clean, Heart(600, 150), 250, 190));
    EXPECT_TRUE(std::isfinite(analysis.stress.normalizedPower));
    EXPECT_TRUE(std::isfinite(analysis.stress.kilojoules));
    EXPECT_EQ(RideAnalysis::read(analysis.toJSON().compactString()), analysis);
    // The NaN counts in the length as well: (0 + 100 + 200) / 3 = 100, where leaving it out would
    // give 150.
    EXPECT_EQ(RideStress::normalizedPowerOf(std::vector<double>{nan, 100, 200}), 100);
}

// A threshold or maximum heart rate that is no number stays in the analysis as given, and is stored
// as one never set (0).
TEST(RideAnalysis, AThresholdThatIsNoNumberIsStoredAsNoneSet) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> power = repeated({{600, 250}});
    for (const auto& [ftp, maxHR] :
         std::vector<std::pair<double, double>>{{nan, 190}, {250, nan}, {inf, -inf}}) {
        SCOPED_TRACE(std::to_string(ftp) + " " + std::to_string(maxHR));
        const RideAnalysis analysis = RideAnalysis::of(power, Heart(600, 150), ftp, maxHR);
        // NaN never equals NaN, so the check asks for the kind of value instead of comparing the
        // two.
        EXPECT_EQ(std::isnan(analysis.ftp), std::isnan(ftp)) << "kept as given";
        std::string text;
        // JSON has no notation for NaN or infinity, so the replacement by 0 has to happen on the
        // way out.
        ASSERT_NO_THROW(text = analysis.toJSON().compactString());
        const RideAnalysis back = RideAnalysis::read(text);
        EXPECT_EQ(back.ftp, std::isfinite(ftp) ? ftp : 0);
        EXPECT_EQ(back.maxHR, std::isfinite(maxHR) ? maxHR : 0);
        // The result read back may differ from the original in these two fields alone; zones,
        // stress and bests must come through unchanged.
        RideAnalysis expected = analysis;
        expected.ftp = back.ftp;
        expected.maxHR = back.maxHR;
        EXPECT_EQ(back, expected);
    }
}

TEST(RideAnalysis, StoredForm) {
    const RideAnalysis analysis =
        RideAnalysis::of(repeated({{700, 210.25}, {100, 333.5}}), Heart(800, 151), 250, 190);
    const std::string text = analysis.toJSON().compactString();
    EXPECT_EQ(RideAnalysis::read(text), analysis);
    EXPECT_EQ(RideAnalysis::read(text).bests, analysis.bests);
    // The bests are an object keyed by seconds, not a list of pairs.
    EXPECT_NE(text.find("\"bests\":{"), std::string::npos);
    EXPECT_EQ(text.find("version"), std::string::npos);

    // An unknown source name reads as none and an extra key is passed over, so text with either
    // can still be read.
    const std::string stress =
        R"({"seconds":60,"normalizedPower":0,"intensity":0.5,"tss":1,"kilojoules":0,"source":"guess","extra":1})";
    EXPECT_EQ(RideStress::fromJSON(JSONValue::parse(stress)).source, StressSource::none);
    // Leniency ends there: a missing figure, a number given as text and a source that is not text
    // each throw.
    const std::string fails[] = {
        R"({"seconds":60,"normalizedPower":0,"intensity":0.5,"tss":1,"source":"power"})",
        R"({"seconds":"60","normalizedPower":0,"intensity":0.5,"tss":1,"kilojoules":0,"source":"power"})",
        R"({"seconds":60,"normalizedPower":0,"intensity":0.5,"tss":1,"kilojoules":0,"source":3})",
    };
    for (const std::string& bad : fails)
        EXPECT_THROW(RideStress::fromJSON(JSONValue::parse(bad)), MapDecodeError) << bad;
    // Holds all the fields but bests, without the outer braces, so each case below can add its
    // own.
    const std::string base =
        R"("powerZones":[0,0,0,0,0,0,0],"heartZones":[0,0,0,0,0],"ftp":250,"maxHR":190,)"
        R"("stress":{"seconds":0,"normalizedPower":0,"intensity":0,"tss":0,"kilojoules":0,"source":"none"})";
    // Object keys are text in JSON and are turned back into whole seconds.
    EXPECT_EQ(RideAnalysis::read("{" + base + R"(,"bests":{"5":300,"60":250.5}})").bests,
              (std::map<std::int64_t, double>{{5, 300}, {60, 250.5}}));
    // A key must be a number throughout, a best must be a number, and the whole must be an object.
    for (const std::string bests : {R"({"5s":300})", R"({"":300})", R"({"5":"300"})", R"([300])"})
        EXPECT_THROW(RideAnalysis::read("{" + base + R"(,"bests":)" + bests + "}"), MapDecodeError) << bests;
    EXPECT_THROW(RideAnalysis::read("{" + base + "}"), MapDecodeError);
    // Text that is not JSON throws a different type than JSON of the wrong shape, so a caller has
    // to expect both.
    EXPECT_THROW(RideAnalysis::read("{"), JSONParseError);
}

TEST(RideStress, AgreesWithNumpy) {
    // Without python3 the test is skipped; with it, a script that gives no result is a failure
    // further down.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The fixed seed makes the rides repeat from run to run with the same standard library.
    std::mt19937_64 random(178);
    std::vector<std::vector<double>> rides;
    std::vector<double> ftps;
    std::vector<JSONValue> requests;
    // 29, 30 and 31 lie around the 30-sample window, where the plain mean gives way to windows; 0
    // and 1 are the smallest rides.
    const std::size_t lengths[] = {0, 1, 29, 30, 31, 59, 600, 3'601, 7'200, 10'000, 5'000, 8'888};
    for (std::size_t r = 0; r < std::size(lengths); ++r) {
        std::vector<double> watts;
        std::uniform_int_distribution<int> power(-40, 700);
        std::uniform_int_distribution<int> run(1, 400);
        while (watts.size() < lengths[r]) {
            // Runs of effort, of zeros and of negative readings.
            const int kind = run(random) % 5;
            // The run is cut to what is left, so the ride ends at exactly the length asked for.
            const std::size_t length = std::min<std::size_t>(lengths[r] - watts.size(), run(random));
            for (std::size_t i = 0; i < length; ++i)
                watts.push_back(kind == 0   ? 0
                                : kind == 1 ? -power(random) / 20
                                            : power(random) + 0.25 * (i % 4));
        }
        // The ride of 31 samples gets an FTP of 0, so the script must agree on that case too; the
        // others run from 150 to 370 W.
        const double ftp = r == 4 ? 0 : 150 + 20.0 * static_cast<double>(r);
        // The samples are copied for the request before watts is moved into rides, which the
        // comparison below reads.
        std::vector<JSONValue> samples(watts.begin(), watts.end());
        std::vector<JSONValue> durations(PowerCurve::durations.begin(), PowerCurve::durations.end());
        requests.push_back(
            JSONValue::makeObject({{"watts", JSONValue::makeArray(std::move(samples))},
                                   {"ftp", JSONValue(ftp)},
                                   {"durations", JSONValue::makeArray(std::move(durations))}}));
        rides.push_back(std::move(watts));
        ftps.push_back(ftp);
    }
    // One call covers all the rides, and the answers are matched to them by position.
    const auto oracle =
        rovantest::pythonJSON("tests/RovanCore/Training/training_oracle.py",
                              JSONValue::makeObject({{"rides", JSONValue::makeArray(requests)}}));
    ASSERT_TRUE(oracle) << "numpy missing?";
    const auto expected = oracle->find("rides")->elements();
    ASSERT_EQ(expected.size(), rides.size());
    for (std::size_t r = 0; r < rides.size(); ++r) {
        const RideStress stress = RideStress::power(rides[r], ftps[r]);
        EXPECT_PRED2(near, stress.normalizedPower, expected[r].find("np")->asDouble()) << r;
        EXPECT_PRED2(near, stress.intensity, expected[r].find("intensity")->asDouble()) << r;
        EXPECT_PRED2(near, stress.tss, expected[r].find("tss")->asDouble()) << r;
        const auto bests = PowerCurve::bests(rides[r], PowerCurve::durations);
        const JSONValue& theirs = *expected[r].find("bests");
        // The loop walks our durations alone and would not notice one that only the script
        // returned, so the counts are compared first.
        ASSERT_EQ(bests.size(), theirs.size()) << r;
        for (const auto& [seconds, watts] : bests)
            EXPECT_PRED2(near, watts, theirs.find(std::to_string(seconds))->asDouble())
                << r << " " << seconds;
    }
}

// Finite inputs whose figures overflow (a threshold of 1e-152 W, a sample of 3e78 W, one of 1e308 W)
// are written all the same: a figure that overflowed is stored as 0, as one not worked out.
TEST(RideAnalysis, FiguresThatOverflowAreStoredAsZero) {
    std::vector<double> huge = repeated({{600, 250}});
    // In a 30-sample window this averages 1e77, whose fourth power, 1e308, still fits a double.
    // Thirty windows hold the sample, and adding two such powers already overflows.
    huge[300] = 3e78;
    std::vector<double> largest = repeated({{600, 250}});
    // Here the fourth power of a single window, about 3.3e306 on average, is too large by itself.
    largest[300] = 1e308;
    // With the tiny threshold the intensity, 250 / 1e-152 = 2.5e154, is finite, but its square is
    // not, so the stress alone overflows.
    const struct {
        const char* why;
        RideAnalysis analysis;
    } cases[]{
        {"a tiny threshold", RideAnalysis::of(repeated({{600, 250}}), Heart(600, 150), 1e-152, 190)},
        {"a huge sample", RideAnalysis::of(huge, Heart(600, 150), 250, 190)},
        {"the largest sample", RideAnalysis::of(largest, Heart(600, 150), 250, 190)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const RideStress& stress = c.analysis.stress;
        // At least one figure must have overflowed, or the case would pass without testing the
        // replacement.
        ASSERT_FALSE(std::isfinite(stress.tss) && std::isfinite(stress.normalizedPower) &&
                     std::isfinite(stress.intensity) && std::isfinite(stress.kilojoules))
            << "the case overflows nothing";
        std::string text;
        ASSERT_NO_THROW(text = c.analysis.toJSON().compactString());
        const RideAnalysis back = RideAnalysis::read(text);
        // Applied to each figure on its own: one that overflowed becomes 0 while its finite
        // neighbours keep their value.
        const auto kept = [](double figure) { return std::isfinite(figure) ? figure : 0; };
        EXPECT_EQ(back.stress.normalizedPower, kept(stress.normalizedPower));
        EXPECT_EQ(back.stress.intensity, kept(stress.intensity));
        EXPECT_EQ(back.stress.tss, kept(stress.tss));
        EXPECT_EQ(back.stress.kilojoules, kept(stress.kilojoules));
        // The threshold was finite, so even 1e-152 must come back exactly and not as 0.
        EXPECT_EQ(back.ftp, c.analysis.ftp);
        // A best that overflowed keeps its duration with a value of 0; were the entry dropped, at
        // would throw.
        for (const auto& [seconds, watts] : c.analysis.bests)
            EXPECT_EQ(back.bests.at(seconds), kept(watts)) << seconds;
    }
}
