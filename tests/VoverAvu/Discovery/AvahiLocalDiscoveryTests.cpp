// Local discovery against a real Avahi daemon. The tests start their own D-Bus bus (a socket in a
// temporary folder) and an avahi-daemon on it; the daemon runs alone in a fresh network namespace
// with nothing but its loopback link, so no multicast leaves the test. Needs root, dbus-daemon,
// avahi-daemon, avahi-utils and unshare; skips with the reason otherwise.
#include "VoverAvu/Discovery/LocalDiscovery.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using voveravu::Endpoint;
using voveravu::LocalDiscovery;
using namespace std::chrono_literals;

namespace {

constexpr auto patience = 20s;
constexpr std::chrono::milliseconds quickRescan{400};

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A child process with its output in a file; ended (TERM, then KILL) and reaped on destruction.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& outputFile) {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool exited() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 60; ++i) {
            if (exited()) return;
            std::this_thread::sleep_for(50ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Polls `ready` every 50 ms until it holds or `limit` passes.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A D-Bus system bus and an Avahi daemon on it, for the tests of one process.
class AvahiSandbox {
public:
    static std::unique_ptr<AvahiSandbox> make(std::string& why) {
        if (::geteuid() != 0) {
            why = "the daemon's network namespace needs root";
            return nullptr;
        }
        for (const char* tool :
             {"dbus-daemon", "avahi-daemon", "avahi-browse", "avahi-publish", "unshare", "ip"})
            if (!onPath(tool)) {
                why = std::string(tool) + " is not installed (tools/setup installs it)";
                return nullptr;
            }
        // One folder, and so one bus address, per process: libdbus keeps the first address it reads.
        const std::string folder = "/tmp/rovan-avahi-" + std::to_string(::getpid());
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (!std::filesystem::create_directory(folder, error)) {
            why = "cannot make " + folder;
            return nullptr;
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        std::unique_ptr<AvahiSandbox> box(new AvahiSandbox(folder));
        return box->launch(why) ? std::move(box) : nullptr;
    }

    ~AvahiSandbox() {
        avahi_.reset();
        bus_.reset();
        if (hadAddress_)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress_.c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::string& dir() const { return dir_; }
    std::string daemonLog() const { return readFile(dir_ + "/avahi.log"); }

private:
    explicit AvahiSandbox(std::string dir) : dir_(std::move(dir)) {
        const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        hadAddress_ = saved != nullptr;
        if (saved) savedAddress_ = saved;
    }

    bool launch(std::string& why) {
        const std::string socket = dir_ + "/bus";
        std::ofstream(dir_ + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>unix:path="
            << socket
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        // Loopback only, IPv4 only, nothing published but what the test asks for.
        std::ofstream(dir_ + "/avahi.conf") << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
                                               "enable-dbus=yes\nratelimit-interval-usec=1000000\n"
                                               "ratelimit-burst=1000\n[wide-area]\nenable-wide-area=no\n"
                                               "[publish]\npublish-hinfo=no\npublish-workstation=no\n"
                                               "[reflector]\n[rlimits]\n";
        bus_ = std::make_unique<Child>(std::vector<std::string>{"dbus-daemon",
                                                                "--config-file=" + dir_ + "/bus.conf",
                                                                "--nofork", "--nopidfile"},
                                       dir_ + "/dbus.log");
        if (!bus_->started() ||
            !waitFor([&] { return std::filesystem::exists(socket) || bus_->exited(); }, 10s) ||
            !std::filesystem::exists(socket)) {
            why = "dbus-daemon did not start: " + readFile(dir_ + "/dbus.log");
            return false;
        }
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);

        // A private /run keeps the daemon's pid file apart from any daemon of the host.
        const std::string script = "mount -t tmpfs tmpfs /run && ip link set lo up && exec avahi-daemon -f " +
                                   dir_ + "/avahi.conf --no-chroot --no-drop-root --no-rlimits";
        avahi_ = std::make_unique<Child>(
            std::vector<std::string>{"unshare", "--net", "--mount", "sh", "-c", script}, dir_ + "/avahi.log");
        const bool up = avahi_->started() &&
                        waitFor(
                            [&] {
                                return daemonLog().find("Server startup complete") != std::string::npos ||
                                       avahi_->exited();
                            },
                            15s);
        if (!up || avahi_->exited()) {
            why = "avahi-daemon did not start in its namespace: " + daemonLog();
            return false;
        }
        return true;
    }

    std::string dir_;
    bool hadAddress_ = false;
    std::string savedAddress_;
    std::unique_ptr<Child> bus_;
    std::unique_ptr<Child> avahi_;
};

// The node's queue in these tests: work posted from Avahi's thread runs on the test thread.
class TestQueue {
public:
    LocalDiscovery::Post poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
            ready_.notify_all();
        };
    }

    // Runs posted work until `done` holds or `limit` passes; gives `done()` at the end.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, end, [&] { return !work_.empty(); })) return done();
            auto work = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            work();
        }
        return true;
    }
    void runFor(std::chrono::milliseconds span) {
        runUntil([] { return false; }, span);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
};

struct Browsed {
    std::string name;
    std::set<std::string> text;
};

// `\DDD` decimal escapes and `\c` of avahi-browse's parsable names.
std::string unescapeName(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && std::isdigit(static_cast<unsigned char>(in[i + 1]))) {
            out += static_cast<char>(std::stoi(in.substr(i + 1, 3)));
            i += 3;
        } else if (in[i] == '\\' && i + 1 < in.size()) {
            out += in[++i];
        } else {
            out += in[i];
        }
    }
    return out;
}

