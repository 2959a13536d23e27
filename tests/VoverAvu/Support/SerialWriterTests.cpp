#include "VoverAvu/Support/SerialWriter.hpp"

#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace voveravu;
namespace fs = std::filesystem;

TEST(SerialWriter, OnlyTheNewestWaitingSaveIsWritten) {
    rovantest::TempDir dir;
    auto queue = std::make_shared<ManualQueue>();
    const auto file = dir.path / "fleet.json";
    SerialWriter writer(file, queue);
    writer.save(toBytes("one"));
    writer.save(toBytes("two"));
    EXPECT_EQ(queue->pending(), 1u); // one job for both
    EXPECT_FALSE(fs::exists(file));  // nothing before the queue runs
    queue->drain();
    EXPECT_EQ(rovantest::fileText(file), "two");

    // flush writes on the calling thread what the queue has not reached; the job then finds
    // nothing and cannot put older bytes back.
    writer.save(toBytes("three"));
    writer.flush();
    EXPECT_EQ(rovantest::fileText(file), "three");
    writer.save(toBytes("four"));
    queue->drain();
    EXPECT_EQ(rovantest::fileText(file), "four");
}

TEST(SerialWriter, DroppingTheWriterSavesWhatWaits) {
    rovantest::TempDir dir;
    auto queue = std::make_shared<ManualQueue>();
    const auto file = dir.path / "records.json";
    {
        SerialWriter writer(file, queue);
        writer.save(toBytes("last words"));
    }
    EXPECT_EQ(rovantest::fileText(file), "last words");
    EXPECT_EQ(queue->drain(), 1); // the job outlives the writer harmlessly
    EXPECT_EQ(rovantest::fileText(file), "last words");
}

TEST(SerialWriter, AFailedWriteIsLoggedAndKept) {
    rovantest::TempDir dir;
    std::ofstream(dir.path / "plain") << "not a folder";
    auto queue = std::make_shared<ManualQueue>();
    std::vector<std::string> lines;
    SerialWriter writer(dir.path / "plain" / "x.json", queue, AtomicFile::Access::shared,
                        [&](std::string_view line) { lines.emplace_back(line); });
    writer.save(toBytes("{}"));
    queue->drain();
    EXPECT_EQ(writer.lastError(), std::errc::not_a_directory);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("x.json"), std::string::npos);
}

// Saves from many threads, the queue's writes and flushes on other threads: every write goes
// through the one side file, so two at once would trip over each other (and log).
TEST(SerialWriter, SavesFromManyThreadsNeverOverlap) {
    rovantest::TempDir dir;
    auto queue = makeStrandQueue("test.writer");
    const auto file = dir.path / "server-stats.json";
    std::mutex linesLock;
    std::vector<std::string> lines;
    {
        SerialWriter writer(file, queue, AtomicFile::Access::shared, [&](std::string_view line) {
            std::lock_guard guard(linesLock);
            lines.emplace_back(line);
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 150; ++i) {
                    writer.save(toBytes(std::to_string(t) + ":" + std::to_string(i)));
                    if (i % 10 == 0) writer.flush();
                }
            });
        for (auto& thread : threads)
            thread.join();
        writer.save(toBytes("final"));
        writer.flush();
        EXPECT_EQ(rovantest::fileText(file), "final");
        EXPECT_FALSE(writer.lastError());
    }
    queue->sync([] {});
    EXPECT_EQ(rovantest::fileText(file), "final");
    EXPECT_TRUE(lines.empty()) << lines.front();
}
