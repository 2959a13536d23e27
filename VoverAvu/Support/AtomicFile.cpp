/*
 * Replaces files whole and reads them within a size limit. write fills a side file, syncs it and
 * renames it over the target, so a reader opening the path finds either the old bytes or the new
 * ones. read checks and loads through a single descriptor, so the file it checked is the file it
 * reads. Most failures come back as error codes, while readKept and keepFolder turn them into
 * exceptions. moveAside renames a file to a time-stamped name and logs the outcome.
 */
#include "VoverAvu/Support/AtomicFile.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voveravu {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t mostBytes = std::numeric_limits<std::uint64_t>::max();

// Call this before anything else that can change errno; the failure paths below store its result
// before they close or unlink.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

int openRetrying(const fs::path& p, int flags, mode_t mode = 0) {
    int fd;
    do {
        // A signal can interrupt open before it finishes, so EINTR is tried again. O_CLOEXEC keeps
        // the descriptor out of programs started by exec.
        fd = ::open(p.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, ByteView data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than offered, so each round goes on from what was already
        // taken.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A zero return sets no errno, so EIO gives lastError something to report and the loop
        // cannot spin.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    // A bare name such as "a.txt" has an empty parent, which cannot be opened, so the current
    // folder stands in.
    return parent.empty() ? fs::path(".") : parent;
}

// Makes a rename inside the folder durable.
std::error_code syncFolder(const fs::path& folder) {
    const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return lastError();
    std::error_code error;
    if (::fsync(fd) != 0) error = lastError();
    ::close(fd);
    return error;
}

// "20240501T120304Z": sorts by time and carries no characters a file name or a shell dislikes.
std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    // tm counts years from 1900 and months from zero.
    const int fields[] = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    const int widths[] = {4, 2, 2, 2, 2, 2};
    std::string out;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) out += 'T';
        char digits[12];
        // to_chars neither pads nor terminates, so the zeros are added by hand: March comes out as
        // "3", one short of its width 2, and is written "03".
        const auto end = std::to_chars(digits, digits + sizeof digits, fields[i]).ptr;
        const auto length = static_cast<int>(end - digits);
        out.append(static_cast<std::size_t>(length < widths[i] ? widths[i] - length : 0), '0');
        out.append(digits, end);
    }
    out += 'Z';
    return out;
}

} // namespace

UnreadableFile::UnreadableFile(const fs::path& path, std::error_code error, std::string_view doing)
    : std::runtime_error("cannot " + std::string(doing) + " " + path.string() + " (" + error.message() + ")"),
      path_(path), error_(error) {}

void writeLine(const FileLog& log, std::string_view line) {
    if (log) {
        log(line);
        return;
    }
    // Text and newline go out in a single fwrite, so lines from several threads do not mix.
    std::string withEnd(line);
    withEnd += '\n';
    std::fwrite(withEnd.data(), 1, withEnd.size(), stderr);
}

