// The check report's verdicts and the accepted words: warnings never fail a map, and a report of
// one failure holds that finding alone.
#include "RovanCore/Maps/MapValidation.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(MapReport, ErrorsFailAMapAndWarningsOnlyInform) {
    const MapIssue warnA = MapIssue::warning("a", "first");
    const MapIssue error = MapIssue::error("b", "broken");
    const MapIssue warnC = MapIssue::warning("", "third");

    MapReport report;
    EXPECT_TRUE(report.ok());
    report.issues = {warnA, warnC};
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(report.errors().empty());
    EXPECT_EQ(report.warnings(), (std::vector<MapIssue>{warnA, warnC}));
    report.issues = {warnA, error, warnC};
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.errors(), std::vector<MapIssue>{error});
    EXPECT_EQ(report.warnings(), (std::vector<MapIssue>{warnA, warnC}));

    // A failure that is only a warning leaves the report ok, with nothing else in it.
    const MapReport failure(warnA);
    EXPECT_TRUE(failure.ok());
    EXPECT_EQ(failure.issues, std::vector<MapIssue>{warnA});
    EXPECT_FALSE(failure.file || failure.package || failure.wad || failure.contentHash);
    EXPECT_TRUE(failure.routes.empty());
    EXPECT_FALSE(failure.canonical || failure.checkedByRovan);
    EXPECT_EQ(failure.modelFamilies, 0);
    EXPECT_FALSE(MapReport(error).ok());

    // Endorsements alone don't make a map signed by its author.
    report.endorsedBy = {voveravu::Key32{1}};
    EXPECT_FALSE(report.isSigned());
    report.signedBy = voveravu::Key32{2};
    EXPECT_TRUE(report.isSigned());
}

TEST(MapReport, StandardLimitsStayAsTheyAreWhenACopyChanges) {
    MapLimits copy = MapLimits::standard;
    copy.routes = 1;
    copy.maxGrade = 5;
    EXPECT_EQ(MapLimits::standard.routes, 32);
    EXPECT_EQ(MapLimits::standard.maxGrade, 20);
    EXPECT_EQ(MapLimits::standard, MapLimits{});
    EXPECT_NE(copy, MapLimits::standard);
}
