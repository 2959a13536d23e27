#include "RovanCore/Maps/RaceMapDownload.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Platform/HttpClient.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace rovancore {

namespace {

using voveravu::Bytes;

constexpr std::int64_t bytesPerMB = 1'048'576;

RaceMapDownload::Failure tooBig(std::int64_t limit) {
    return RaceMapDownload::Failure(
        tr({"The download is over %lld MB, more than a map can be, so Rovan stopped it.",
            {limit / bytesPerMB}}));
}

// One transfer with the status and size rules, without the time limit. Every ending but a complete
// body calls the response's cancel; so does a stop of the reader, through the stop callback.
Bytes read(const URL& url, std::int64_t limit, const RaceMapDownload::Fetcher& fetcher,
           std::stop_token stop) {
    RaceMapDownload::Response response = fetcher(url, stop);
    const auto cancel = [&] {
        if (response.cancel) response.cancel();
    };
    if (response.status != 200) {
        cancel();
        throw RaceMapDownload::Failure(
            tr({"The map's address answered %lld, not the file. Check the link with "
                "whoever made the race.",
                {response.status}}));
    }
    if (response.declaredLength && *response.declaredLength > limit) {
        cancel();
        throw tooBig(limit);
    }
    // Runs at once when the reader was stopped before the response came.
    const std::stop_callback onStop(stop, cancel);
    Bytes data;
    for (;;) {
        std::optional<Bytes> chunk;
        try {
            chunk = response.next();
        } catch (...) {
            cancel();
            throw;
        }
        if (stop.stop_requested()) {
            cancel();
            throw RaceMapDownload::Cancelled();
        }
        if (!chunk) return data;
        if (static_cast<std::int64_t>(chunk->size()) > limit - static_cast<std::int64_t>(data.size())) {
            cancel();
            throw tooBig(limit);
        }
        data.insert(data.end(), chunk->begin(), chunk->end());
    }
}

// What the reading thread ended with.
struct Outcome {
    std::mutex mutex;
    bool done = false;
    Bytes body;
    std::exception_ptr error;
};

// The body within the time limit, or the error of the first ending.
Bytes transfer(const URL& url, std::int64_t limit, std::chrono::nanoseconds timeLimit,
               const RaceMapDownload::Fetcher& fetcher, std::stop_token callerStop,
               const RaceMapDownload::Parts& parts) {
    Outcome outcome;
    std::stop_source ended; // the reader finished or the caller gave up: the wait is over
    std::jthread reader([&](std::stop_token stop) {
        Bytes body;
        std::exception_ptr error;
        try {
            body = read(url, limit, fetcher, stop);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(outcome.mutex);
            outcome.done = true;
            outcome.body = std::move(body);
            outcome.error = error;
        }
        ended.request_stop();
    });
    const std::stop_callback callerGaveUp(callerStop, [&] { ended.request_stop(); });
    const bool timedOut = parts.wait(ended.get_token(), timeLimit);
    bool done = false;
    {
        const std::lock_guard lock(outcome.mutex);
        done = outcome.done;
    }
    if (done) {
        reader.join();
        if (outcome.error) std::rethrow_exception(outcome.error);
        return std::move(outcome.body);
    }
    // The loser is stopped, and the download waits for it, so its cancel has run on return.
    reader.request_stop();
    reader.join();
    if (callerStop.stop_requested() || !timedOut) throw RaceMapDownload::Cancelled();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
    throw RaceMapDownload::Failure(
        tr({"The download took too long (over %lld seconds), so Rovan stopped it.", {seconds}}));
}

// An issue as the user reads it: the path, ": " and the message, or the message alone.
std::string written(const MapIssue& issue) {
    return issue.path.empty() ? issue.message : issue.path + ": " + issue.message;
}

bool waitOut(std::stop_token stop, std::chrono::nanoseconds limit) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // A deadline past the clock's range would overflow: a year stands for any longer wait.
    woken.wait_for(lock, stop, std::min(limit, std::chrono::nanoseconds(std::chrono::hours(24 * 365))),
                   [] { return false; });
    return !stop.stop_requested();
}