// The quoted strings of a resolved line's last field: "a=1" "b=2".
std::set<std::string> parseText(const std::string& field) {
    std::set<std::string> out;
    std::string current;
    bool inside = false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (!inside) {
            if (c == '"') inside = true;
        } else if (c == '\\' && i + 1 < field.size()) {
            current += field[++i];
        } else if (c == '"') {
            out.insert(current);
            current.clear();
            inside = false;
        } else {
            current += c;
        }
    }
    return out;
}

// What avahi-browse, resolving, sees of the service type now. It can wait forever on a resolver of
// a service that went away meanwhile, hence the time limit; callers ask again.
std::vector<Browsed> browse() {
    std::vector<Browsed> found;
    FILE* pipe = ::popen("timeout 5 avahi-browse -rpt _rovan._udp 2>/dev/null", "r");
    if (!pipe) return found;
    std::string output;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        output.append(buf, n);
    ::pclose(pipe);
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("=;", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string part;
        for (int i = 0; i < 9 && std::getline(parts, part, ';'); ++i)
            fields.push_back(part);
        std::getline(parts, part); // the text record, which may hold ';'
        if (fields.size() < 9) continue;
        found.push_back({unescapeName(fields[3]), parseText(part)});
    }
    return found;
}

std::optional<Browsed> browsedNamed(const std::string& name) {
    for (auto& b : browse())
        if (b.name == name) return b;
    return std::nullopt;
}

std::string describe(const std::vector<Endpoint>& list) {
    std::string out;
    for (const auto& e : list)
        out += (out.empty() ? "" : " ") + e.description();
    return out;
}

Endpoint ep(const char* text) {
    return Endpoint::fromText(text).value_or(Endpoint{});
}

std::string unique(const std::string& base) {
    return base + "-" + std::to_string(::getpid());
}

class AvahiLocalDiscovery : public ::testing::Test {
protected:
    // The tests of one process share one sandbox; each test uses names of its own.
    static void SetUpTestSuite() { sandbox_ = AvahiSandbox::make(why_); }
    static void TearDownTestSuite() { sandbox_.reset(); }

    void SetUp() override {
        if (!sandbox_) GTEST_SKIP() << "no Avahi sandbox: " << why_;
    }

    // avahi-publish for one service, running until the test ends.
    void publish(const std::string& name, const std::vector<std::string>& text) {
        std::vector<std::string> argv{"avahi-publish", "-s", name, "_rovan._udp", "50000"};
        argv.insert(argv.end(), text.begin(), text.end());
        publishers_.push_back(std::make_unique<Child>(argv, sandbox_->dir() + "/publish-" +
                                                                std::to_string(publishers_.size())));
    }

    static inline std::unique_ptr<AvahiSandbox> sandbox_;
    static inline std::string why_;
    std::vector<std::unique_ptr<Child>> publishers_;
};

} // namespace

// Our record as avahi-browse sees it, an endpoint list cut to one DNS-SD string, re-advertising
// with new endpoints, and the record withdrawn on stop.
TEST_F(AvahiLocalDiscovery, AdvertisementSeenByAvahiBrowse) {
    std::vector<Endpoint> mine{ep("192.168.1.10:50000"), ep("[fd00::1]:50000")};
    for (const char* last : {"1", "2", "3", "4", "5", "6"})
        mine.push_back(ep((std::string("[2001:db8:aaaa:bbbb:cccc:dddd:eeee:") + last + "]:50000").c_str()));
    mine.push_back(ep("10.0.0.5:50000"));
    mine.push_back(ep("203.0.113.7:50000"));
    const std::string cut =
        "e=[2001:db8:aaaa:bbbb:cccc:dddd:eeee:1]:50000,[2001:db8:aaaa:bbbb:cccc:dddd:eeee:2]:50000,"
        "[2001:db8:aaaa:bbbb:cccc:dddd:eeee:3]:50000,[2001:db8:aaaa:bbbb:cccc:dddd:eeee:4]:50000,"
        "[2001:db8:aaaa:bbbb:cccc:dddd:eeee:5]:50000,10.0.0.5:50000,203.0.113.7:50000";

    TestQueue queue;
    std::vector<std::string> found;
    const std::string name = unique("rovan-AB12");
    LocalDiscovery lan(
        "_rovan._udp", name, 50000, "testnet", true, queue.poster(), [&] { return mine; },
        [&](const std::vector<Endpoint>& list) { found.push_back(describe(list)); }, quickRescan);
    lan.start();

    const std::set<std::string> expected{"p=50000", cut, "n=testnet", "v=2"};
    std::optional<Browsed> seen;
    ASSERT_TRUE(waitFor([&] { return (seen = browsedNamed(name)) && seen->text == expected; }, patience))
        << (seen ? "text differs" : "not advertised") << "\n"
        << sandbox_->daemonLog();

    // Our own browser reads the same record back; being our own addresses, each is also offered
    // over loopback.
    std::string readBack;
    for (const auto& e : mine)
        if (cut.find(e.description()) != std::string::npos) readBack += " 127.0.0.1:50000 " + e.description();
    ASSERT_TRUE(queue.runUntil([&] { return !found.empty(); }, patience));
    EXPECT_EQ(" " + found.back(), readBack);

    mine = {ep("10.0.0.9:50000")};
    lan.startListener();
    ASSERT_TRUE(waitFor([&] { return (seen = browsedNamed(name)) && seen->text.count("e=10.0.0.9:50000"); },
                        patience))
        << "record not replaced";
    EXPECT_EQ(seen->text, (std::set<std::string>{"p=50000", "e=10.0.0.9:50000", "n=testnet", "v=2"}));
    EXPECT_TRUE(queue.runUntil([&] { return found.back() == "127.0.0.1:50000 10.0.0.9:50000"; }, patience))
        << found.back();

    lan.stop();
    EXPECT_TRUE(waitFor([&] { return !browsedNamed(name); }, patience)) << "still advertised after stop";
}

