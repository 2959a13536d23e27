/*
 * Turns reported banner crossings into race book wins and commentary lines. A call first drops
 * reports it can't use and works out the sender's name. A finish is then ranked against the finish
 * times held so far, while a sprint or KOM is looked up on the course and compared with the lowest
 * time held for that segment and lap. Effects leave through the context's functions; the two
 * stores are bounded, and pruning or forgetting makes room in them again.
 */
#include "Monitor/CrossingCalls.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace monitor {

namespace {

using rovanwire::CrossingMsg;

// The length of the white space (line breaks excepted) that `text` starts with at `at`: a space,
// a tab or a Unicode space separator; 0 for anything else.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    static constexpr std::array<std::string_view, 5> wide{"\u00A0", "\u1680", "\u202F", "\u205F", "\u3000"};
    // A position equal to the text's length is allowed and gives an empty rest, so the result is 0
    // and the loop over leading space in trimmed() ends on blank text.
    const std::string_view rest = text.substr(at);
    if (rest.empty()) return 0;
    if (rest[0] == ' ' || rest[0] == '\t') return 1;
    // U+2000 ... U+200A share their first two bytes.
    if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' &&
        static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8A)
        return 3;
    for (std::string_view space : wide)
        if (rest.starts_with(space)) return space.size();
    return 0;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (std::size_t n = spaceAt(text, begin))
        begin += n;
    // The end moves only after a byte that isn't space, so trailing space is cut while space
    // between words stays.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        if (std::size_t n = spaceAt(text, at)) {
            at += n;
        } else {
            ++at;
            end = at;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace

// Any kind other than kom is written as "sprint", so laps and finishes must be sorted out before
// the key is built.
std::string CrossingCalls::segmentKey(CrossingMsg::Kind kind, std::int64_t index, std::int64_t lap) {
    return std::string(kind == CrossingMsg::Kind::kom ? "kom" : "sprint") + "|" + std::to_string(index) +
           "|" + std::to_string(lap);
}

void CrossingCalls::called(const voveravu::Bytes& sender, const CrossingMsg& msg, const Context& context) {
    if (msg.kind == CrossingMsg::Kind::lap) return;
    const std::string key = voveravu::hex(sender);
    if (context.moderation.isBarred(key)) return;
    // NaN would make the comparisons for places and best times meaningless, so it must not reach
    // the stores.
    if (!std::isfinite(msg.time) || msg.time < 0) return;

    const auto row = std::find_if(context.riders.begin(), context.riders.end(),
                                  [&](const RiderRow& rider) { return rider.key == key; });
    // Null when the sender is not among the riders; a finish doesn't need the row, and the segment
    // part checks for it at each use.
    const RiderRow* rider = row == context.riders.end() ? nullptr : &*row;
    std::string name, flag;
    if (auto known = context.names.find(key); known != context.names.end()) {
        name = known->second.first;
        flag = known->second.second;
    } else {
        name = voveravu::Identity::shortID(sender);
    }
    // Without a flag the joined text starts with a space, which the trimming removes.
    const std::string who = trimmed(flag + " " + name);

    if (msg.kind == CrossingMsg::Kind::finish) {
        auto done = finishTimes_.find(msg.race);
        if (done == finishTimes_.end()) {
            // The bound applies to new races alone; those already held go on taking times. Looking
            // up with find first means a refused race leaves no empty entry behind.
            if (finishTimes_.size() >= maxRaces) return;
            done = finishTimes_.emplace(msg.race, std::map<std::string, double>{}).first;
        }
        auto& times = done->second;
        // A rider's first finish stands: a repeat changes nothing and is not announced again.
        if (times.count(key) > 0 || times.size() >= maxFinishersPerRace) return;
        times.emplace(key, msg.time);
        std::int64_t ahead = 0;
        double best = msg.time;
        // The rider's own time is already in the map, but the strict comparison doesn't count it.
        // Equal times share a place: after 100 s and 105 s, another 105 s has one rider ahead and
        // is announced as second, 5 s behind. Places already announced are not corrected when a
        // faster time comes in later.
        for (const auto& [_, time] : times) {
            if (time < msg.time) ++ahead;
            best = std::min(best, time);
        }
        // A calendar race runs one race per category: each has a first over the line.
        const auto event = context.eventFor ? context.eventFor(msg.race) : std::nullopt;
        const std::string inCategory =
            event && event->category ? " of category " + std::string(rovancore::toRaw(*event->category)) : "";
        if (ahead == 0)
            context.say(msg.race, "flag.checkered",
                        who + " crosses the line first" + inCategory + " in " +
                            rovancore::Format::clock(msg.time));
        else
            context.say(msg.race, "flag.checkered",
                        who + " finishes " + RaceCommentary::ordinal(ahead + 1) + ", +" +
                            rovancore::Format::clock(msg.time - best));
        return;
    }

    // A sprint or a KOM.
    if (msg.lap < 0 || msg.lap >= maxLap) return;
    const auto event = context.eventFor ? context.eventFor(msg.race) : std::nullopt;
    rovancore::MapLibrary::Design design = event ? event->design() : nullptr;
    // An event's own design comes first; otherwise the map the sender is riding is used. With
    // neither, the segment index can't be checked and the report is dropped.
    if (!design && rider) design = rovancore::MapLibrary::findIndex(rider->mapIndex);
    if (!design) return;
    const auto& segments = rovancore::MapLap::of(design)->segments();
    const auto segment = std::find_if(segments.begin(), segments.end(),
                                      [&](const rovancore::RaceSegment& s) { return s.id == msg.index; });
    // Unknown segments are turned away before anything is stored, so made-up indexes take no room.
    if (segment == segments.end()) return;
    const std::string place = segment->name;
    std::string title = "Private race";
    if (event) {
        const auto eventDesign = event->design();
        title = event->title() + " · " + (eventDesign ? eventDesign->name : event->mapID);
    }

    const std::string segmentID = segmentKey(msg.kind, msg.index, msg.lap);
    auto race = firstOver_.find(msg.race);
    if (race == firstOver_.end()) {
        if (firstOver_.size() >= maxRaces) return;
        race = firstOver_.emplace(msg.race, std::map<std::string, double>{}).first;
    }
    auto held = race->second.find(segmentID);
    // A held time gives way only to one better by more than the tolerance: against 62.40, a report
    // of 62.395 is ignored and 62.38 replaces it.
    if (held != race->second.end() && !(msg.time < held->second - sameTime)) return;
    const bool fresh = held == race->second.end();
    if (fresh) {
        if (race->second.size() >= maxSegmentsPerRace) return;
        race->second.emplace(segmentID, msg.time);
    } else {
        held->second = msg.time;
    }

    const bool kom = msg.kind == CrossingMsg::Kind::kom;
    RaceBook::Win win;
    // The id holds no rider, so a better time on the same race, segment and lap carries the same
    // id as the win before it.
    win.id = std::to_string(msg.race) + "|" + segmentID;
    win.kind = kom ? RaceBook::Win::Kind::kom : RaceBook::Win::Kind::sprint;
    win.at = context.now;
    win.event = title;
    win.place = place;
    // Messages count laps from 0, the race book from 1.
    win.lap = msg.lap + 1;
    win.name = name;
    win.flag = flag;
    if (rider && rovancore::riderCategoryFromRaw(rider->category)) win.category = rider->category;
    win.time = msg.time;
    if (rider) win.bot = rider->isBot;
    // The answer is not used: the time stays in the store whether or not the book takes the win.
    if (context.addWin) context.addWin(win);

    // A later, better time corrects the win but gets no second commentary line.
    if (!fresh) return;
    if (kom)
        context.say(msg.race, "mountain.2.fill", who + " is first over " + place);
    else
        context.say(msg.race, "bolt.fill", who + " crosses the line first in " + place);
}

void CrossingCalls::prune(const std::set<std::uint64_t>& keep) {
    std::erase_if(firstOver_, [&](const auto& entry) { return keep.count(entry.first) == 0; });
    std::erase_if(finishTimes_, [&](const auto& entry) { return keep.count(entry.first) == 0; });
}

void CrossingCalls::forget(std::uint64_t race, const std::string& key, bool finish) {
    auto& store = finish ? finishTimes_ : firstOver_;
    const auto held = store.find(race);
    if (held == store.end()) return;
    held->second.erase(key);
    // An emptied race is removed so that it no longer counts towards the race bound. After a
    // first-over time is forgotten, the next report for that segment counts as fresh and is
    // announced.
    if (held->second.empty()) store.erase(held);
}

} // namespace monitor
