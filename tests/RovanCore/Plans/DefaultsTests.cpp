// Stored-property defaults of Plans's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Plans/PlanCatalog.hpp"
#include "RovanCore/Plans/PlanEnrolment.hpp"
#include "RovanCore/Plans/PlanFile.hpp"
#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Plans/PlanSchedule.hpp"
#include "RovanCore/Plans/TrainingPlan.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// The objects are const and made with no arguments, which the language allows only if each plain
// number, flag or enum in them has an initialiser or the type has its own default constructor. So
// dropping an initialiser can stop this test compiling before it fails. An absent optional is what
// a reader leaves when a key is missing.
TEST(Defaults, PlanModelAndEnrolment) {
    const TrainingPlan plan;
    EXPECT_EQ(plan.origin, TrainingPlan::Origin::library);
    EXPECT_EQ(plan.note, std::nullopt);
    EXPECT_EQ(plan.order, std::nullopt);
    const PlanWeek week;
    EXPECT_EQ(week.note, std::nullopt);
    const PlanSessionSpec spec;
    EXPECT_EQ(spec.day, std::nullopt);
    EXPECT_EQ(spec.minutes, std::nullopt);
    EXPECT_EQ(spec.note, std::nullopt);
    EXPECT_EQ(spec.workout, std::nullopt);
    const PlanEnrolment enrolment;
    EXPECT_EQ(enrolment.longDay, std::nullopt);
    // No rides and a null last argument: with no setting to report, the threshold's date must be
    // absent, not zero.
    const RideFitness fitness({}, 250, nullptr);
    EXPECT_EQ(fitness.ftpSetOn(), std::nullopt);
}

// The plan file tests rely on this limit too: their file of 25 weeks is refused as over 24.
TEST(Defaults, PlanFileAndCatalogue) {
    EXPECT_EQ(PlanFile::mostWeeks, 24);
    const PlanCatalog::Folder folder;
    EXPECT_TRUE(folder.plans.empty());
    EXPECT_TRUE(folder.problems.empty());
}

// Besides the absent optionals, a fresh session must carry no adaptations and a bias of exactly 0.
TEST(Defaults, PlanSchedule) {
    const PlanDay day;
    EXPECT_EQ(day.displaced, std::nullopt);
    EXPECT_EQ(day.session, std::nullopt);
    const PlanScheduleWeek week;
    EXPECT_EQ(week.note, std::nullopt);
    const PlanSession session;
    EXPECT_TRUE(session.adaptations.empty());
    EXPECT_EQ(session.note, std::nullopt);
    EXPECT_EQ(session.race, std::nullopt);
    EXPECT_EQ(session.workout, std::nullopt);
    EXPECT_EQ(session.bias, 0);
}
