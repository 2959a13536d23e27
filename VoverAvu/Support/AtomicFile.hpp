// Whole-file reads and writes for every file the program keeps: a write goes to a side file in the
// same folder ("name.new"), is made durable, then renamed over the old file, so a reader or a crash
// sees the old bytes or the new ones, never a mix. Files that hold secrets are 0600 in 0700 folders.
// A file that exists but cannot be read or understood is moved aside, never overwritten.
// Stateless; safe from any thread, but two writes of one file must not overlap (SerialWriter).
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace voveravu {

// Where a line about stored files goes; an empty sink writes the line to standard error.
using FileLog = std::function<void(std::string_view line)>;
void writeLine(const FileLog& log, std::string_view line);

struct FileRead {
    enum class Status : std::uint8_t {
        ok,
        absent,     // the file does not exist (ENOENT): an empty start, not an error
        unreadable, // it exists but could not be read whole, or is over the size limit
    };
    Status status = Status::absent;
    Bytes bytes;
    std::error_code error; // for `unreadable`
    // What the file system gave for the open file, or what was read when the file grew past the
    // limit meanwhile; 0 when it could not be opened. Lets a caller name the size of a file too large.
    std::uint64_t size = 0;
};

// A file or folder the program keeps exists but cannot be read (anything but ENOENT): taking it for
// absent would start afresh and later write over it, so the reader stops instead. what() is one
// line naming the path and the reason.
class UnreadableFile : public std::runtime_error {
public:
    UnreadableFile(const std::filesystem::path& path, std::error_code error, std::string_view doing = "read");
    const std::filesystem::path& path() const { return path_; }
    const std::error_code& error() const { return error_; }

private:
    std::filesystem::path path_;
    std::error_code error_;
};

class AtomicFile {
public:
    enum class Access : std::uint8_t {
        shared, // the usual mode for a new file (0666 less the umask); new folders 0700
        secret, // the file exactly 0600, new folders 0700
    };

    // Whether a read opens a link's target. Files found in folders that others fill (model
    // libraries) are read only as what they are, so a link can't bring in a file from elsewhere.
    enum class Links : std::uint8_t {
        follow,
        refuse, // a link is `unreadable` (ELOOP)
    };

    // Reads the whole file; a file larger than `maxBytes` is `unreadable` (EFBIG) and costs no read
    // past maxBytes + 1.
    static FileRead read(const std::filesystem::path& file, std::uint64_t maxBytes,
                         Links links = Links::follow);

    // As `read`, for a file the program keeps and would otherwise start afresh: one that exists but
    // cannot be read throws UnreadableFile. A file over `maxBytes` still comes back `unreadable`
    // (EFBIG): it was readable, and its size alone says it is not the file, for the caller to move
    // aside as it does undecodable bytes.
    static FileRead readKept(const std::filesystem::path& file, std::uint64_t maxBytes);

    // Reads an open descriptor to its end, but never past `most` bytes, into `out`: a reader that
    // must tell whether something is over a limit asks for limit + 1, so a pipe, a device or a file
    // that grows costs no more than that. `expected` (the size the file system gave) only sizes the
    // first buffer, which costs nothing to grow when the size holds. A read error (EINTR is retried) is
    // returned, with what was read so far in `out`.
    static std::error_code readUpTo(int fd, std::uint64_t expected, std::uint64_t most, Bytes& out);

    // Whether a write makes the folders a file's path names.
    enum class Folders : std::uint8_t {
        make,     // missing ones are made, as by makeFolder
        existing, // a missing folder fails the write (ENOENT)
    };

    // Replaces the file as a whole, creating missing folders unless told not to. On failure the
    // old file is untouched, the side file is gone, and the error says why.
    static std::error_code write(const std::filesystem::path& file, ByteView data,
                                 Access access = Access::shared, Folders folders = Folders::make);

    // The side file a write of `file` goes through.
    static std::filesystem::path sidePath(const std::filesystem::path& file);

    // Creates the folder and its missing parents, each new one 0700; existing ones are left as
    // they are.
    static std::error_code makeFolder(const std::filesystem::path& folder);
    // The folder where the program keeps its files: made as by makeFolder when absent, then opened
    // to check it can be read. Throws UnreadableFile when it can be neither made nor read.
    static void keepFolder(const std::filesystem::path& folder);

    // A file that holds a secret but that others may read or write (a copy, an unpack, an editor
    // that kept the mode of another file) is set to 0600, with one line naming it and its old mode.
    // A file that is absent or cannot be opened is left to the read that follows; a failure to set
    // the mode is logged.
    static void keepSecret(const std::filesystem::path& file, const FileLog& log = {});
};

// The one line about a write that failed: "could not save FILE: reason". The caller keeps what it
// could not write and tries again at its next save.
void logSaveFailure(const FileLog& log, const std::filesystem::path& file, std::error_code error);

// Renames a file that could not be read or parsed to "name.bad-<UTC time>" (a number added when
// that name is taken) and logs a line naming both paths and `why`. Gives the new path, or nothing
// (with a log line) when the file could not be moved; the caller must then leave it alone.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string_view why,
                                               const FileLog& log = {});

} // namespace voveravu
