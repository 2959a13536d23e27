/*
 * Drives the fake bot engine by hand through its states and checks what a reader of the BotEngine
 * interface then sees. Start leads to preparing, run to running, fail to failed, and stop to a
 * stopped state that later calls can't leave. The last test reads the engine from a second thread
 * while the first one changes it.
 */
#include "RovanCore/Bots/FakeBotEngine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;
using State = BotEngine::State;

namespace {

BotStatus row(std::string name) {
    BotStatus status;
    // The id is copied first because the next line moves the name away.
    status.id = name;
    status.name = std::move(name);
    return status;
}

} // namespace

TEST(FakeBotEngine, DrivesEveryState) {
    auto fake = std::make_unique<FakeBotEngine>();
    std::vector<std::string> lines;
    fake->setOnLog([&](std::string_view line) { lines.emplace_back(line); });
    BotEngine& engine = *fake; // the monitor sees only the interface

    EXPECT_EQ(engine.state(), State::stopped());
    engine.start();
    EXPECT_EQ(engine.state(), State::preparing("Getting ready"));
    fake->prepare("Making 2 bot IDs (proof of work)");
    EXPECT_EQ(engine.state(), State::preparing("Making 2 bot IDs (proof of work)"));
    EXPECT_NE(engine.state(), State::preparing("Getting ready")) << "states with other texts differ";

    // Two rows are set before run, and the log line expected from run speaks of two bots.
    fake->setStatuses({row("Ada Bot"), row("Bea Bot")});
    fake->setHubs({voveravu::Endpoint::fromText("127.0.0.1:40001").value()});
    fake->setSpareIdentities(30);
    fake->run("rovan-test-2");
    EXPECT_EQ(engine.state(), State::running());
    EXPECT_EQ(engine.statuses().size(), 2u);
    EXPECT_EQ(engine.hubs().size(), 1u);
    EXPECT_EQ(engine.spareIdentities(), 30);

    // Stopping empties the rows and hubs, and the fake remembers the flag it was given.
    engine.stop(true);
    EXPECT_EQ(engine.state(), State::stopped());
    EXPECT_TRUE(engine.statuses().empty());
    EXPECT_TRUE(engine.hubs().empty());
    EXPECT_TRUE(fake->lastStopWaited());
    EXPECT_EQ(lines, (std::vector<std::string>{"2 bots riding on rovan-test-2", "Bots stopped"}));

    // Stopped for good: nothing brings it back.
    engine.start();
    fake->run("rovan-test-2");
    fake->setStatuses({row("Cy Bot")});
    EXPECT_EQ(engine.state(), State::stopped());
    EXPECT_TRUE(engine.statuses().empty());
    // The start after the stop is still counted, though it had no effect on the state.
    EXPECT_EQ(fake->starts(), 2);
    EXPECT_EQ(fake->stops(), 1);
}

TEST(FakeBotEngine, FailsAndStopsWithoutRunning) {
    FakeBotEngine failing;
    failing.start();
    failing.fail("Address already in use");
    EXPECT_EQ(failing.state(), State::failed("Address already in use"));
    EXPECT_EQ(failing.state().kind, State::Kind::failed);

    FakeBotEngine early;
    early.start();
    early.stop(false);
    early.run("rovan-test-2");
    EXPECT_EQ(early.state(), State::stopped()) << "a stop right after the start: never running";
    EXPECT_FALSE(early.lastStopWaited());
}

TEST(FakeBotEngine, ReadersOnAnotherThread) {
    FakeBotEngine engine;
    std::atomic<bool> done{false};
    // A plain variable is enough: the reader alone writes it, and this thread looks at it after
    // the join.
    std::size_t seen = 0;
    std::thread reader([&] {
        while (!done.load()) {
            seen = std::max(seen, engine.statuses().size());
            (void)engine.state();
            (void)engine.hubs();
        }
    });
    engine.start();
    // The row counts cycle through 0 to 4, so the reader can't see more than 4 in a consistent
    // engine. It may also see none, depending on timing.
    for (int i = 0; i < 200; ++i)
        engine.setStatuses(std::vector<BotStatus>(static_cast<std::size_t>(i % 5), row("Ada Bot")));
    engine.run("rovan-test-2");
    engine.stop(true);
    done = true;
    reader.join();
    EXPECT_LE(seen, 4u);
    EXPECT_TRUE(engine.statuses().empty());
}
