// One network's archive folder on disk: the "lock" that keeps a second holder out, the
// length-prefixed "records.log" and the client's saved deliveries in "acks.bin".
// Owned by the node's archive and used only on its queue; no locks or threads of its own. Where the
// folder's lock cannot be taken, or a file of it exists but cannot be read, the log never writes:
// the archive runs from memory and `failed` says so. A write that fails (a full disk, a folder made
// read-only) leaves no part of its frame behind and is told once on the log's line sink; the log is
// then `behind` until an append succeeds, and the archive writes again what waited.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace voveravu {

class ArchiveLog {
public:
    // "records.log" is frames of a 4-byte big-endian length L (1 to maxFrame) and L bytes of record.
    static constexpr std::uint32_t maxFrame = 65'536;
    static constexpr std::size_t frameHeader = 4;
    // "acks.bin": magic, version, count, then per delivery the slot (16), id (8), last offer in ms
    // (8), taker count (1) and takers of a 32-byte key and the time taken in ms (8).
    static constexpr std::uint8_t acksMagic[4] = {'R', 'V', 'A', 'K'};
    static constexpr std::uint8_t acksVersion = 1;
    static constexpr std::size_t takerKeySize = 32;
    static constexpr std::size_t maxTakers = 255;

    static constexpr const char* lockName = "lock";
    static constexpr const char* logName = "records.log";
    static constexpr const char* newLogName = "records.log.new";
    static constexpr const char* acksName = "acks.bin";
    // A damaged tail is kept here before the log is cut, numbered so no earlier one is replaced.
    static constexpr const char* cutPrefix = "records.log.cut.";

    struct SavedDelivery {
        ArchiveSlot slot;
        Bytes id;
        ArchiveStore::Delivery delivery;
        bool operator==(const SavedDelivery&) const = default;
    };

    struct Image {
        std::vector<Bytes> records;
        std::int64_t end = 0; // just past the last good frame
    };

    struct Contents {
        std::vector<Bytes> records;
        std::int64_t bytes = 0; // the whole file's size
    };

    // The folder of a network under `base`: letters, numbers, "-", "_" and "." stay, anything else
    // becomes "_"; a name of dots alone becomes underscores so it cannot climb out of `base`.
    static std::filesystem::path folder(const std::filesystem::path& base, std::string_view network);
    static std::string folderName(std::string_view network);

    // Creates the folder and takes its lock; throws std::filesystem::filesystem_error when the
    // folder cannot be made. A lock that cannot be taken does not throw: see `lockHeld()`.
    // `log` takes the lines about failed and recovered writes (empty: standard error).
    explicit ArchiveLog(std::filesystem::path folder, FileLog log = {});
    ArchiveLog(const std::filesystem::path& base, std::string_view network, FileLog log = {});
    ~ArchiveLog();
    ArchiveLog(const ArchiveLog&) = delete;
    ArchiveLog& operator=(const ArchiveLog&) = delete;

    // Whether another holder keeps the folder's lock now. Any thread.
    static bool inUse(const std::filesystem::path& folder);
    // The good records and the file's size, without locking or repairing. Any thread.
    static Contents read(const std::filesystem::path& folder);
    static Image entries(ByteView data);

    // Reads the log and cuts a damaged tail (after saving it aside); sets `fileBytes`. An absent log
    // holds no records; one that cannot be read fails the log, which then never writes.
    std::vector<Bytes> load();
    // `raw` is 1 to maxFrame bytes; the archive passes only records its policy admitted. True when
    // the frame is in the file. A failed write cuts what it left of the frame and makes the log
    // `behind`; the next append first cuts any such tail the failure could not.
    bool append(ByteView raw);
    // Never again once a compaction failed: the log stays whole and keeps growing. Not while behind,
    // when a whole rewrite would only fail again.
    bool needsCompacting(std::int64_t liveBytes) const {
        return !compactFailed_ && !behind() && fileBytes_ > compactAbove_ && 2 * liveBytes < fileBytes_;
    }
    // True when the file now holds exactly these records (and the log is no longer behind).
    bool compact(const std::vector<ByteView>& records);
    void flush();
    void close();

    // True when "acks.bin" holds them; a failure is told once until a save succeeds again.
    bool saveAcks(const std::vector<SavedDelivery>& deliveries);
    // An absent "acks.bin" holds none; one that cannot be read fails the log as `load` does.
    std::vector<SavedDelivery> loadAcks();
    static Bytes acksImage(const std::vector<SavedDelivery>& deliveries);
    static std::vector<SavedDelivery> parseAcks(ByteView data);

    const std::filesystem::path& folder() const { return folder_; }
    std::int64_t fileBytes() const { return fileBytes_; }
    // A write or read failed or the lock could not be taken: records live in memory only. Also true
    // after a failed compaction, which leaves appends going.
    bool failed() const { return failed_ || compactFailed_ || behind(); }
    bool lockHeld() const { return lockFD_ >= 0; }
    // The last append failed: the file holds the good frames before it and none after.
    bool behind() const { return static_cast<bool>(writeError_); }
    // Whether appends may land at all: false for a log that never writes (see `failed`).
    bool writable() const { return mayWrite() && !failed_; }
    // The archive wrote every record that waited while the log was behind: `count` of them.
    void caughtUp(std::int64_t count);
    std::int64_t compactAbove() const { return compactAbove_; }
    void setCompactAbove(std::int64_t bytes) { compactAbove_ = bytes; }

private:
    struct Split {
        std::size_t consumed = 0;
        bool bad = false; // stopped at a length no good frame has
    };
    struct Scan {
        std::vector<Bytes> records;
        std::int64_t end = 0;
        std::int64_t size = 0;
    };
    static Split split(ByteView data, std::vector<Bytes>& records);
    // On failure `error` holds the reason; ENOENT means there is no log.
    static std::optional<Scan> scanLog(const std::filesystem::path& log, int& error);

    std::filesystem::path path(const char* name) const { return folder_ / name; }
    // Only with the lock held and every file we found read.
    bool mayWrite() const { return lockFD_ >= 0 && !unreadable_; }
    void unreadable();
    bool openHandle();
    void closeHandle();
    void truncate(std::int64_t to);
    bool saveCut(ByteView tail);
    // Cuts "records.log" back to `fileBytes_` when a failed write left more; false when it could not.
    bool cutTornTail();
    void writeFailed(std::error_code error);

    std::filesystem::path folder_;
    FileLog log_;
    int handle_ = -1;
    int lockFD_ = -1;
    std::int64_t fileBytes_ = 0;
    bool failed_ = false;
    bool unreadable_ = false;
    bool compactFailed_ = false;
    std::error_code writeError_; // of the append that failed, until one succeeds
    bool acksFailed_ = false;
    std::int64_t compactAbove_ = 65'536;
};

} // namespace voveravu
