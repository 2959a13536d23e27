// The training-service clients' worst cases beside a normal call, each through the real web client
// and transport to the loopback HTTPS mock of the tests (tests/Common/service_mock.py), made to lie:
// for each call, its wall time and the process's peak resident memory during it (the kernel's peak
// figure reset before the call), and both as ratios to the normal call of the same client; a call
// given a deadline also prints whether it ended within it. Only loopback is reached.
//
// The normal calls: a month of 30 planned rides of an hour in 20 steps (the interval service's
// inline, the plan service's as structures). The worst: the interval service's calendar of six-hour
// rides of one-second steps (two held, 43,200 steps; then thirteen, past the call's bound), three
// rides whose downloads never come; the plan service's calendar of 2,000 entries of repetition
// blocks 100-fold three deep, one of 30,000 such entries (12 MB), one entry whose structure is one
// very wide object (also given as a text that holds it) or a list of 990,000 empty objects, and a
// reply that never comes.
#include "BenchMemory.hpp"

#include "RovanCore/Links/IntervalsICU.hpp"
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "tests/Common/ServiceMock.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

struct Figures {
    double seconds = 0;
    double peakMiB = 0;
    std::string outcome;
};

Figures measure(const std::function<std::string()>& call) {
    malloc_trim(0);
    bench_support::resetPeak();
    const auto start = std::chrono::steady_clock::now();
    Figures out;
    out.outcome = call();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.peakMiB = bench_support::statusMiB("VmHWM:");
    return out;
}

void print(const char* name, const Figures& f, const Figures& normal, double deadline = 0) {
    std::printf("%-44s %8.3f s %8.1f MiB  time x%-7.2f memory x%-5.2f %s", name, f.seconds, f.peakMiB,
                f.seconds / normal.seconds, f.peakMiB / normal.peakMiB, f.outcome.c_str());
    if (deadline > 0)
        std::printf("  (deadline %.1f s: %s)", deadline, f.seconds <= deadline + 0.25 ? "met" : "PAST");
    std::printf("\n");
}

const std::string key = "Bench-Key-5f2e9a71c0";

std::string zwo(int steps, int seconds) {
    std::string text = "<workout_file><name>Ride</name><workout>";
    for (int i = 0; i < steps; ++i)
        text += "<SteadyState Duration=\"" + std::to_string(seconds) + "\" Power=\"" +
                (i % 2 ? "0.7" : "0.8") + "\"/>";
    return text + "</workout></workout_file>";
}

JSONValue event(std::int64_t id, const std::optional<std::string>& file) {
    std::vector<std::pair<std::string, JSONValue>> members{{"id", id},
                                                           {"start_date_local", "2025-03-09T00:00:00"},
                                                           {"category", "WORKOUT"},
                                                           {"type", "VirtualRide"},
                                                           {"name", "Ride " + std::to_string(id)}};
    if (file) members.emplace_back("workout_file_base64", voveravu::base64Encode(voveravu::view(*file)));
    return JSONValue::makeObject(std::move(members));
}

JSONValue intervals(std::vector<JSONValue> events,
                    std::vector<std::pair<std::string, JSONValue>> answers = {}) {
    return JSONValue::makeObject(
        {{"intervals", JSONValue::makeObject({{"key", key},
                                              {"athlete", "i42"},
                                              {"events", JSONValue::makeArray(std::move(events))},
                                              {"downloads", JSONValue::makeObject({})}})},
         {"answers", JSONValue::makeObject(std::move(answers))}});
}

template <class Call> std::string outcome(Call call) {
    try {
        return call();
    } catch (const std::exception& failure) {
        return std::string("refused: ") + failure.what();
    }
}

const std::string accessToken = "Bench.Access_Token1";

JSONValue step(int seconds) {
    return JSONValue::makeObject(
        {{"Length", JSONValue::makeObject({{"Value", seconds}, {"Unit", "second"}})},
         {"IntensityTarget", JSONValue::makeObject({{"Unit", "percentOfFtp"}, {"Value", 70}})}});
}

JSONValue nested(int levels) {
    JSONValue block = step(1);
    for (int i = 0; i < levels; ++i)
        block = JSONValue::makeObject(
            {{"Type", "repetition"},
             {"Length", JSONValue::makeObject({{"Value", 100}, {"Unit", "repetition"}})},
             {"Steps", JSONValue::makeArray({std::move(block)})}});
    return JSONValue::makeArray({std::move(block)});
}

JSONValue hour() {
    std::vector<JSONValue> steps;
    for (int i = 0; i < 20; ++i)
        steps.push_back(step(180));
    return JSONValue::makeArray(std::move(steps));
}

JSONValue plan(std::size_t count, const JSONValue& structure,
               std::vector<std::pair<std::string, JSONValue>> answers = {}) {
    std::vector<JSONValue> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(JSONValue::makeObject({{"Id", static_cast<std::int64_t>(7000 + i)},
                                                 {"WorkoutDay", "2025-03-09T00:00:00"},
                                                 {"WorkoutType", "Bike"},
                                                 {"Title", "Session"},
                                                 {"Completed", false},
                                                 {"Structure", structure}}));
    return JSONValue::makeObject(
        {{"plan", JSONValue::makeObject({{"access", JSONValue::makeArray({accessToken})},
                                         {"workouts", JSONValue::makeArray(std::move(entries))}})},
         {"answers", JSONValue::makeObject(std::move(answers))}});
}

