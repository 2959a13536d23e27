// The watcher's events: crossings and results for the race views, wins and lap records for the
// race book, name reports, hide lists and map ratings, with their lines in the activity log.
#include "Monitor/MonitorModel.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanWire/GameTopic.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

using rovanwire::CrossingMsg;

namespace monitor {

namespace {

// Gives the text back only when it names a rider category, else an empty string, so that other
// text from a peer does not reach the race book as a category.
std::string categoryLetter(std::string_view category) {
    return rovancore::riderCategoryFromRaw(category) ? std::string(category) : std::string();
}

// Exactly 64 ASCII hex digits of either case.
bool isKeyText(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

// Looks among the calendar's category races first and then in the index of heats. No value means
// the race is in neither, which handleResult words as a private race.
std::optional<rovancore::EventSpec> MonitorModel::eventFor(std::uint64_t race) const {
    const double at = now();
    for (const auto& event : rovancore::EventCalendar::events(at, 3, 2))
        for (const auto& copy : event.categoryRaces())
            if (copy.race64() == race) return copy;
    // Some hundred heats a race: looked up in an index made once a minute.
    const auto minute = voveravu::floored<std::int64_t>(at / 60);
    // The minute is rounded down, so a time of 125 seconds belongs to minute 2 and the index
    // stands until 180. The test is for a difference, not for a later minute, so a clock set back
    // rebuilds it too.
    if (heats_.minute != minute) {
        heats_.minute = minute;
        heats_.races.clear();
        // The key and the moved heat can share one call because std::move is only a cast: race64()
        // still reads the whole heat before the map takes it over.
        for (auto& heat : rovancore::EventCalendar::heatsAround(at, heatsBefore, heatsAfter))
            heats_.races.emplace(heat.race64(), std::move(heat));
    }
    // Handed out as a copy, so the caller's event outlasts the next rebuild of the index.
    if (const auto found = heats_.races.find(race); found != heats_.races.end()) return found->second;
    return std::nullopt;
}

// All three tests must agree: the name breaks no rule, the key is not barred, and this name is not
// hidden for this key. handleResult and handleLap ask before a name goes into the race book or the
// log.
bool MonitorModel::passes(const std::string& hex, const std::string& name) const {
    return !rovancore::NameRules::check(name) && !moderation_.isBarred(hex) &&
           !moderation_.hidesName(hex, name);
}

// The branch is chosen by the type the event holds. A type without a branch is ignored without a
// word, so a new kind of event needs its own branch here.
void MonitorModel::handle(const rovancore::NetEvent& event) {
    using rovancore::NetEvent;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, NetEvent::Crossing>) {
                handleCrossing(e.from, e.msg, event.via);
            } else if constexpr (std::is_same_v<E, NetEvent::Result>) {
                handleResult(e.from, e.msg, event.via);
            } else if constexpr (std::is_same_v<E, NetEvent::Lap>) {
                handleLap(e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Report>) {
                handleReport(e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::HideList>) {
                // Only a list that the moderation book adopts changes the version and gets a line;
                // a refused one leaves both as they were.
                if (moderation_.adopt(e.list, rovancore::ModerationBook::maintainerKeys())) {
                    hideListVersion_ = e.list.version;
                    note("eye.slash", "Hide list v" + std::to_string(e.list.version) + " is circulating (" +
                                          std::to_string(e.list.entries.size()) + " entries)");
                }
            } else if constexpr (std::is_same_v<E, NetEvent::Rating>) {
                handleRating(e, event.via);
            } else if constexpr (std::is_same_v<E, NetEvent::Archived>) {
                handleArchived(e);
            }
        },
        event.value);
}

// Repacks the message as a book entry, so that ratings from the network and from the archive go
// the same way through takeRating. The raw item is copied when there is one.
void MonitorModel::handleRating(const rovancore::NetEvent::Rating& rating, const voveravu::Bytes& via) {
    rovancore::RatingBook::Entry entry;
    entry.key = rating.from;
    entry.signedAt = rating.time;
    entry.rating = rating.msg;
    if (rating.raw) entry.raw = *rating.raw;
    takeRating(entry, via);
}

void MonitorModel::handleArchived(const rovancore::NetEvent::Archived& archived) {
    // A rating that every copy of the flood missed reaches the server only as the archive's record
    // of it, caught up from a rider's outbox or another server. The record is the rating's own
    // signed item, so the book takes it by the same rules, and a rating it holds already is no news.
    if (archived.item.topic != rovanwire::toRaw(rovanwire::GameTopic::rating) || !archived.raw) return;
    // A record that does not open as a rating is dropped. The empty `via` means that the charge is
    // worked out from the writer's key alone.
    if (auto entry = rovancore::RatingBook::open(*archived.raw)) takeRating(*entry, {});
}

void MonitorModel::takeRating(const rovancore::RatingBook::Entry& entry, const voveravu::Bytes& via) {
    rovancore::RatingBook& book = ratings_.book;
    // At either of its own limits the book drops an older rating to take this one.
    const bool full = book.count() >= book.maxEntries || book.heldBy(entry.key) >= book.maxPerRider;
    // A refused rating ends here: no charge, no dirty mark and no line in the log.
    if (!book.take(entry, now())) return;
    // `full` was read before the take, since afterwards the count no longer tells whether an older
    // rating made way. The budget is brought up to date before the new entry is charged.
    if (full) syncBudget();
    // Ratings belong to no race, hence the 0. The key is the writer's hex followed by the map, the
    // same form construct() uses for the saved ratings, so one rating has one key in the budget.
    charge(PeerDataBudget::Store::ratings, 0, voveravu::hex(entry.key) + entry.rating.map,
           holdersOf(entry.key, via));
    ratingsDirty_ = true;
    noteRating(entry.rating);
}

// Keeps the crossing within the bounds, lets the calls judge it, charges what was kept and then
// writes a line. A crossing over a bound is dropped whole: the return comes before called(), so it
// can set no first-over time and add no win.
void MonitorModel::handleCrossing(const voveravu::Bytes& from, const CrossingMsg& msg,
                                  const voveravu::Bytes& via) {
    const std::string hex = voveravu::hex(from);
    auto race = crossings_.find(msg.race);
    if (race == crossings_.end()) {
        // The limit holds back new races only; a race already in the table goes on taking
        // crossings when the table is full. The limit on senders below works the same way.
        if (crossings_.size() >= maxRaces) return;
        race = crossings_.emplace(msg.race, RaceCrossings{}).first;
    }
    auto sender = race->second.find(hex);
    if (sender == race->second.end()) {
        if (race->second.size() >= maxSendersPerRace) return;
        sender = race->second.emplace(hex, std::vector<CrossingMsg>{}).first;
    }
    if (sender->second.size() >= maxCrossingsPerSender || crossingCount_ >= maxCrossings) return;
    sender->second.push_back(msg);
    // Counts over all races and senders, so it must rise with each push; restart() sets it back to
    // 0 together with the map.
    ++crossingCount_;
    // Comes before called(), which hands names_ to the calls, so that a sender's name is there
    // from the first crossing if a snapshot has it.
    learnName(from, hex);
    const PeerDataBudget::Holders holders = holdersOf(from, via);
    charge(PeerDataBudget::Store::crossings, msg.race, hex, holders);

    called(from, msg);
    // What the call kept (a first-over time or a finish time) answers to the same holders.
    if (msg.kind == CrossingMsg::Kind::finish) {
        // An entry already charged is not charged again, and one that the calls did not keep is
        // not charged at all.
        if (!budget_.holds({PeerDataBudget::Store::finishTimes, msg.race, hex}))
            if (const auto race = calls_.finishTimes().find(msg.race);
                race != calls_.finishTimes().end() && race->second.contains(hex))
                charge(PeerDataBudget::Store::finishTimes, msg.race, hex, holders);
    } else if (msg.kind != CrossingMsg::Kind::lap) {
        // The key names the segment and the lap but not the sender. When one rider is first over a
        // banner and a second follows, the entry is found held, and it goes on answering to the
        // first rider's holders.
        const std::string segment = CrossingCalls::segmentKey(msg.kind, msg.index, msg.lap);
        if (!budget_.holds({PeerDataBudget::Store::firstOver, msg.race, segment}))
            if (const auto race = calls_.firstOver().find(msg.race);
                race != calls_.firstOver().end() && race->second.contains(segment))
                charge(PeerDataBudget::Store::firstOver, msg.race, segment, holders);
    }

    std::string who;
    if (auto known = names_.find(hex); known != names_.end())
        who = known->second.second + " " + known->second.first;
    else
        who = voveravu::Identity::shortID(from);
    // Laps count from 0 in the message, so a lap of 0 reads "lap 1".
    const std::string lap = " (lap " + std::to_string(msg.lap + 1) + ")";
    switch (msg.kind) {
    case CrossingMsg::Kind::kom:
        note("mountain.2.fill", who + " crossed a summit" + lap);
        break;
    case CrossingMsg::Kind::sprint:
        note("bolt.fill", who + " crossed a sprint banner" + lap);
        break;
    case CrossingMsg::Kind::finish:
        note("flag.checkered", who + " finished in " + rovancore::Format::clock(msg.time));
        break;
    // Silent here: the log line for a lap comes from the lap message, in handleLap.
    case CrossingMsg::Kind::lap:
        break;
    }
}

// Searches the watcher's snapshot and then the relay's, and accepts only a card with the rider
// role. A name once found is not looked up again here; when neither snapshot has it, nothing is
// stored and the sender's next crossing tries again.
void MonitorModel::learnName(const voveravu::Bytes& key, const std::string& hex) {
    if (names_.contains(hex)) return;
    for (const auto* snap : {&snap_, &relaySnap_})
        for (const auto& peer : snap->peers)
            if (peer.key == key && peer.card && peer.card->role == rovanwire::PeerCard::Role::rider) {
                names_[hex] = RiderRow::shownName(key, *peer.card, moderation_);
                return;
            }
}

void MonitorModel::called(const voveravu::Bytes& from, const CrossingMsg& msg) {
    const double at = now();
    // The context holds callbacks that capture `this`, and it is meant for this one call. `at` is
    // read once, so the calls and the commentary work with the same time.
    const CrossingCalls::Context context{
        riders_,
        names_,
        moderation_,
        [this](std::uint64_t race) { return eventFor(race); },
        [this](const RaceBook::Win& win) { return addWin(win); },
        [this, at](std::uint64_t race, std::string_view symbol, std::string text) {
            commentary_.say(race, symbol, std::move(text), at);
        },
        at,
    };
    calls_.called(from, msg, context);
}

// Has two independent halves. The result is first kept for the race view whatever its name or
// course; the win and the log line then need a known course and a name that passes.
void MonitorModel::handleResult(const voveravu::Bytes& from, const rovanwire::ResultMsg& msg,
                                const voveravu::Bytes& via) {
    const std::string hex = voveravu::hex(from);
    auto race = results_.find(msg.race);
    // With the table full, a new race stays unfound: its result is not kept, yet it can still
    // reach the race book and the log below.
    if (race == results_.end() && results_.size() < maxRaces)
        race = results_.emplace(msg.race, std::map<std::string, rovanwire::ResultMsg>{}).first;
    if (race != results_.end()) {
        bool kept = true;
        // A sender's newer result replaces the older one even when the race has its full number of
        // senders; only a new sender is turned away then.
        if (auto held = race->second.find(hex); held != race->second.end())
            held->second = msg;
        else if (race->second.size() < maxSendersPerRace)
            race->second.emplace(hex, msg);
        else
            kept = false;
        if (kept) charge(PeerDataBudget::Store::results, msg.race, hex, holdersOf(from, via));
    }

    const auto design = rovancore::MapLibrary::find(msg.map);
    if (!design || !passes(hex, msg.name)) return;
    const std::string name = rovancore::NameRules::tidy(msg.name);
    const auto mode = rovancore::rideModeFromWireName(msg.mode);
    const std::string modeTitle = mode ? rovancore::title(*mode) : std::string("Race");
    const std::string flag = rovancore::FlagChoice::emojiToShow(msg.flag);

    // A win may come without a time, but a time that is infinite, not a number or negative rules
    // the win out. The log line below is written all the same.
    if (msg.place == 1 && (!msg.time || (std::isfinite(*msg.time) && *msg.time >= 0))) {
        std::string event;
        if (const auto e = eventFor(msg.race)) {
            const auto eventDesign = e->design();
            event = e->title() + " · " + (eventDesign ? eventDesign->name : e->mapID);
        } else {
            // With an unknown mode the title is "Race", so this reads "Private race".
            event = "Private " + rovancore::lowercased(modeTitle);
        }
        RaceBook::Win win;
        // Made from the race alone, not from the sender: everyone who claims to have won race 42
        // produces the id "42|race".
        win.id = std::to_string(msg.race) + "|race";
        win.kind = RaceBook::Win::Kind::race;
        win.at = now();
        win.event = std::move(event);
        win.place = design->name;
        win.name = name;
        win.flag = flag;
        win.category = categoryLetter(msg.category);
        win.time = msg.time;
        win.bot = msg.bot;
        addWin(win);
    }
    std::string line = flag + " " + name + ": " + modeTitle + " on " + design->name;
    if (msg.place) line += ", P" + std::to_string(*msg.place);
    note("trophy.fill", std::move(line));
}

void MonitorModel::handleLap(const voveravu::Bytes& from, const rovanwire::LapMsg& msg) {
    const std::string hex = voveravu::hex(from);
    const auto design = rovancore::MapLibrary::find(msg.map);
    if (!design || !passes(hex, msg.name)) return;
    if (!std::isfinite(msg.lapTime) || !std::isfinite(msg.at)) return;
    const std::string name = rovancore::NameRules::tidy(msg.name);
    const std::string flag = rovancore::FlagChoice::emojiToShow(msg.flag);
    RaceBook::Lap lap;
    lap.name = name;
    lap.flag = flag;
    lap.category = categoryLetter(msg.category);
    lap.time = msg.lapTime;
    lap.avgPower = std::max<std::int64_t>(msg.avgPower, 0);
    lap.at = msg.at;
    // The bot flag is taken from the rider's row in the current list; a sender who is not on it
    // leaves the field at its default.
    const auto row =
        std::find_if(riders_.begin(), riders_.end(), [&](const RiderRow& r) { return r.key == hex; });
    if (row != riders_.end()) lap.bot = row->isBot;

    const std::string clock = rovancore::Format::clock(msg.lapTime);
    // No value means the book did not place the lap, and it compares unequal to 1. A record gets
    // two lines, and since note() puts new lines first, the ordinary one ends up above it.
    if (addLap(lap, design->id) == 1)
        note("trophy.fill", "Lap record on " + design->name + ": " + flag + " " + name + ", " + clock);
    note("stopwatch", flag + " " + name + " lapped " + design->name + " in " + clock);
}

void MonitorModel::handleReport(const voveravu::Bytes& from, const rovanwire::ReportMsg& msg) {
    if (!isKeyText(msg.target)) return;
    const std::string hex = voveravu::hex(from);
    // One reporter counts once for a target: a second report of the same key is dropped even when
    // it gives another reason.
    const bool repeated = std::any_of(reports_.begin(), reports_.end(), [&](const NameReport& report) {
        return report.target == msg.target && report.reporter == hex;
    });
    if (repeated) return;
    const std::string reason(rovanwire::toRaw(msg.reason));
    reports_.insert(reports_.begin(), NameReport{now(), msg.target, hex, reason});
    // New reports go in at the front, so cutting the end drops the oldest.
    if (reports_.size() > maxReports) reports_.resize(maxReports);
    note("exclamationmark.bubble", "A name was reported (" + reason + ")");
}

void MonitorModel::noteRating(const rovancore::RatingMsg& rating) {
    // A ride's riders rate its map at the line together: one line a map a minute, with the count of
    // the ratings in between.
    constexpr double quiet = 60;
    const double at = now();
    // Bounds the table: a new map that arrives when it is full empties it. That loses the counts
    // in progress, and a map noted just before may get a second line within its minute.
    if (ratingLines_.size() >= maxRatingLines && !ratingLines_.contains(rating.map)) ratingLines_.clear();
    RatingLine& line = ratingLines_[rating.map];
    // After a line at 1000, ratings at 1010 and 1059 are only counted; one at 1060 writes a new
    // line that mentions 2 more. The second test keeps a clock that was set back from silencing a
    // map until it catches up.
    if (line.notedAt > at - quiet && line.notedAt <= at) {
        ++line.since;
        return;
    }
    const auto design = rovancore::MapLibrary::find(rating.route);
    // An unknown course is named by the first 12 characters of its map text, or by all of it when
    // shorter.
    std::string text = (design ? MapGroups::place(*design) : "A map (" + rating.map.substr(0, 12) + ")") +
                       " was rated " + std::to_string(rating.stars) + " star" +
                       (rating.stars == 1 ? "" : "s");
    if (line.since > 0)
        text += " (and " + std::to_string(line.since) + " more rating" + (line.since == 1 ? "" : "s") +
                " in the minute before)";
    line = {at, 0};
    note("star.fill", std::move(text));
}

} // namespace monitor
