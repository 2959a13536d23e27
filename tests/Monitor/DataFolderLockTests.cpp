// One program per data folder: the lock is taken once, a second taker learns who holds it, and the
// lock is free again when its holder goes.
#include "Monitor/DataFolderLock.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using monitor::DataFolderLock;

TEST(DataFolderLock, SecondTakerLearnsTheHolderUntilItGoes) {
    rovantest::TempDir home;
    const auto folder = home.path / "data" / "rovan-server";
    {
        // The inner scope matters: first gives up the lock when it is destroyed at the closing
        // brace, and only then can the take after it succeed.
        auto first = DataFolderLock::take(folder, "rovan-server");
        ASSERT_TRUE(std::holds_alternative<DataFolderLock>(first));
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // The mask drops the file type bits; what is left must give access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // Both takes run in one process, so the lock has to shut out a second taker there too. The
        // holder reported is the first taker's name, not the name passed here.
        const auto second = DataFolderLock::take(folder, "rovan-serverd");
        const auto* holder = std::get_if<DataFolderLock::Holder>(&second);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->program, "rovan-server");
        EXPECT_EQ(holder->pid, ::getpid());
        EXPECT_EQ(DataFolderLock::heldText(folder, *holder),
                  "the data folder " + folder.string() + " is in use by rovan-server (process " +
                      std::to_string(::getpid()) + "); only one program runs per data folder");
    }
    auto again = DataFolderLock::take(folder, "rovan-serverd");
    EXPECT_TRUE(std::holds_alternative<DataFolderLock>(again)) << "the lock ends with its holder";
    EXPECT_TRUE(std::holds_alternative<DataFolderLock::Holder>(DataFolderLock::take(folder, "rovan-server")));
}

TEST(DataFolderLock, FolderThatCannotBeMadeIsAFailure) {
    rovantest::TempDir home;
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the user has.
    std::ofstream(home.path / "file") << "x";
    const auto taken = DataFolderLock::take(home.path / "file" / "rovan-server", "rovan-serverd");
    const auto* failure = std::get_if<DataFolderLock::Failure>(&taken);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(
        failure->message.starts_with("couldn't create " + (home.path / "file" / "rovan-server").string()))
        << failure->message;
}
