// The file form of the secret store: its file and folder modes seen by stat, the file read back by
// python3, a bad file moved aside with nothing of it logged, and an unreadable one an error.
#include "RovanCore/Platform/SecretStore.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

struct Folder {
    rovantest::TempDir dir;
    AppFolders folders{dir.path / "config" / "rovan-server", dir.path / "data"};
    fs::path file = FileSecretStore::standardFile(folders);
    std::vector<std::string> lines;
    voveravu::FileLog log() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
    void write(std::string_view bytes) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    std::vector<fs::path> aside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with("secrets.json.bad-"))
                out.push_back(entry.path());
        return out;
    }
};

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

const std::string token = "tok-3f9a1c77e2";
const std::string secretKey = "key-8d0b5e4a61";

} // namespace

TEST(SecretStore, KeepsTextsInAPrivateFileBesideTheSettings) {
    Folder f;
    EXPECT_EQ(f.file, f.folders.config / "secrets.json");
    EXPECT_EQ(f.file.parent_path(), Defaults::standardFile(f.folders).parent_path());
    {
        FileSecretStore store(f.file, f.log());
        EXPECT_FALSE(fs::exists(f.file)); // an absent file is an empty store and stays absent
        EXPECT_EQ(store.get("trainingpeaks.tokens"), std::nullopt);
        store.set("trainingpeaks.tokens", token);
        store.set("intervals.apiKey", secretKey);
        store.set("gone", "x");
        store.remove("gone");
        store.remove("never there");
        EXPECT_EQ(store.get("intervals.apiKey"), secretKey);
    }
    EXPECT_EQ(modeOf(f.file), 0600u);
    EXPECT_EQ(modeOf(f.file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(f.file.parent_path().parent_path()), 0700u);

    FileSecretStore again(f.file);
    EXPECT_EQ(again.get("trainingpeaks.tokens"), token);
    EXPECT_EQ(again.get("intervals.apiKey"), secretKey);
    EXPECT_EQ(again.get("gone"), std::nullopt);
    EXPECT_TRUE(f.lines.empty());

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const auto read = rovantest::runWithInput(
        rovantest::python +
            " -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), sort_keys=True))' " +
            f.file.string(),
        "");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read,
              "{\"intervals.apiKey\": \"" + secretKey + "\", \"trainingpeaks.tokens\": \"" + token + "\"}\n");
}

TEST(SecretStore, AFileOthersMayReadIsMadePrivate) {
    Folder f;
    f.write("{\"a\":\"b\"}");
    fs::permissions(f.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    FileSecretStore store(f.file, f.log());
    EXPECT_EQ(store.get("a"), "b");
    EXPECT_EQ(modeOf(f.file), 0600u);
    EXPECT_EQ(f.lines.size(), 1u);
}

// A file that does not parse, or parses as something else, is moved aside and never overwritten;
// the log line names the files and holds nothing of what was in them.
TEST(SecretStore, ABadFileIsMovedAsideUnlogged) {
    for (const std::string& bytes :
         {"{\"t\":\"" + token + "\"", "{\"t\":\"" + token + "\",\"n\":5}", "[\"" + token + "\"]",
          "\"" + token + "\"", token, std::string("\xff\xfe", 2)}) {
        Folder f;
        f.write(bytes);
        FileSecretStore store(f.file, f.log());
        EXPECT_EQ(store.get("t"), std::nullopt) << bytes;
        EXPECT_FALSE(fs::exists(f.file)) << bytes;
        const std::vector<fs::path> aside = f.aside();
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(rovantest::fileText(aside[0]), bytes);
        ASSERT_EQ(f.lines.size(), 1u) << bytes;
        EXPECT_NE(f.lines[0].find(f.file.string()), std::string::npos) << f.lines[0];
        EXPECT_EQ(f.lines[0].find(token), std::string::npos) << f.lines[0];
        store.set("t", "new");
        EXPECT_EQ(rovantest::fileText(aside[0]), bytes);
        EXPECT_EQ(FileSecretStore(f.file).get("t"), "new");
    }
}

// Something at the file's name that can't be read (a folder, which even root can't read as a
// file) is an error, not an empty store that a later save would write over.
TEST(SecretStore, AnUnreadableFileIsAnError) {
    Folder f;
    fs::create_directories(f.file);
    std::ofstream(f.file / "inside") << token;
    EXPECT_THROW(FileSecretStore(f.file, f.log()), voveravu::UnreadableFile);
    EXPECT_TRUE(fs::is_directory(f.file));
    EXPECT_TRUE(f.aside().empty());
    try {
        FileSecretStore store(f.file, f.log());
        FAIL() << "opened";
    } catch (const voveravu::UnreadableFile& error) {
        EXPECT_EQ(std::string(error.what()).find(token), std::string::npos);
    }
}

// A link at the store's name would have the secrets read from, and left in, wherever it points.
TEST(SecretStore, ALinkIsRefusedAndWhatItPointsAtLeftAlone) {
    Folder f;
    const fs::path target = f.dir.path / "elsewhere.json";
    const std::string old = "{\"t\":\"" + token + "\"}";
    std::ofstream(target) << old;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    fs::create_directories(f.file.parent_path());
    fs::create_symlink(target, f.file);
    try {
        FileSecretStore store(f.file, f.log());
        FAIL() << "opened";
    } catch (const SecretStoreError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find(f.file.string()), std::string::npos) << what;
        EXPECT_EQ(what.find(token), std::string::npos) << what;
    }
    EXPECT_TRUE(fs::is_symlink(f.file));
    EXPECT_EQ(rovantest::fileText(target), old);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_TRUE(f.lines.empty());
}

TEST(SecretStore, AFailedSaveLeavesTheStoreAsItWas) {
    Folder f;
    FileSecretStore store(f.file, f.log());
    store.set("t", token);
    EXPECT_THROW(store.set("bad", std::string("\xff", 1)), SecretStoreError);
    EXPECT_THROW(store.set("", "x"), SecretStoreError);
    // The folder taken away and a file put in its place: the write fails.
    fs::remove_all(f.file.parent_path());
    fs::create_directories(f.file.parent_path().parent_path());
    std::ofstream(f.file.parent_path()) << "not a folder";
    try {
        store.set("u", secretKey);
        FAIL() << "saved";
    } catch (const SecretStoreError& error) {
        EXPECT_EQ(std::string(error.what()).find(secretKey), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find(token), std::string::npos);
    }
    EXPECT_EQ(store.get("u"), std::nullopt);
    EXPECT_EQ(store.get("t"), token);
}
