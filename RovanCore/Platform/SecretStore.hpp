// Where the application keeps live credentials (the plan service's tokens, the interval service's
// API key): texts by name, never in the settings file. The file form keeps one JSON object of
// texts in "secrets.json" of the config folder, beside defaults.json, written whole through a side
// file at mode 0600 (new folders 0700). A desktop keyring is the rider application's business.
// Nothing a store holds is ever logged or put in an error's text. Safe from any thread.
#pragma once

#include "VoverAvu/Support/AtomicFile.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rovancore {

struct AppFolders;

// A secret could not be kept, or a store could not be opened safely. what() names the file and
// the reason, never a secret.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    // Both throw SecretStoreError when the change could not be kept; the store is then as before.
    virtual void set(std::string_view name, std::string_view value) = 0;
    virtual void remove(std::string_view name) = 0;
};

class FileSecretStore final : public SecretStore {
public:
    static constexpr std::string_view fileName = "secrets.json";
    // A larger file is not read (it is moved aside), and a change that would make it larger fails.
    static constexpr std::uint64_t maxFileBytes = 1u << 20;

    static std::filesystem::path standardFile(const AppFolders& folders);

    // Reads the file. An absent file is an empty store. One that exists but cannot be read throws
    // voveravu::UnreadableFile. One that others may read is set to 0600 first. One over the limit
    // or that is not a JSON object of texts is moved aside, with a log line naming both paths, and
    // the store starts empty; when it cannot be moved, SecretStoreError, since a write would
    // replace it. A symbolic link at the name, a file of another user, or one whose mode still lets
    // others read it after the attempt to set 0600, is SecretStoreError naming the file, and is
    // left as it is.
    explicit FileSecretStore(std::filesystem::path file, voveravu::FileLog log = {});

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> get(std::string_view name) const override;
    // The file is written before the call returns. A name is ASCII, not empty; a value UTF-8.
    void set(std::string_view name, std::string_view value) override;
    void remove(std::string_view name) override;

private:
    void save(std::map<std::string, std::string, std::less<>> next);

    std::filesystem::path file_;
    mutable std::mutex lock_;
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace rovancore
