// The race map download under a fake fetcher: each way a transfer or a check ends, with the sentence
// the user sees and whether the transfer was cancelled. The time limit is driven by hand: the
// wait that stands for the clock returns "time's up" once the reader is stalled in `next`. Then the
// every-book package fetched over HTTPS from a server on loopback with the real fetcher.
#include "RovanCore/Maps/RaceMapDownload.hpp"

#include "RovanCore/Platform/HttpClient.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/HttpsFolderServer.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/EveryBookPackage.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// A fetcher whose transfer is scripted: a status, a declared length, chunks, and optionally a
// `next` that stalls until the transfer is cancelled. It counts what the download asked of it.
struct FakeTransfer {
    std::int64_t status = 200;
    // Left unset, the response declares no length and the limit can be met only by counting
    // chunks.
    std::optional<std::int64_t> declaredLength;
    std::vector<Bytes> chunks;
    bool stallAfterChunks = false;
    std::function<void()> failNext; // throws instead of the next chunk

    // Atomic because a stalled `next` holds its thread until `cancel` is called from another one,
    // and the test's thread reads the counts.
    std::atomic<int> fetches{0};
    std::atomic<int> nextCalls{0};
    std::atomic<int> cancels{0};

    // The mutex guards `cancelled` and `stalled`, and `changed` is notified when either is set.
    // Both waits test their flag under the lock, so a flag set before the wait began isn't missed.
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool stalled = false;

    // The fetcher and the closures in its response hold a pointer to this object, so it must
    // outlive the download. Each fetch starts again at the first chunk.
    RaceMapDownload::Fetcher fetcher() {
        return [this](const URL&, std::stop_token) {
            ++fetches;
            RaceMapDownload::Response response;
            response.status = status;
            response.declaredLength = declaredLength;
            // Shared, so that copies of the `next` function go on from one common position instead
            // of each handing out the first chunk again.
            auto at = std::make_shared<std::size_t>(0);
            response.next = [this, at]() -> std::optional<Bytes> {
                ++nextCalls;
                if (failNext) failNext();
                if (*at < chunks.size()) return chunks[(*at)++];
                if (!stallAfterChunks) return std::nullopt;
                std::unique_lock lock(mutex);
                // Set and announced before the wait: the hand-driven clock and the stopping thread
                // both hold back until they see it, which makes the stall certain before the time
                // runs out or the stop comes.
                stalled = true;
                changed.notify_all();
                changed.wait(lock, [&] { return cancelled; });
                // A cancelled body ends in an error, not in a normal end. The download has to turn
                // it into its own time-limit sentence or into Cancelled, so this text must not
                // surface in the tests that stall.
                throw std::runtime_error("the transfer was stopped");
            };
            response.cancel = [this] {
                ++cancels;
                const std::lock_guard lock(mutex);
                cancelled = true;
                changed.notify_all();
            };
            return response;
        };
    }

    // A clock that runs out once the reader waits in a stalled `next` (or the wait is stopped).
    bool runOutWhenStalled(std::stop_token stop) {
        // A stop request doesn't wake a condition variable by itself, so the callback does. It
        // must be made before the lock below: if stop was already requested, it runs at once on
        // this thread and would block on a mutex held here. On the way out the lock is released
        // first, and then the callback's destructor can wait for a run still in progress without a
        // deadlock.
        const std::stop_callback onStop(stop, [&] {
            const std::lock_guard lock(mutex);
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stalled || stop.stop_requested(); });
        // True means the time is up; false means the wait was stopped before the reader stalled.
        return stalled;
    }
};

Bytes bytesOf(std::size_t count, std::uint8_t fill = 'x') {
    // Parentheses are needed: braces would make a list of two bytes instead of `count` copies of
    // `fill`.
    return Bytes(count, fill);
}

