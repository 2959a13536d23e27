/*
 * Hammers one boxed map from eight threads, then reads it back through the same lock once they
 * have joined. A second box checks that a result stays independent of the value it came from.
 */
#include "RovanCore/Support/LockedBox.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

using rovancore::LockedBox;

// Many threads updating one registry through the box lose no update; the body's result comes
// back by value.
TEST(LockedBox, SerialisesUpdatesAndReturnsTheBodysResult) {
    LockedBox<std::map<std::string, int>> box;
    constexpr int threads = 8, rounds = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&box, t] {
            for (int i = 0; i < rounds; ++i)
                box.withLock([t](auto& map) {
                    ++map["all"];
                    ++map["thread" + std::to_string(t)];
                });
        });
    for (auto& worker : workers)
        worker.join();
    // 8 threads of 2000 rounds make 16,000; a lost increment would leave less.
    EXPECT_EQ(box.withLock([](auto& map) { return map["all"]; }), threads * rounds);
    // One key for each thread plus "all" makes nine.
    EXPECT_EQ(box.withLock([](auto& map) { return map.size(); }), 1u + threads);

    LockedBox<std::string> name("lap");
    // The body returns a reference into the box, yet the copy must still read "lap" after the
    // boxed string has grown.
    const std::string copy = name.withLock([](std::string& value) -> std::string& { return value; });
    name.withLock([](std::string& value) { value += " cache"; });
    EXPECT_EQ(copy, "lap");
    EXPECT_EQ(name.withLock([](const std::string& value) { return value; }), "lap cache");
}
