/*
 * Decides when headless snapshots are taken, which pictures one pass draws and the second
 * picture's file name. `SnapshotSchedule::read` turns the launch arguments into a schedule,
 * `SnapshotPass::of` maps the pane shown to one or two pictures, and `busiestPeerCourse` picks a
 * course from the merged peers. No state is kept between calls.
 */
#include "Monitor/SnapshotPlan.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <map>
#include <vector>

namespace monitor {

namespace {

// `instead` words what happens without the value. It goes into the warning, so it must match what
// the caller then does.
std::optional<double> wait(const LaunchArguments& arguments, std::string_view name,
                           std::string_view instead) {
    const auto seconds = arguments.number(name, instead);
    if (!seconds) return std::nullopt;
    if (*seconds > SnapshotSchedule::longestWait) {
        arguments.warn(name, voveravu::fixedText(*seconds, 0), "too long to wait for", instead);
        return std::nullopt;
    }
    return seconds;
}

} // namespace

std::optional<SnapshotSchedule> SnapshotSchedule::read(const LaunchArguments& arguments) {
    // Without a path no other option is read, so a lone delay or interval brings no warning from
    // here.
    auto path = arguments.value("-snapshot", "no snapshots are taken");
    if (!path) return std::nullopt;
    SnapshotSchedule schedule;
    schedule.path = std::move(*path);
    schedule.delay =
        wait(arguments, "-snapshot-delay", "the first snapshot comes after 25 s").value_or(defaultDelay);
    schedule.every = wait(arguments, "-snapshot-every", "one snapshot is taken");
    return schedule;
}

SnapshotPass SnapshotPass::of(const std::optional<Pane>& pane, const std::string& path) {
    SnapshotPass pass;
    switch (pane.value_or(Pane::overview).kind) {
    case Pane::Kind::live:
        pass.first = SnapshotPicture::liveBoard;
        pass.second = SnapshotPicture::records;
        pass.secondPath = secondPicturePath(path, "-records.png");
        break;
    case Pane::Kind::map:
        pass.first = SnapshotPicture::networkOverview;
        pass.second = SnapshotPicture::busiestCourse;
        pass.secondPath = secondPicturePath(path, "-course.png");
        break;
    case Pane::Kind::records:
        pass.first = SnapshotPicture::records;
        break;
    case Pane::Kind::ledger:
        pass.first = SnapshotPicture::ledger;
        break;
    case Pane::Kind::bots:
        pass.first = SnapshotPicture::bots;
        break;
    case Pane::Kind::riders:
    case Pane::Kind::races:
    case Pane::Kind::network:
    case Pane::Kind::activity:
        pass.first = SnapshotPicture::pane;
        break;
    default:
        pass.first = SnapshotPicture::monitor;
        break;
    }
    return pass;
}

std::string secondPicturePath(std::string_view path, std::string_view suffix) {
    constexpr std::string_view png = ".png";
    std::string out(path);
    // The size test comes first, since `substr` would throw on a start that wraps below zero.
    // "run.png" becomes "run-records.png"; "run.PNG" keeps its ending and becomes
    // "run.PNG-records.png".
    if (out.size() >= png.size() && std::string_view(out).substr(out.size() - png.size()) == png)
        out.resize(out.size() - png.size());
    out += suffix;
    return out;
}

std::optional<std::int64_t> busiestPeerCourse(std::span<const rovancore::PeerSnapshot> merged) {
    // Indexes in the order their first rider came, so that equal counts keep the first.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::int64_t> counts;
    for (const auto& peer : merged) {
        if (!peer.card || peer.card->role != rovanwire::PeerCard::Role::rider) continue;
        if (!peer.state || peer.state->map == 0) continue;
        const std::int64_t index = peer.state->map;
        // The count before this rider tells a first appearance. With riders on 5, 3, 3, 5 the
        // order is 5, 3 and both count 2, so 5 wins; walking the map instead would take 3, the
        // smaller index.
        if (counts[index]++ == 0) order.push_back(index);
    }
    std::optional<std::int64_t> best;
    for (const std::int64_t index : order)
        if (!best || counts[index] > counts[*best]) best = index;
    return best;
}

} // namespace monitor