// A report of the given issues for a package of the given content hash (first byte, rest zero).
MapReport reportWith(std::vector<MapIssue> issues, std::optional<std::uint8_t> hashStart = 0xab) {
    MapReport report;
    // Passing nullopt gives a report without a content hash, the state of a download that couldn't
    // be read as a package. The default gives the id "ab" followed by 62 zeros.
    if (hashStart) {
        voveravu::Digest32 hash{};
        hash[0] = *hashStart;
        report.contentHash = hash;
    }
    report.issues = std::move(issues);
    return report;
}

// One download with its settings and a record of what it asked. Set the fields before calling
// fetch(), which builds its parts and callbacks from them; those callbacks point back into this
// object.
struct Download {
    FakeTransfer transfer;
    std::int64_t limit = 1000;
    // Long enough that a test which isn't about time never meets the limit.
    std::chrono::nanoseconds timeLimit = std::chrono::hours(1);
    MapReport report = reportWith({});
    bool wanted = true;
    int wantsCalls = 0;
    std::string askedFor;
    bool drivenClock = false;
    std::stop_source caller;

    // Starts from the standard parts and swaps in the scripted check, and the hand-driven clock
    // when it is asked for, so the rest of the download runs as it normally does.
    RaceMapDownload::Parts parts() {
        auto standard = RaceMapDownload::Parts::standard();
        if (drivenClock)
            standard.wait = [this](std::stop_token stop, std::chrono::nanoseconds) {
                // The duration is ignored, so even a limit of 120 seconds is over as soon as the
                // reader stalls.
                return transfer.runOutWhenStalled(stop);
            };
        // The downloaded bytes don't matter here: the verdict is the report set on this object.
        standard.check = [this](voveravu::ByteView) { return report; };
        return standard;
    }

    // The address must parse, because the result is dereferenced unchecked. Addresses that the
    // download should refuse still have to be ones URL::parse accepts.
    RaceMapDownload::Fetched fetch(const std::string& address) {
        const auto wants = [this](std::string_view id) {
            ++wantsCalls;
            // Copied, because the view need not outlive the call.
            askedFor = std::string(id);
            return wanted;
        };
        return RaceMapDownload::fetch(*URL::parse(address), wants, limit, timeLimit, transfer.fetcher(),
                                      caller.get_token(), parts());
    }

    // The failure's sentence, or "" when the download succeeded.
    std::string failure(const std::string& address = "https://127.0.0.1/map.rovanwad") {
        // Just a Failure is turned into text. An error of another kind passes through and fails
        // the test that didn't expect it.
        try {
            fetch(address);
            return "";
        } catch (const RaceMapDownload::Failure& failure) {
            return failure.message();
        }
    }
};

const std::string badAddress = "The map's address isn't an https link, so Rovan won't download it.";

} // namespace

TEST(RaceMapDownload, AddressesThatAreNotHttpsAreRefusedWithoutAFetch) {
    // Two wrong schemes, an https address with an empty host and one with no host part at all. A
    // count of 0 fetches shows the refusal comes before the network is touched.
    for (const std::string address : {"http://127.0.0.1/map.rovanwad", "https:///map.rovanwad",
                                      "https:map.rovanwad", "ftp://127.0.0.1/map.rovanwad"}) {
        Download run;
        EXPECT_EQ(run.failure(address), badAddress) << address;
        EXPECT_EQ(run.transfer.fetches.load(), 0) << address;
    }
    // The scheme counts whatever its case, so this one is fetched.
    Download upper;
    upper.transfer.chunks = {bytesOf(10)};
    EXPECT_EQ(upper.failure("HTTPS://127.0.0.1/map.rovanwad"), "");
    EXPECT_EQ(upper.transfer.fetches.load(), 1);
}

TEST(RaceMapDownload, StatusOtherThan200IsRefusedAndCancelled) {
    // 206 is a success code too, but it stands for part of a file, so it is refused like 404.
    for (const std::int64_t status : {404, 206}) {
        Download run;
        run.transfer.status = status;
        run.transfer.chunks = {bytesOf(10)};
        EXPECT_EQ(run.failure(), "The map's address answered " + std::to_string(status) +
                                     ", not the file. Check the link with whoever made the race.");
        EXPECT_EQ(run.transfer.cancels.load(), 1);
        // The body isn't read once the status has ruled it out.
        EXPECT_EQ(run.transfer.nextCalls.load(), 0);
    }
}

