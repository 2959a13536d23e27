#include "RovanCore/Platform/SecretStore.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rovancore {

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// An object whose members are all texts; none for anything else. Nothing of the bytes goes into
// a message: a parser's message may quote them.
std::optional<Values> parsed(const voveravu::Bytes& bytes) {
    JSONParseLimits limits;
    limits.depth = 2;
    limits.stringBytes = static_cast<std::int64_t>(FileSecretStore::maxFileBytes);
    try {
        const JSONValue document = JSONValue::parse(bytes, limits);
        if (!document.isObject()) return std::nullopt;
        Values out;
        for (const auto& member : document.members()) {
            if (!member.value().isString()) return std::nullopt;
            out.insert_or_assign(std::string(member.key()), std::string(member.value().asString()));
        }
        return out;
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

// The file as it stands, a link not followed; none when it is absent or can't be looked at (the
// read that follows says why).
std::optional<struct stat> standingFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    return st;
}

void refuseForeign(const std::filesystem::path& file) {
    const std::optional<struct stat> st = standingFile(file);
    if (!st) return;
    if (S_ISLNK(st->st_mode))
        throw SecretStoreError("the secret store " + file.string() +
                               " is a symbolic link, not a file of its own, so it is left alone");
    if (S_ISREG(st->st_mode) && st->st_uid != ::geteuid())
        throw SecretStoreError("the secret store " + file.string() +
                               " belongs to another user, so it is left alone");
}

void refuseOpen(const std::filesystem::path& file) {
    const std::optional<struct stat> st = standingFile(file);
    if (st && S_ISREG(st->st_mode) && (st->st_mode & 077) != 0)
        throw SecretStoreError(
            "the secret store " + file.string() +
            " can be read by other users and its mode can't be set to 0600, so it is left alone");
}

} // namespace

std::filesystem::path FileSecretStore::standardFile(const AppFolders& folders) {
    return folders.config / fileName;
}

FileSecretStore::FileSecretStore(std::filesystem::path file, voveravu::FileLog log) : file_(std::move(file)) {
    // Only a file of our own is the store: read through a link, the secrets would be wherever it
    // points (at whatever mode that file has), and a save would replace the link and leave them there.
    refuseForeign(file_);
    voveravu::AtomicFile::keepSecret(file_, log);
    refuseOpen(file_);
    const voveravu::FileRead read = voveravu::AtomicFile::readKept(file_, maxFileBytes);
    if (read.status == voveravu::FileRead::Status::absent) return;
    if (read.status == voveravu::FileRead::Status::ok) {
        if (std::optional<Values> values = parsed(read.bytes)) {
            values_ = std::move(*values);
            return;
        }
    }
    const std::string why = read.status == voveravu::FileRead::Status::ok
                                ? "not a secret store: expected a JSON object of texts"
                                : "not a secret store: " + read.error.message();
    if (!voveravu::moveAside(file_, why, log))
        throw SecretStoreError("the secret store " + file_.string() +
                               " can't be read and can't be moved aside, so it is left alone");
}

std::optional<std::string> FileSecretStore::get(std::string_view name) const {
    const std::lock_guard guard(lock_);
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void FileSecretStore::set(std::string_view name, std::string_view value) {
    // The file holds JSON texts, which would repair a value that is not UTF-8 into another one.
    if (name.empty() || !voveravu::isASCII(name) || !voveravu::isValidUTF8(value))
        throw SecretStoreError("a secret's name must be ASCII and its value UTF-8 text");
    const std::lock_guard guard(lock_);
    Values next = values_;
    next.insert_or_assign(std::string(name), std::string(value));
    save(std::move(next));
}

void FileSecretStore::remove(std::string_view name) {
    const std::lock_guard guard(lock_);
    const auto found = values_.find(name);
    if (found == values_.end()) return;
    Values next = values_;
    next.erase(std::string(name));
    save(std::move(next));
}

void FileSecretStore::save(Values next) {
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& [name, value] : next)
        members.emplace_back(name, JSONValue(value));
    const std::vector<std::uint8_t> bytes = JSONValue::makeObject(std::move(members)).prettyData();
    if (bytes.size() > maxFileBytes)
        throw SecretStoreError("the secret store " + file_.string() + " would grow over its limit");
    if (const std::error_code error =
            voveravu::AtomicFile::write(file_, bytes, voveravu::AtomicFile::Access::secret))
        throw SecretStoreError("could not save " + file_.string() + ": " + error.message());
    values_ = std::move(next);
}

} // namespace rovancore
