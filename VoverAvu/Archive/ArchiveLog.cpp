#include "VoverAvu/Archive/ArchiveLog.hpp"

#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/LetterClass.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voveravu {

namespace {

namespace fs = std::filesystem;

int openFile(const fs::path& p, int flags, mode_t mode = 0644) {
    int fd;
    do {
        fd = ::open(p.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

// The bytes of a file from `offset` to its end. Reads in a loop rather than through a mapping:
// another process cutting the file then shortens what we read instead of faulting us. On failure
// `error` (when given) holds the reason: ENOENT alone means the file is not there.
std::optional<Bytes> readFrom(const fs::path& p, std::int64_t offset, int* error = nullptr) {
    int fd = openFile(p, O_RDONLY);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    Bytes data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > offset)
        data.reserve(static_cast<std::size_t>(st.st_size - offset));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = errno;
            closeFile(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
        offset += n;
    }
    closeFile(fd);
    return data;
}

// A write that stops short (a full disk) gives the reason of the call that wrote nothing.
std::error_code writeAll(int fd, ByteView data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, std::generic_category()};
        if (n == 0) return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Replaces `target` in the folder as a whole, through its side file "target.new".
std::error_code replaceFile(const fs::path& folder, const char* target, ByteView data) {
    return AtomicFile::write(folder / target, data);
}

std::uint64_t toMillis(double seconds) {
    if (!(seconds > 0)) return 0; // negative and NaN
    const double ms = seconds * 1000.0;
    if (ms >= 18446744073709549568.0) return 18446744073709549568ull;
    // A time read back from the file is exactly ms / 1000 as a double, whose product with 1000 can
    // land just below ms; cutting that would lose a millisecond on every save.
    const double whole = std::round(ms);
    if (whole / 1000.0 == seconds) return static_cast<std::uint64_t>(whole);
    return static_cast<std::uint64_t>(ms);
}

// Marks and joiners that extend the character before them; none of them is ASCII.
bool extendsCharacter(UChar32 c) {
    const auto gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

// One character (grapheme cluster) of a network name, judged code point by code point, so that
// nothing a character holds (a Prepend letter joins a following "/") passes unjudged: letters,
// numbers, "-", "_" and "." stay, and so do marks and joiners right after a letter or number they
// extend; any other run of code points becomes one "_".
void appendCharacter(const icu::UnicodeString& text, std::int32_t start, std::int32_t end,
                     std::string& name) {
    bool extendable = false;
    bool replaced = false;
    for (std::int32_t i = start; i < end;) {
        const UChar32 c = text.char32At(i);
        const std::int32_t next = std::min(end, text.moveIndex32(i, 1));
        const bool punct = c == '-' || c == '_' || c == '.';
        if (isLetterOrNumber(c) || punct || (extendable && extendsCharacter(c))) {
            text.tempSubStringBetween(i, next).toUTF8String(name);
            extendable = !punct;
            replaced = false;
        } else {
            if (!replaced) name += '_';
            extendable = false;
            replaced = true;
        }
        i = next;
    }
}

} // namespace

std::string ArchiveLog::folderName(std::string_view network) {
    std::string name;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(
        network.data(), static_cast<std::int32_t>(std::min<std::size_t>(network.size(), INT32_MAX))));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters) {
        // Without break rules, each code point is a character of its own.
        for (std::int32_t i = 0; i < text.length();) {
            const std::int32_t next = text.moveIndex32(i, 1);
            appendCharacter(text, i, next, name);
            i = next;
        }
    } else {
        clusters->setText(text);
        std::int32_t start = clusters->first();
        for (std::int32_t end = clusters->next(); end != icu::BreakIterator::DONE;
             start = end, end = clusters->next())
            appendCharacter(text, start, end, name);
    }
    if (name.empty()) return "network";
    if (name.find_first_not_of('.') == std::string::npos) std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

std::filesystem::path ArchiveLog::folder(const std::filesystem::path& base, std::string_view network) {
    return base / folderName(network);
}

ArchiveLog::ArchiveLog(std::filesystem::path folder, FileLog log)
    : folder_(std::move(folder)), log_(std::move(log)) {
    fs::create_directories(folder_); // throws the platform's error
    int fd = openFile(path(lockName), O_RDWR | O_CREAT);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFD_ = fd;
    } else {
        closeFile(fd);
        failed_ = true;
    }
}

ArchiveLog::ArchiveLog(const std::filesystem::path& base, std::string_view network, FileLog log)
    : ArchiveLog(folder(base, network), std::move(log)) {}

ArchiveLog::~ArchiveLog() {
    closeHandle();
    if (lockFD_ >= 0) {
        ::flock(lockFD_, LOCK_UN);
        closeFile(lockFD_);
        lockFD_ = -1;
    }
}

bool ArchiveLog::inUse(const std::filesystem::path& folder) {
    int fd = openFile(folder / lockName, O_RDONLY);
    if (fd < 0) return false;
    bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (taken) ::flock(fd, LOCK_UN);
    closeFile(fd);
    return !taken;
}

ArchiveLog::Contents ArchiveLog::read(const std::filesystem::path& folder) {
    int error = 0;
    auto scan = scanLog(folder / logName, error);
    if (!scan) return {};
    return {std::move(scan->records), scan->size};
}

ArchiveLog::Image ArchiveLog::entries(ByteView data) {
    Image image;
    image.end = static_cast<std::int64_t>(split(data, image.records).consumed);
    return image;
}

ArchiveLog::Split ArchiveLog::split(ByteView data, std::vector<Bytes>& records) {
    std::size_t at = 0;
    while (data.size() - at >= frameHeader) {
        const std::uint32_t length = readBE<std::uint32_t>(data, static_cast<std::ptrdiff_t>(at));
        if (length == 0 || length > maxFrame) return {at, true};
        if (data.size() - at - frameHeader < length) break;
        const auto record = data.subspan(at + frameHeader, length);
        records.emplace_back(record.begin(), record.end());
        at += frameHeader + length;
    }
    return {at, false};
}

// Reads the log through a window of a few frames rather than whole, so loading touches little more
// memory than the records themselves.
std::optional<ArchiveLog::Scan> ArchiveLog::scanLog(const std::filesystem::path& log, int& error) {
    int fd = openFile(log, O_RDONLY);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    Scan scan;
    Bytes window(std::size_t{1} << 20);
    std::size_t have = 0;
    std::int64_t offset = 0; // of window[0] in the file
    for (;;) {
        const Split done = split(ByteView(window).first(have), scan.records);
        if (done.bad) {
            scan.end = offset + static_cast<std::int64_t>(done.consumed);
            const off_t size = ::lseek(fd, 0, SEEK_END);
            scan.size = size < 0 ? offset + static_cast<std::int64_t>(have) : static_cast<std::int64_t>(size);
            closeFile(fd);
            return scan;
        }
        std::memmove(window.data(), window.data() + done.consumed, have - done.consumed);
        have -= done.consumed;
        offset += static_cast<std::int64_t>(done.consumed);
        ssize_t n;
        do {
            n = ::read(fd, window.data() + have, window.size() - have);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = errno;
            closeFile(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    closeFile(fd);
    scan.end = offset;
    scan.size = offset + static_cast<std::int64_t>(have);
    return scan;
}

void ArchiveLog::unreadable() {
    unreadable_ = true;
    failed_ = true;
}

std::vector<Bytes> ArchiveLog::load() {
    // What an interrupted compaction left behind; the log itself was never touched by it.
    if (mayWrite()) ::unlink(path(newLogName).c_str());
    int error = 0;
    auto scan = scanLog(path(logName), error);
    if (!scan) {
        fileBytes_ = 0;
        if (error != ENOENT) unreadable();
        return {};
    }
    if (scan->end < scan->size) {
        // Without the lock another holder owns the file; a damaged tail we could not keep aside is
        // left in place rather than lost, and the log stops writing so nothing lands behind it.
        auto tail = readFrom(path(logName), scan->end);
        if (!mayWrite() || !tail || !saveCut(*tail))
            failed_ = true;
        else
            truncate(scan->end);
    }
    fileBytes_ = scan->end;
    return std::move(scan->records);
}

bool ArchiveLog::saveCut(ByteView tail) {
    for (int n = 1; n < 1'000'000; ++n) {
        char digits[12];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        std::string name = std::string(cutPrefix) + std::string(digits, end);
        std::error_code error;
        if (fs::exists(path(name.c_str()), error) || error) continue;
        return !replaceFile(folder_, name.c_str(), tail);
    }
    return false;
}

void ArchiveLog::truncate(std::int64_t to) {
    if (!mayWrite()) {
        failed_ = true;
        return;
    }
    int fd = openFile(path(logName), O_WRONLY);
    if (fd < 0 || ::ftruncate(fd, to) != 0) failed_ = true;
    closeFile(fd);
}

bool ArchiveLog::openHandle() {
    if (handle_ >= 0) return true;
    int fd = openFile(path(logName), O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

void ArchiveLog::closeHandle() {
    closeFile(handle_);
    handle_ = -1;
}

bool ArchiveLog::cutTornTail() {
    struct stat st {};
    if (::fstat(handle_, &st) != 0) return false;
    return st.st_size <= fileBytes_ || ::ftruncate(handle_, fileBytes_) == 0;
}

void ArchiveLog::writeFailed(std::error_code error) {
    // Told once: the archive tries again every few seconds until the disk takes it.
    if (!writeError_) logSaveFailure(log_, path(logName), error);
    writeError_ = error;
}

bool ArchiveLog::append(ByteView raw) {
    if (failed_ || !mayWrite()) return false;
    if (raw.empty() || raw.size() > maxFrame) return false;
    if (!openHandle()) {
        writeFailed({errno, std::generic_category()});
        return false;
    }
    // What an earlier failure left of its frame goes first: a frame written after it would be
    // lost behind it at the next load.
    if (behind() && !cutTornTail()) return false;
    Bytes frame;
    frame.reserve(frameHeader + raw.size());
    appendBE(frame, static_cast<std::uint32_t>(raw.size()));
    frame.insert(frame.end(), raw.begin(), raw.end());
    if (const auto error = writeAll(handle_, frame)) {
        // A full disk takes part of the frame; cutting it frees what it took.
        (void)cutTornTail();
        writeFailed(error);
        return false;
    }
    fileBytes_ += static_cast<std::int64_t>(frame.size());
    writeError_.clear();
    return true;
}

void ArchiveLog::caughtUp(std::int64_t count) {
    writeLine(log_, "saved " + path(logName).string() + " again: " + std::to_string(count) +
                        (count == 1 ? " record that waited is" : " records that waited are") + " written");
}

bool ArchiveLog::compact(const std::vector<ByteView>& records) {
    if (failed_ || compactFailed_ || !mayWrite()) return false;
    std::size_t total = 0;
    for (auto r : records)
        total += frameHeader + r.size();
    Bytes image;
    image.reserve(total);
    for (auto r : records) {
        if (r.empty() || r.size() > maxFrame) continue; // never write a frame the reader would stop at
        appendBE(image, static_cast<std::uint32_t>(r.size()));
        image.insert(image.end(), r.begin(), r.end());
    }
    closeHandle();
    if (replaceFile(folder_, logName, image)) {
        compactFailed_ = true; // the old log stands and appends go on; shown once, not retried
        return false;
    }
    fileBytes_ = static_cast<std::int64_t>(image.size());
    writeError_.clear();
    return true;
}

void ArchiveLog::flush() {
    if (handle_ >= 0) ::fdatasync(handle_);
}

void ArchiveLog::close() {
    flush();
    closeHandle();
    if (lockFD_ >= 0) {
        ::flock(lockFD_, LOCK_UN);
        closeFile(lockFD_);
        lockFD_ = -1;
    }
}

Bytes ArchiveLog::acksImage(const std::vector<SavedDelivery>& deliveries) {
    ByteWriter out;
    out.bytes(ByteView(acksMagic, 4));
    out.u8(acksVersion);
    out.u32(static_cast<std::uint32_t>(deliveries.size()));
    for (const auto& saved : deliveries) {
        saved.slot.write(out);
        if (saved.id.size() == 8)
            out.bytes(saved.id);
        else
            out.u64(0);
        out.u64(toMillis(saved.delivery.lastOffered));
        std::vector<std::pair<const Bytes*, double>> takers;
        for (const auto& [key, at] : saved.delivery.takenBy) {
            if (takers.size() == maxTakers) break;
            if (key.size() == takerKeySize) takers.emplace_back(&key, at);
        }
        out.u8(static_cast<std::uint8_t>(takers.size()));
        for (const auto& [key, at] : takers) {
            out.bytes(*key);
            out.u64(toMillis(at));
        }
    }
    return std::move(out).data();
}

std::vector<ArchiveLog::SavedDelivery> ArchiveLog::parseAcks(ByteView data) {
    std::vector<SavedDelivery> result;
    ByteReader in(data);
    auto magic = in.view(4);
    if (!magic || !std::equal(magic->begin(), magic->end(), acksMagic)) return result;
    auto version = in.u8();
    if (!version || *version != acksVersion) return result;
    auto count = in.u32();
    if (!count) return result;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto hi = in.u64();
        auto lo = in.u64();
        auto id = in.view(8);
        auto offered = in.u64();
        auto takers = in.u8();
        if (!hi || !lo || !id || !offered || !takers) return result;
        SavedDelivery saved;
        saved.slot = ArchiveSlot{*hi, *lo};
        saved.id.assign(id->begin(), id->end());
        saved.delivery.lastOffered = static_cast<double>(*offered) / 1000.0;
        for (int t = 0; t < *takers; ++t) {
            auto key = in.view(static_cast<std::ptrdiff_t>(takerKeySize));
            auto at = in.u64();
            if (!key || !at) return result;
            saved.delivery.takenBy[Bytes(key->begin(), key->end())] = static_cast<double>(*at) / 1000.0;
        }
        result.push_back(std::move(saved));
    }
    return result;
}

bool ArchiveLog::saveAcks(const std::vector<SavedDelivery>& deliveries) {
    if (!mayWrite()) {
        failed_ = true;
        return false;
    }
    if (const auto error = replaceFile(folder_, acksName, acksImage(deliveries))) {
        if (!acksFailed_) logSaveFailure(log_, path(acksName), error);
        acksFailed_ = true;
        return false;
    }
    acksFailed_ = false;
    return true;
}

std::vector<ArchiveLog::SavedDelivery> ArchiveLog::loadAcks() {
    int error = 0;
    auto data = readFrom(path(acksName), 0, &error);
    if (!data) {
        if (error != ENOENT) unreadable();
        return {};
    }
    return parseAcks(*data);
}

} // namespace voveravu