// An observer finds what avahi-publish advertises, keeps only its own network's version-2 records,
// reports again at every re-scan, advertises nothing itself, and falls silent on stop.
TEST_F(AvahiLocalDiscovery, ObserverFindsPublishedServices) {
    publish(unique("peer"), {"p=50000", "e=10.0.0.5:50000,,[2001:db8::5]:50000,junk", "n=testnet", "v=2"});
    publish(unique("foreign"), {"p=50000", "e=10.9.9.9:50000", "n=othernet", "v=2"});
    publish(unique("older"), {"p=50000", "e=10.9.9.8:50000", "n=testnet", "v=1"});
    publish(unique("badport"), {"p=70000", "e=10.9.9.7:50000", "n=testnet", "v=2"});

    TestQueue queue;
    std::vector<std::string> found;
    const std::string name = unique("rovan-OBS1");
    // 10.0.0.5 is "ours" here: a node on this machine is offered over loopback first.
    LocalDiscovery lan(
        "_rovan._udp", name, 40000, "testnet", false, queue.poster(),
        [] { return std::vector<Endpoint>{ep("10.0.0.5:40000")}; },
        [&](const std::vector<Endpoint>& list) { found.push_back(describe(list)); }, quickRescan);
    lan.start();

    ASSERT_TRUE(queue.runUntil([&] { return found.size() >= 3; }, patience)) << found.size() << " reports\n"
                                                                             << sandbox_->daemonLog();
    for (const auto& list : found)
        EXPECT_EQ(list, "127.0.0.1:50000 10.0.0.5:50000 [2001:db8::5]:50000");

    std::set<std::string> names;
    for (const auto& b : browse())
        names.insert(b.name);
    for (const char* published : {"peer", "foreign", "older", "badport"})
        EXPECT_TRUE(names.count(unique(published))) << published;
    EXPECT_FALSE(names.count(name)) << "an observer advertises nothing";

    lan.stop();
    const auto reports = found.size();
    queue.runFor(quickRescan * 3);
    EXPECT_EQ(found.size(), reports) << "reported after stop";
}

// Two nodes on one daemon under the same instance name: the second takes Avahi's alternative name
// and each finds the other.
TEST_F(AvahiLocalDiscovery, TwoNodesFindEachOther) {
    TestQueue queue;
    std::vector<std::string> foundA;
    std::vector<std::string> foundB;
    const std::string name = unique("rovan-SAME");
    auto make = [&](std::uint16_t port, const char* address, std::vector<std::string>& found) {
        return std::make_unique<LocalDiscovery>(
            "_rovan._udp", name, port, "testnet", true, queue.poster(),
            [address] { return std::vector<Endpoint>{ep(address)}; },
            [&found](const std::vector<Endpoint>& list) { found.push_back(describe(list)); }, quickRescan);
    };
    auto a = make(50001, "10.1.0.1:50001", foundA);
    auto b = make(50002, "10.1.0.2:50002", foundB);
    a->start();
    b->start();

    auto saw = [](const std::vector<std::string>& found, const std::string& what) {
        for (const auto& list : found)
            if (list.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(queue.runUntil([&] { return saw(foundA, "10.1.0.2:50002") && saw(foundB, "10.1.0.1:50001"); },
                               patience))
        << sandbox_->daemonLog();

    std::set<std::string> names;
    ASSERT_TRUE(waitFor(
        [&] {
            names.clear();
            for (const auto& s : browse())
                names.insert(s.name);
            return names.count(name) && names.count(name + " #2");
        },
        patience));
    EXPECT_TRUE(names.count(name));
    EXPECT_TRUE(names.count(name + " #2"));
    a->stop();
    b->stop();
}
