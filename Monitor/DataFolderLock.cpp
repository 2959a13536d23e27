/*
 * Claims a data folder for one program through an exclusive flock on a file inside it. Taking it
 * makes the folder, opens and locks the file, then writes the program's name and process id there,
 * so that a later program that is refused can say who holds it. The lock lasts as long as the open
 * descriptor, which the object owns and hands over when moved.
 */
#include "Monitor/DataFolderLock.hpp"

#include "VoverAvu/Support/AtomicFile.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace monitor {

namespace {

std::string systemError(int error) {
    return std::strerror(error);
}

DataFolderLock::Holder readHolder(int fd) {
    DataFolderLock::Holder holder;
    char buffer[256];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return holder;
    std::string_view text(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    // The last space is the divider because a program's name may contain spaces: "My Tool 412"
    // gives "My Tool" and 412.
    const auto space = text.rfind(' ');
    if (space == std::string_view::npos) return holder;
    pid_t pid = 0;
    const auto digits = text.substr(space + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return holder;
    holder.program = std::string(text.substr(0, space));
    holder.pid = pid;
    return holder;
}

} // namespace

DataFolderLock::Taken DataFolderLock::take(const std::filesystem::path& folder, const std::string& program) {
    if (const auto error = voveravu::AtomicFile::makeFolder(folder))
        return Failure{"couldn't create " + folder.string() + ": " + error.message()};
    const auto path = folder / fileName;
    // The file is not truncated here, since the lock isn't held yet and the present holder's line
    // would be lost. Close-on-exec keeps a program started from this one from inheriting the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Failure{"couldn't open " + path.string() + ": " + systemError(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close can change errno.
        const int why = errno;
        if (why == EWOULDBLOCK) {
            // The lock is advisory, so the file can still be read. A holder that has locked but
            // not yet written its line comes back without a process id.
            auto holder = readHolder(fd);
            ::close(fd);
            return holder;
        }
        ::close(fd);
        return Failure{"couldn't lock " + path.string() + ": " + systemError(why)};
    }
    const std::string line = program + " " + std::to_string(::getpid()) + "\n";
    // Emptied first, so a shorter line leaves no tail of an older one.
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        const int why = errno;
        ::close(fd);
        return Failure{"couldn't write " + path.string() + ": " + systemError(why)};
    }
    return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) {
    // -1 marks the source as empty, so its destructor doesn't close the descriptor that now
    // belongs here.
    other.fd_ = -1;
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases the lock this object held before it takes over the
        // other.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string DataFolderLock::heldText(const std::filesystem::path& folder, const Holder& holder) {
    const std::string who = holder.pid > 0 ? holder.program + " (process " + std::to_string(holder.pid) + ")"
                                           : std::string("another program that is starting");
    return "the data folder " + folder.string() + " is in use by " + who +
           "; only one program runs per data folder";
}

} // namespace monitor
