/*
 * Keeps settings in an in-memory map that mirrors one JSON file. The constructor fills the map
 * through `load`, and a writer exists only if that leaves the path free to be written. The typed
 * getters go through `find`, which copies a value out under the lock. The setters and `remove` go
 * through `store`, which builds the changed map and its bytes first, then commits the map and
 * queues the bytes, so a refused change leaves no trace.
 */
#include "RovanCore/Platform/Defaults.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/SerialWriter.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace rovancore {

namespace {

// Lists and objects open at once in the value, the value itself counting as 1 if it is one.
std::int64_t depthOf(const JSONValue& value) {
    // Stays 0 when there are no children, so an empty list or object gives 1 and a plain value
    // gives 0. For example [[1], 2] gives 2: the inner list is 1, the number is 0, and the outer
    // list adds 1 to the larger.
    std::int64_t deepest = 0;
    if (value.isArray())
        for (const auto& element : value.elements())
            deepest = std::max(deepest, depthOf(element));
    else if (value.isObject())
        for (const auto& member : value.members())
            deepest = std::max(deepest, depthOf(member.value()));
    else
        return 0;
    return deepest + 1;
}

} // namespace

std::filesystem::path Defaults::standardFile(const AppFolders& folders) {
    return folders.config / fileName;
}

Defaults::Defaults(std::filesystem::path file, std::shared_ptr<voveravu::WorkQueue> writes,
                   voveravu::FileLog log)
    : file_(std::move(file)) {
    // `load` only borrows the log, so it must run before the log is moved into the writer. Without
    // a writer, `store` still changes the map but nothing reaches the disk.
    if (load(log))
        writer_ = std::make_unique<voveravu::SerialWriter>(
            file_, std::move(writes), voveravu::AtomicFile::Access::shared, std::move(log));
}

// Defined here because the header only declares SerialWriter, and destroying the unique_ptr needs
// the complete type.
Defaults::~Defaults() = default;

// Runs only from the constructor, before another thread can hold the object, so it fills the map
// without the lock. True means the path may be written: the file was absent, was read, or was
// moved aside.
bool Defaults::load(const voveravu::FileLog& log) {
    const auto read = voveravu::AtomicFile::readKept(file_, maxFileBytes);
    if (read.status == voveravu::FileRead::Status::absent) return true;
    std::string why;
    if (read.status == voveravu::FileRead::Status::unreadable) {
        why = "unreadable: " + read.error.message();
    } else {
        try {
            JSONParseLimits limits;
            limits.depth = maxDepth;
            // As large as the file cap, so a string that fits in an accepted file is not refused
            // for its length.
            limits.stringBytes = static_cast<std::int64_t>(maxFileBytes);
            const JSONValue document = JSONValue::parse(read.bytes, limits);
            if (document.isObject()) {
                // Copies the members into the map; should a key repeat, the later member wins.
                for (const auto& member : document.members())
                    values_.insert_or_assign(std::string(member.key()), member.value());
                return true;
            }
            why = std::string("not a settings file: expected an object { … }, found ") +
                  std::string(document.kindName());
        } catch (const JSONParseError& error) {
            why = std::string("not a settings file: ") + error.what();
        }
    }
    // Reached with `why` set by one of the failures above. No new path back means the bad file is
    // still in place, and the false result keeps the constructor from making a writer that would
    // replace it.
    return voveravu::moveAside(file_, why, log).has_value();
}

std::optional<JSONValue> Defaults::find(std::string_view key) const {
    std::lock_guard guard(lock_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    // Returned by value, so the caller holds no reference into a map that `store` may replace once
    // the lock is released.
    return found->second;
}

std::optional<bool> Defaults::boolean(std::string_view key) const {
    const auto value = find(key);
    if (!value || !value->isBool()) return std::nullopt;
    return value->asBool();
}

std::optional<double> Defaults::number(std::string_view key) const {
    const auto value = find(key);
    if (!value || !value->isNumber()) return std::nullopt;
    return value->asDouble();
}

std::optional<std::int64_t> Defaults::integer(std::string_view key) const {
    const auto value = find(key);
    if (!value || !value->isNumber()) return std::nullopt;
    // Taken before the double path, because a double can't tell neighbouring integers apart above
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    if (value->isExactInteger()) return value->exactInt64();
    const double number = value->asDouble();
    constexpr double bound = 9007199254740992.0; // 2^53
    // Written as a negated `<=` so that a NaN, for which the comparison is false, is refused too.
    // 3.0 passes and gives 3; 2.5 fails the trunc test; 1e300 fails the bound, which also keeps
    // the cast in range.
    if (!(std::fabs(number) <= bound) || std::trunc(number) != number) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    const auto value = find(key);
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->asString());
}

std::optional<JSONValue> Defaults::value(std::string_view key) const {
    return find(key);
}

std::vector<std::string> Defaults::keys() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_)
        out.push_back(key);
    return out;
}

void Defaults::setBool(std::string_view key, bool value) {
    store(key, JSONValue(value));
}

void Defaults::setNumber(std::string_view key, double value) {
    if (!std::isfinite(value)) throw JSONWriteError(value);
    store(key, JSONValue(value));
}

void Defaults::setInteger(std::string_view key, std::int64_t value) {
    store(key, JSONValue(value));
}

void Defaults::setString(std::string_view key, std::string_view value) {
    store(key, JSONValue(value));
}

void Defaults::setValue(std::string_view key, JSONValue value) {
    // The 1 added is the file's outer object. A value of depth 63 makes 64 and is stored; one of
    // depth 64 makes 65 and would be refused by the parser at the next start.
    if (depthOf(value) + 1 > maxDepth)
        throw std::invalid_argument("the setting " + std::string(key) + " is nested too deep to store");
    store(key, std::move(value));
}

void Defaults::remove(std::string_view key) {
    store(key, std::nullopt);
}

void Defaults::store(std::string_view key, std::optional<JSONValue> value) {
    std::lock_guard guard(lock_);
    // Works on a copy, so a throw while serialising or from the size check leaves `values_`
    // untouched.
    auto next = values_;
    if (value)
        next.insert_or_assign(std::string(key), std::move(*value));
    else
        next.erase(std::string(key));
    std::vector<std::pair<std::string, JSONValue>> members(next.begin(), next.end());
    // Throws for a number with no JSON form before anything changes.
    auto bytes = JSONValue::makeObject(std::move(members)).prettyData();
    if (bytes.size() > maxFileBytes)
        throw std::length_error("the setting " + std::string(key) + " would make " + file_.string() +
                                " larger than its limit");
    values_ = std::move(next);
    // Handed over under the lock, so the writer sees the changes in the order they were made.
    if (writer_) writer_->save(std::move(bytes));
}

void Defaults::flush() {
    // Takes no lock: `writer_` is set in the constructor and not replaced afterwards.
    if (writer_) writer_->flush();
}

} // namespace rovancore