// The full folder package check, with the standard limits and the built-in maintainer keys.
MapReport checkPackage(voveravu::ByteView body) {
    return MapValidation::checkWadData(body, MapLimits::standard, MapWadLimits::standard,
                                       build::maintainerKeyTexts());
}

} // namespace

std::string RaceMapDownload::Fetched::id() const {
    return report.contentHash ? voveravu::hex(*report.contentHash) : std::string();
}

RaceMapDownload::Parts RaceMapDownload::Parts::standard() {
    return {waitOut, checkPackage};
}

std::string RaceMapDownload::host(const URL& url) {
    return url.host().empty() ? url.string() : gallerytext::lowered(url.host());
}

RaceMapDownload::Fetched RaceMapDownload::fetch(const URL& url, const Wants& wants, std::int64_t limit,
                                                std::chrono::nanoseconds timeLimit, const Fetcher& fetcher,
                                                std::stop_token stop) {
    return fetch(url, wants, limit, timeLimit, fetcher, std::move(stop), Parts::standard());
}

RaceMapDownload::Fetched RaceMapDownload::fetch(const URL& url, const Wants& wants, std::int64_t limit,
                                                std::chrono::nanoseconds timeLimit, const Fetcher& fetcher,
                                                std::stop_token stop, const Parts& parts) {
    if (gallerytext::lowered(url.scheme()) != "https" || url.host().empty())
        throw Failure(tr("The map's address isn't an https link, so Rovan won't download it."));

    const Bytes body = transfer(url, limit, timeLimit, fetcher, std::move(stop), parts);

    // The check isn't the caller's to cancel: once the body is in, it runs to its end.
    MapReport report = parts.check(body);
    if (!report.contentHash) {
        const std::vector<MapIssue> errors = report.errors();
        const std::string reason = errors.empty() ? tr("it can't be read") : written(errors.front());
        throw Failure(tr({"The download isn't a map Rovan can open: %@", {reason}}));
    }
    const std::string id = voveravu::hex(*report.contentHash);
    if (!wants(id))
        throw Failure(tr({"The download is a different map (%@\u2026) from the one this race is on, so it "
                          "wasn't added. Ask whoever made the race for the right file.",
                          {id.substr(0, 12)}}));
    if (!report.ok()) {
        const std::vector<MapIssue> errors = report.errors();
        std::string problems;
        for (std::size_t i = 0; i < errors.size() && i < 3; ++i)
            problems += (i ? " \u00b7 " : "") + written(errors[i]);
        throw Failure(tr({"The race's map doesn't check out: %@", {problems}}));
    }
    return Fetched{std::move(report), static_cast<std::int64_t>(body.size()), host(url), url};
}

RaceMapDownload::Fetcher RaceMapDownload::fetcher(HttpClient& client) {
    return [&client](const URL& url, std::stop_token stop) {
        HttpRequest request;
        request.url = url.string();
        // The download holds the body to its own limit and time; these only keep curl from
        // refusing first.
        request.maxBytes = std::numeric_limits<std::uint64_t>::max();
        request.totalTimeout = std::chrono::hours(1);
        const auto giveUp = std::make_shared<std::atomic<bool>>(false);
        request.cancel = giveUp;
        std::shared_ptr<HttpStream> stream;
        {
            const std::stop_callback onStop(stop, [&] { giveUp->store(true); });
            stream = client.open(request);
        }
        Response response;
        response.status = stream->status();
        if (const auto length = stream->declaredLength())
            response.declaredLength =
                *length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                    ? std::numeric_limits<std::int64_t>::max()
                    : static_cast<std::int64_t>(*length);
        response.next = [stream]() -> std::optional<Bytes> {
            auto chunk = stream->next();
            if (!chunk) return std::nullopt;
            return Bytes(chunk->begin(), chunk->end());
        };
        response.cancel = [stream] { stream->cancel(); };
        return response;
    };
}

} // namespace rovancore