FileRead AtomicFile::read(const fs::path& file, std::uint64_t maxBytes, Links links) {
    FileRead result;
    // Non-blocking, so a FIFO standing in the file's place cannot stall the reader.
    const int fd = openRetrying(file, O_RDONLY | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // Absence is kept apart from unreadable: the result goes back as constructed, with no
        // error set.
        if (errno == ENOENT) return result;
        result.status = FileRead::Status::unreadable;
        result.error = lastError();
        return result;
    }
    // Held as unreadable until all bytes are in, so the failure branches below need only set the
    // error.
    result.status = FileRead::Status::unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = lastError();
    } else if (!S_ISREG(st.st_mode)) {
        result.error = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                                : std::errc::invalid_argument);
    } else if (result.size = static_cast<std::uint64_t>(st.st_size); result.size > maxBytes) {
        result.error = std::make_error_code(std::errc::file_too_large);
    } else {
        // The file may have grown since the size check: one byte past the limit tells.
        const std::uint64_t most = maxBytes == mostBytes ? maxBytes : maxBytes + 1;
        // With maxBytes 100, most is 101, and getting 101 bytes proves the file too large. At the
        // largest limit the added one would wrap to zero, so it is left out.
        Bytes data;
        if (const auto error = readUpTo(fd, static_cast<std::uint64_t>(st.st_size), most, data)) {
            result.error = error;
        } else if (data.size() > maxBytes) {
            result.error = std::make_error_code(std::errc::file_too_large);
            // This is only what was read, one byte past the limit, and not the file's full length.
            result.size = data.size();
        } else {
            result.status = FileRead::Status::ok;
            result.bytes = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

// Reads from the descriptor's current position to the end or to most bytes. On an error, out still
// holds what was read before it.
std::error_code AtomicFile::readUpTo(int fd, std::uint64_t expected, std::uint64_t most, Bytes& out) {
    out.clear();
    // One byte over what is expected, so the read that finds the end needs no bigger buffer.
    const std::uint64_t first = std::min(expected == mostBytes ? expected : expected + 1, most);
    out.resize(static_cast<std::size_t>(first));
    std::size_t got = 0;
    while (got < most) {
        if (got == out.size()) {
            // A file said to hold 10 bytes that keeps growing gets buffers of 11, 65536, then
            // 131072, capped at most. The buffer always gains room here, since a read of zero
            // bytes would look like the end of the file.
            const std::uint64_t grown = std::max<std::uint64_t>(std::uint64_t{got} * 2, 65'536);
            out.resize(static_cast<std::size_t>(std::min(most, grown)));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::error_code error = lastError();
            out.resize(got);
            return error;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return {};
}

FileRead AtomicFile::readKept(const fs::path& file, std::uint64_t maxBytes) {
    FileRead result = read(file, maxBytes);
    // An oversized file is returned for the caller to handle; the other causes throw, so that an
    // unreadable file is not taken for an absent one.
    if (result.status == FileRead::Status::unreadable && result.error != std::errc::file_too_large)
        throw UnreadableFile(file, result.error);
    return result;
}

fs::path AtomicFile::sidePath(const fs::path& file) {
    // The side file sits beside its target because rename cannot cross file systems.
    fs::path side = file;
    side += ".new";
    return side;
}

// Climbs to the nearest existing ancestor, then makes folders on the way back: for a/b/c with only
// a present, b and then c.
std::error_code AtomicFile::makeFolder(const fs::path& folder) {
    if (folder.empty()) return {};
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::error_code{} : std::make_error_code(std::errc::not_a_directory);
    if (errno != ENOENT) return lastError();
    const fs::path parent = folder.parent_path();
    // The root is its own parent, so this comparison ends the climb.
    if (!parent.empty() && parent != folder)
        if (auto error = makeFolder(parent)) return error;
    // EEXIST passes because another process may have made the folder since the stat.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    return {};
}

void AtomicFile::keepFolder(const fs::path& folder) {
    if (folder.empty()) return;
    if (auto error = makeFolder(folder)) throw UnreadableFile(folder, error, "make the folder");
    // makeFolder looks only at the type; opening the folder shows whether this process may read
    // it.
    const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw UnreadableFile(folder, lastError());
    ::close(fd);
}

void AtomicFile::keepSecret(const fs::path& file, const FileLog& log) {
    // Opened without following a link, so that the mode set is the file's own.
    const int fd = openRetrying(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Absent, or not to be opened: the read that follows makes a new file, or says why not.
    if (fd < 0) return;
    struct stat st {};
    // The mask picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and
    // stays as it is.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        char old[8];
        std::snprintf(old, sizeof old, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (::fchmod(fd, 0600) == 0)
            writeLine(log, "set " + file.string() + " to mode 0600: it holds a secret and was " + old);
        else
            writeLine(log, "could not set " + file.string() + " to mode 0600 (it is " + old +
                               "): " + lastError().message());
    }
    ::close(fd);
}

void logSaveFailure(const FileLog& log, const fs::path& file, std::error_code error) {
    writeLine(log, "could not save " + file.string() + ": " + error.message());
}

std::error_code AtomicFile::write(const fs::path& file, ByteView data, Access access, Folders folders) {
    const fs::path folder = folderOf(file);
    if (folders == Folders::make)
        if (auto error = makeFolder(folder)) return error;
    const fs::path side = sidePath(file);
    // A side file left by a crash may carry another mode or be a link: start from a new one.
    if (::unlink(side.c_str()) != 0 && errno != ENOENT) return lastError();
    const mode_t mode = access == Access::secret ? 0600 : 0666;
    // O_EXCL fails if the name has reappeared since the unlink, so the bytes go only into a file
    // made here.
    const int fd = openRetrying(side, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0) return lastError();
    std::error_code error;
    // The umask can strip bits from the mode given to open, so the exact mode is set here, before
    // any byte is written.
    if (access == Access::secret && ::fchmod(fd, 0600) != 0) error = lastError();
    if (!error && !writeAll(fd, data)) error = lastError();
    // Synced before the rename, or a power cut could leave the final name on a file whose contents
    // never reached the disk.
    if (!error && ::fsync(fd) != 0) error = lastError();
    // The descriptor is closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && ::rename(side.c_str(), file.c_str()) != 0) error = lastError();
    if (error) {
        ::unlink(side.c_str());
        return error;
    }
    // The new bytes are in place; a failed folder sync only weakens durability across a power cut.
    syncFolder(folder);
    return {};
}

std::optional<fs::path> moveAside(const fs::path& file, std::string_view why, const FileLog& log) {
    const std::string base = file.string() + ".bad-" + utcStamp();
    // The stamp moves in whole seconds, so further moves within one second take the suffixes -2,
    // -3 and on to -999.
    for (int n = 1; n < 1000; ++n) {
        std::string target = base;
        if (n > 1) {
            char digits[12];
            const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
            target += '-';
            target.append(digits, end);
        }
        int done = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno == EINVAL) {
            // A file system without no-replace renames: check first (a narrow race, only among our
            // own moves of one file).
            struct stat st {};
            // lstat does not follow links, so a dangling link also counts as a taken name.
            if (::lstat(target.c_str(), &st) == 0) continue;
            done = ::rename(file.c_str(), target.c_str());
        }
        if (done == 0) {
            syncFolder(folderOf(file));
            writeLine(log, "moved " + file.string() + " aside to " + target + ": " + std::string(why));
            return fs::path(target);
        }
        if (errno == EEXIST) continue;
        const std::error_code error = lastError();
        writeLine(log, "could not move " + file.string() + " aside (" + error.message() +
                           "); leaving it in place: " + std::string(why));
        return std::nullopt;
    }
    writeLine(log, "could not move " + file.string() +
                       " aside (every name taken); leaving it in place: " + std::string(why));
    return std::nullopt;
}

} // namespace voveravu
