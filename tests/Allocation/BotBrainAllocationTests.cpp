#include "CountingAllocator.hpp"

#include "RovanCore/Bots/BotBrain.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace rovancore;
using rovantest::allocationsDuring;

// Each pointer is written to a volatile, so that no optimiser may leave out the new and delete
// pair as unobservable: the counts are the same at every optimisation level.
TEST(Allocation, TheCounterSeesAllocations) {
    void* volatile seen = nullptr;
    EXPECT_EQ(allocationsDuring([&] {
                  auto p = std::make_unique<int>(3);
                  seen = p.get();
              }),
              1U);
    EXPECT_EQ(allocationsDuring([&] {
                  std::vector<double> v(100);
                  seen = v.data();
              }),
              1U);
    EXPECT_EQ(seen, seen);
}

// Every branch of a step: each style, in and out of races, with plans, wheels and workouts,
// through attacks, cracking and recovery.
TEST(Allocation, BotBrainPowerAllocatesNothing) {
    std::vector<BotBrain> brains;
    for (const BotStyle style : allBotStyles)
        for (std::uint64_t seed = 1; seed <= 6; ++seed)
            brains.emplace_back(style, 180 + 20 * seed, seed * 7919, 1);
    RacePlan tempo;
    tempo.tactic = RaceTactic::tempo;
    tempo.floor = 1.0;
    tempo.cap = 1.3;
    RacePlan sitIn;
    sitIn.scale = 0.8;
    for (std::size_t i = 0; i < brains.size(); i += 4)
        brains[i].wbal.balance = 0.03 * brains[i].wbal.capacity;
    bool cracked = false, attacked = false;

    const auto used = allocationsDuring([&] {
        double sum = 0;
        for (int step = 0; step < 3000; ++step) {
            for (std::size_t i = 0; i < brains.size(); ++i) {
                BotBrain& brain = brains[i];
                BotSituation s;
                s.t = step * 0.1;
                s.grade = (step / 40 % 9) - 3.0;
                s.climbLength = s.grade > 2 ? 900 : 0;
                s.climbDone = s.grade > 2 ? (step % 40) * 20.0 : 0;
                s.onSprint = step % 200 > 180;
                s.racing = (step / 1000) % 2 == 0;
                s.group = !s.racing && i % 2 == 0;
                if (s.group) s.workoutPct = 0.7;
                if (s.racing) s.toFinish = 3000 - step;
                std::optional<RacePlan> plan;
                if (s.racing && i % 3 == 1) plan = tempo;
                if (s.racing && i % 3 == 2) plan = sitIn;
                std::optional<double> hold;
                if (step % 7 == 0) hold = 300;
                sum += brain.power(s, 0.1, 1500, plan, hold, 1.2);
                cracked = cracked || brain.cracked;
                attacked = attacked || brain.attacking();
            }
            if (step == 1500)
                for (BotBrain& brain : brains)
                    brain.newRace();
        }
        EXPECT_GT(sum, 0);
    });
    EXPECT_EQ(used, 0U);
    // The run went through the branches it is meant to cover.
    EXPECT_TRUE(cracked);
    EXPECT_TRUE(attacked);
}
