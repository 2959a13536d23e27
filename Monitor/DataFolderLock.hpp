// One program per data folder: both rovan-server and rovan-serverd keep their identities, books and
// relay port there, and a second copy would relay under the same identity from another port while
// both wrote the same files. The holder keeps a lock on the file "lock" in the folder for as long
// as it runs, with its program name and process id written in it so that a second start can say
// who holds the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

namespace monitor {

class DataFolderLock {
public:
    static constexpr const char* fileName = "lock";

    // Who holds the folder, as the holder wrote it; pid 0 and an empty program when the holder has
    // not written yet (it is starting).
    struct Holder {
        std::string program;
        pid_t pid = 0;
    };
    // The folder could not be made or its lock file not opened.
    struct Failure {
        std::string message;
    };

    using Taken = std::variant<DataFolderLock, Holder, Failure>;
    // Creates the folder (0700) when absent and takes the lock for `program`, or says who has it.
    static Taken take(const std::filesystem::path& folder, const std::string& program);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    // Releases the lock; the file stays, and the next holder writes over it.
    ~DataFolderLock();

    // The sentence for a second start: which program holds the folder.
    static std::string heldText(const std::filesystem::path& folder, const Holder& holder);

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace monitor
