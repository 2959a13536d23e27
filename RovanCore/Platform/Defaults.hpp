// The program's settings: one JSON object in "defaults.json" of the config folder, read once when
// the store opens and written whole (side file, rename) after each change, on a writer queue so
// saves never overlap. A getter gives nothing for a missing key and for a value of another kind;
// the defaults live in code at the call sites (`value_or`). Safe from any thread.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voveravu {
class SerialWriter;
class WorkQueue;
} // namespace voveravu

namespace rovancore {

struct AppFolders;

class Defaults {
public:
    static constexpr std::string_view fileName = "defaults.json";
    // A larger file is not read (it is moved aside), and a change that would make it larger fails.
    static constexpr std::uint64_t maxFileBytes = 4u << 20;
    // Lists and objects open at once in the file, the outer object counting as 1.
    static constexpr std::int64_t maxDepth = 64;

    static std::filesystem::path standardFile(const AppFolders& folders);

    // Reads the file. An absent file is an empty store; one that exists but cannot be read throws
    // voveravu::UnreadableFile. A file over the limit or that is not a JSON object is moved aside
    // with a log line and the store starts empty;
    // when it cannot be moved the store keeps changes in memory only, never touching the file.
    Defaults(std::filesystem::path file, std::shared_ptr<voveravu::WorkQueue> writes,
             voveravu::FileLog log = {});
    // Writes what is still waiting.
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // False when a bad file could not be moved aside, so changes are not saved.
    bool persistent() const { return writer_ != nullptr; }

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    // An integer written as such, or a whole number of at most 2^53 in magnitude.
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // Any stored value, for settings kept as JSON records.
    std::optional<JSONValue> value(std::string_view key) const;
    // Every stored key, in sorted order.
    std::vector<std::string> keys() const;

    // A change the file could not hold (a number that is not finite, a value nested deeper than
    // the limit, a file over its size limit) throws and leaves the store as it was.
    void setBool(std::string_view key, bool value);
    void setNumber(std::string_view key, double value);
    void setInteger(std::string_view key, std::int64_t value);
    void setString(std::string_view key, std::string_view value);
    void setValue(std::string_view key, JSONValue value);
    void remove(std::string_view key);

    // Returns once the file holds every change made before the call (or the write failed).
    void flush();

private:
    // False when a bad file stays in place (so it must never be written).
    bool load(const voveravu::FileLog& log);
    void store(std::string_view key, std::optional<JSONValue> value);
    std::optional<JSONValue> find(std::string_view key) const;

    std::filesystem::path file_;
    mutable std::mutex lock_;
    std::map<std::string, JSONValue, std::less<>> values_;
    std::unique_ptr<voveravu::SerialWriter> writer_;
};

} // namespace rovancore