JSONValue late() {
    return JSONValue::makeObject({{"status", 200}, {"body", "[]"}, {"mode", "late"}, {"seconds", 30}});
}

} // namespace

int main() {
    rovantest::ServiceMock mock;
    if (!mock.skipReason.empty()) {
        std::printf("skipped: %s\n", mock.skipReason.c_str());
        return 0;
    }
    const auto month = "2025-03-01";
    const auto monthEnd = "2025-03-31";

    IntervalsICU::Client icu{*IntervalsICU::Credentials::from(key, "i42"),
                             *URL::parse(rovantest::ServiceMock::serviceHost), mock.transport()};
    const auto icuPlanned = [&](const IntervalsICU::Client& client) {
        return [&client, month, monthEnd] {
            return outcome([&] {
                const auto rides = client.planned(month, monthEnd, 250);
                return std::to_string(rides.workouts.size()) + " rides, " + std::to_string(rides.skipped) +
                       " skipped";
            });
        };
    };
    std::vector<JSONValue> normal;
    for (int i = 0; i < 30; ++i)
        normal.push_back(event(100 + i, zwo(20, 180)));
    mock.setState(intervals(normal));
    (void)measure(icuPlanned(icu)); // the connection's first set-up, out of the figures
    const Figures icuNormal = measure(icuPlanned(icu));
    std::printf("interval service\n");
    print("normal: 30 rides of 20 steps", icuNormal, icuNormal);

    const std::string sixHours = zwo(21'600, 1);
    const auto longRides = [&](int count) {
        std::vector<JSONValue> events;
        for (int i = 0; i < count; ++i)
            events.push_back(event(200 + i, sixHours));
        return events;
    };
    mock.setState(intervals(longRides(2)));
    print("2 rides of 21,600 one-second steps", measure(icuPlanned(icu)), icuNormal);
    mock.setState(intervals(longRides(13)));
    print("13 rides of 21,600 one-second steps", measure(icuPlanned(icu)), icuNormal);

    std::vector<JSONValue> waiting;
    std::vector<std::pair<std::string, JSONValue>> never;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(event(300 + i, std::nullopt));
        never.emplace_back("GET /api/v1/athlete/i42/events/" + std::to_string(300 + i) + "/download.zwo",
                           late());
    }
    mock.setState(intervals(waiting, never));
    IntervalsICU::Client hurried = icu;
    hurried.deadline = std::chrono::milliseconds(3000);
    print("3 downloads that never come, 3 s deadline", measure(icuPlanned(hurried)), icuNormal, 3);

    const std::string host = rovantest::ServiceMock::serviceHost;
    (void)TrainingPeaks::useHosts(TrainingPeaks::Hosts{host, host, host, host});
    TrainingPeaks::Client tp{TrainingPeaks::Environment::sandbox, mock.transport(),
                             [](bool) { return accessToken; }, "Rovan/bench", [](double) {}};
    const auto tpPlanned = [&](const TrainingPeaks::Client& client) {
        return [&client, month, monthEnd] {
            return outcome([&] {
                const auto rides = client.planned(month, monthEnd, 250);
                return std::to_string(rides.workouts.size()) + " rides, " + std::to_string(rides.skipped) +
                       " skipped";
            });
        };
    };
    mock.setState(plan(30, hour()));
    (void)measure(tpPlanned(tp));
    const Figures tpNormal = measure(tpPlanned(tp));
    std::printf("plan service\n");
    print("normal: 30 rides of 20 steps", tpNormal, tpNormal);
    mock.setState(plan(TrainingPeaks::mostEntries, nested(3)));
    print("2,000 entries of 100^3 steps asked", measure(tpPlanned(tp)), tpNormal);
    mock.setState(plan(30'000, nested(3)));
    print("30,000 entries of 100^3 steps asked", measure(tpPlanned(tp)), tpNormal);
    // One entry of a reply's whole size in values: its structure one object of 900,000 members
    // (10 MB), or a list of 990,000 empty objects (2.97 MB).
    // Each is built, handed to the mock and let go before its call, out of the figures.
    const auto wide = [] {
        std::vector<std::pair<std::string, JSONValue>> members;
        members.reserve(900'000);
        for (int i = 0; i < 900'000; ++i)
            members.emplace_back("k" + std::to_string(i), 0);
        return JSONValue::makeObject(std::move(members));
    };
    mock.setState(plan(1, wide()));
    print("1 entry, a structure of 900,000 members", measure(tpPlanned(tp)), tpNormal);
    mock.setState(plan(1, JSONValue(wide().compactString())));
    print("1 entry, the same as a text (11 MB)", measure(tpPlanned(tp)), tpNormal);
    mock.setState(plan(1, JSONValue::makeArray(std::vector<JSONValue>(990'000, JSONValue::makeObject({})))));
    print("1 entry, a structure of 990,000 empty objects", measure(tpPlanned(tp)), tpNormal);
    mock.setState(plan(1, hour(), {{"GET /v2/workouts/2025-03-01/2025-03-31", late()}}));
    TrainingPeaks::Client impatient = tp;
    impatient.deadline = std::chrono::milliseconds(3000);
    print("a calendar that never comes, 3 s deadline", measure(tpPlanned(impatient)), tpNormal, 3);
    return 0;
}
