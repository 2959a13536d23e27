// Stored-property defaults of Links's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, TrainingPeaksUploaded) {
    const TrainingPeaks::Uploaded uploaded;
    EXPECT_EQ(uploaded.workoutID, std::nullopt);
    EXPECT_FALSE(uploaded.duplicate);
}

TEST(Defaults, TrainingPeaksTokens) {
    const TrainingPeaks::Tokens tokens;
    EXPECT_EQ(tokens.athleteID, std::nullopt);
    EXPECT_EQ(tokens.athleteName, std::nullopt);
    EXPECT_EQ(tokens.scope, std::nullopt);
}