TEST(RaceMapDownload, SizeLimit) {
    // The sentence gives the limit in whole units of 1,048,576 bytes, rounded down: 25,165,824 is
    // 24, while 1000 and 1,048,575 both give 0.
    const auto over = [](int mb) {
        return "The download is over " + std::to_string(mb) +
               " MB, more than a map can be, so Rovan stopped it.";
    };
    // A declared length over the limit is enough to refuse, before `next` is called, even though
    // just ten bytes would come. A declared length equal to the limit passes, and the ten bytes
    // that arrive aren't held against it. Without one the chunks are added up: 400 + 600 = 1000 is
    // still allowed, and one byte more is not.
    struct Case {
        const char* what;
        std::int64_t limit;
        std::optional<std::int64_t> declared;
        std::vector<std::size_t> chunks;
        std::string failure; // "" for a download that goes through
        int nextCalls;       // -1: any
    } cases[] = {
        {"declared one over", 25'165'824, 25'165'825, {10}, over(24), 0},
        {"declared exactly", 25'165'824, 25'165'824, {10}, "", -1},
        {"exactly the limit", 1000, std::nullopt, {400, 600}, "", -1},
        {"one byte more", 1000, std::nullopt, {400, 600, 1}, over(0), -1},
        {"one byte more at once", 1000, std::nullopt, {1001}, over(0), -1},
        {"a limit under 1 MiB", 1'048'575, std::nullopt, {1'048'576}, over(0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Download run;
        run.limit = c.limit;
        run.transfer.declaredLength = c.declared;
        for (const std::size_t size : c.chunks)
            run.transfer.chunks.push_back(bytesOf(size));
        EXPECT_EQ(run.failure(), c.failure);
        // A refused transfer is cancelled exactly once; a body read to its end is not cancelled.
        EXPECT_EQ(run.transfer.cancels.load(), c.failure.empty() ? 0 : 1);
        if (c.nextCalls >= 0) {
            EXPECT_EQ(run.transfer.nextCalls.load(), c.nextCalls);
        }
    }
}

TEST(RaceMapDownload, TimeLimitCancelsAStalledTransfer) {
    // The sentence gives whole seconds, so 1.5 s reads as "1". The second case ties the sentence
    // to the limit used in earnest, 120 seconds.
    for (const auto& [limit, seconds] :
         {std::pair{std::chrono::nanoseconds(1'500'000'000), "1"},
          std::pair{std::chrono::nanoseconds(RaceMapDownload::timeLimit), "120"}}) {
        Download run;
        run.drivenClock = true;
        run.timeLimit = limit;
        run.transfer.chunks = {bytesOf(10)};
        run.transfer.stallAfterChunks = true;
        EXPECT_EQ(run.failure(), std::string("The download took too long (over ") + seconds +
                                     " seconds), so Rovan stopped it.");
        // At least one, because the count on this path isn't part of the rule; what matters is
        // that the stalled reader was released.
        EXPECT_GE(run.transfer.cancels.load(), 1);
        // Bytes of an unfinished body never get as far as being checked or asked about.
        EXPECT_EQ(run.wantsCalls, 0);
    }
}

TEST(RaceMapDownload, ErrorsOfTheFetcherAndTheBodyGoUpUnchanged) {
    Download fetcherFails;
    // Throws before there is a response, so there is nothing to cancel. The Download beside it
    // lends just its parts; its own transfer isn't used.
    const RaceMapDownload::Fetcher refusing = [](const URL&, std::stop_token) -> RaceMapDownload::Response {
        throw std::runtime_error("no route to the host");
    };
    try {
        RaceMapDownload::fetch(
            *URL::parse("https://127.0.0.1/m"), [](std::string_view) { return true; }, 1000,
            std::chrono::hours(1), refusing, {}, fetcherFails.parts());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no route to the host");
    }

    Download bodyFails;
    bodyFails.transfer.failNext = [] { throw std::runtime_error("the connection was reset"); };
    try {
        bodyFails.fetch("https://127.0.0.1/m");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the connection was reset");
    }
    // An error in the middle of the body still gives the transfer up, once, before it travels on.
    EXPECT_EQ(bodyFails.transfer.cancels.load(), 1);
}

TEST(RaceMapDownload, TheCallersStopCancelsTheTransfer) {
    Download run;
    run.transfer.stallAfterChunks = true;
    // Waits for the stall, so the stop arrives while the download is blocked in the body and not
    // before it has begun.
    std::thread stopper([&] {
        {
            std::unique_lock lock(run.transfer.mutex);
            run.transfer.changed.wait(lock, [&] { return run.transfer.stalled; });
        }
        // Outside the block above on purpose: request_stop runs the stop callbacks on this thread,
        // and one that reached `cancel` would lock the same mutex.
        run.caller.request_stop();
    });
    EXPECT_THROW(run.fetch("https://127.0.0.1/m"), RaceMapDownload::Cancelled);
    stopper.join();
    EXPECT_GE(run.transfer.cancels.load(), 1);
    EXPECT_EQ(run.wantsCalls, 0);
}

TEST(RaceMapDownload, TheCheckDecides) {
    const auto error = [](std::string path, std::string message) {
        return MapIssue::error(std::move(path), std::move(message));
    };
    const auto warning = MapIssue::warning("author.key", "unsigned");
    const std::string differs = "The download is a different map (0123456789ab\u2026) from the one this race "
                                "is on, so it wasn't added. Ask whoever made the race for the right file.";
    MapReport otherMap = reportWith({});
    // The sentence shows the first six bytes as twelve hex digits, 0123456789ab, so the cd and ef
    // after them must not appear.
    otherMap.contentHash = voveravu::Digest32{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

    // The cases fix the order of the verdicts. Without a content hash the download can't be
    // opened, and the first error, if there is one, says why. Next comes whether the map is the
    // wanted one, which beats errors in the report. Last come the errors of the right map:
    // warnings are passed over, the first three of five are joined, and an empty path leaves no
    // "path: " in front. Warnings alone let the map through.
    struct Case {
        const char* what;
        MapReport report;
        bool wanted;
        std::string failure;
    } cases[] = {
        {"not a package", MapReport(error("", "this isn't a zip (it's too short)")), true,
         "The download isn't a map Rovan can open: this isn't a zip (it's too short)"},
        {"no content hash and a path", reportWith({error("map.json", "is missing")}, std::nullopt), true,
         "The download isn't a map Rovan can open: map.json: is missing"},
        {"no content hash, no error", reportWith({warning}, std::nullopt), true,
         "The download isn't a map Rovan can open: it can't be read"},
        {"another map", otherMap, false, differs},
        {"another map with errors", reportWith({error("a", "b")}), false,
         "The download is a different map (ab0000000000\u2026) from the one this race is on, so it wasn't "
         "added. Ask whoever made the race for the right file."},
        {"five errors",
         reportWith({warning, error("", "one"), error("two.json", "two"), warning,
                     error("three.json x.y", "three"), error("4", "four"), error("5", "five")}),
         true, "The race's map doesn't check out: one \u00b7 two.json: two \u00b7 three.json x.y: three"},
        {"warnings only", reportWith({warning}), true, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Download run;
        run.transfer.chunks = {bytesOf(7), bytesOf(5)};
        run.report = c.report;
        run.wanted = c.wanted;
        EXPECT_EQ(run.failure(), c.failure);
        EXPECT_EQ(run.transfer.cancels.load(), 0); // the body was complete
        // Without a hash there is no id to ask about, so the question isn't put.
        EXPECT_EQ(run.wantsCalls, c.report.contentHash ? 1 : 0);
        if (c.report.contentHash) {
            // The id asked about is the full hex of the hash, not the shortened form in the
            // sentence.
            EXPECT_EQ(run.askedFor, voveravu::hex(*c.report.contentHash));
        }
    }
}

TEST(RaceMapDownload, AHandedBackMapCarriesItsReportSizeAndHost) {
    Download run;
    run.transfer.chunks = {bytesOf(7), bytesOf(5)};
    run.report = reportWith({MapIssue::warning("author.key", "unsigned")});
    const auto fetched = run.fetch("HTTPS://Race.Example.ORG:8443/Maps/One.rovanwad");
    // The two chunks together, 7 + 5. Below, the host is lowered and loses its port, while the URL
    // keeps its spelling.
    EXPECT_EQ(fetched.bytes, 12);
    EXPECT_EQ(fetched.host, "race.example.org");
    EXPECT_EQ(fetched.url.string(), "HTTPS://Race.Example.ORG:8443/Maps/One.rovanwad");
    EXPECT_EQ(fetched.id(), "ab" + std::string(62, '0'));
    EXPECT_EQ(fetched.report.issues.size(), 1u);

    EXPECT_EQ(RaceMapDownload::host(*URL::parse("https://MiXeD.Case.Host/x")), "mixed.case.host");
    // With no host to name, the whole address stands in for it.
    EXPECT_EQ(RaceMapDownload::host(*URL::parse("https:map.rovanwad")), "https:map.rovanwad");
    EXPECT_EQ((RaceMapDownload::Fetched{MapReport(), 0, "", *URL::parse("https://h/")}.id()), "");
}

TEST(RaceMapDownload, TheStandardCheckReportsBytesThatAreNotAZip) {
    const MapReport report = RaceMapDownload::Parts::standard().check(bytesOf(5));
    // Asserted, because the next line reads the first issue.
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0], MapIssue::error("", "this isn't a zip (it's too short)"));
    EXPECT_FALSE(report.contentHash);
}

TEST(RaceMapDownload, TheEveryBookPackageOverHttpsOnLoopback) {
    rovantest::TempDir dir;
    rovantest::HttpsFolderServer server(dir.path);
    if (!server.skipReason.empty()) GTEST_SKIP() << server.skipReason;
    // The client is given the server's own CA file, so that the HTTPS connection to loopback can
    // be verified.
    CurlHttpClient client({server.caFile, {}});

    const MapWad wad = rovantest::everyBookPackage();
    const Bytes zip = wad.zipped();
    // The file holds a whole HTTP response, status line and headers included, ahead of the
    // package's bytes. The length must match the zip exactly, and building the string from
    // iterators keeps the zero bytes inside it.
    rovantest::writeText(dir.path / "map.rovanwad",
                         "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                             std::to_string(zip.size()) + "\r\n\r\n" + std::string(zip.begin(), zip.end()));
    rovantest::writeText(dir.path / "to-plain.rovanwad",
                         "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(server.port) +
                             "/map.rovanwad\r\n\r\n");

    const auto fetch = [&](const std::string& file) {
        // The real id test, size limit, time limit and fetcher. The empty braces are a stop token
        // that never stops, and the parts keep their default.
        return RaceMapDownload::fetch(
            *URL::parse(server.address(file)), [&](std::string_view id) { return id == wad.contentID(); },
            RaceMapDownload::maxBytes, RaceMapDownload::timeLimit, RaceMapDownload::fetcher(client), {});
    };
    const auto fetched = fetch("map.rovanwad");
    EXPECT_EQ(fetched.id(), wad.contentID());
    EXPECT_EQ(fetched.bytes, static_cast<std::int64_t>(zip.size()));
    EXPECT_EQ(fetched.host, "127.0.0.1");
    EXPECT_TRUE(fetched.report.ok()) << fetched.report.issues.size();
    ASSERT_TRUE(fetched.report.wad);
    // The package read back from the download equals the one that was zipped, so nothing was lost
    // on the way.
    EXPECT_EQ(*fetched.report.wad, wad);

    // A redirect to plain http is the client's refusal, handed up unchanged.
    try {
        fetch("to-plain.rovanwad");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
        // The error keeps its HttpError type instead of becoming a Failure with a sentence for the
        // user.
        EXPECT_EQ(error.reason, HttpError::Reason::badAddress) << error.what();
    }
}
