/*
 * Turns rider rows, map groups and the model's state into finished strings and numbers.
 * OverviewFacts::of is where they come together: it reads the model, runs some of the helpers here
 * and stores the results in a plain struct, so its holder need not go back to the model for them.
 * The other functions work from their arguments alone. Where there is nothing to say they give
 * nullopt or an empty string, which the caller has to check for.
 */
#include "Monitor/OverviewTexts.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/NetworkFacts.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <algorithm>
#include <set>

namespace monitor {

std::string peopleAndBots(const std::vector<RiderRow>& rows) {
    const auto bots = std::count_if(rows.begin(), rows.end(), [](const RiderRow& row) { return row.isBot; });
    const auto people = static_cast<std::int64_t>(rows.size()) - bots;
    return countPhrase(people, "person", "people") + " · " + countPhrase(bots, "bot", "bots");
}

std::string groupsLine(const std::vector<AgeGroup>& groups) {
    std::string out;
    for (const auto& group : groups) {
        if (!out.empty()) out += " · ";
        out += group.label + ' ' + std::to_string(group.people) + "p+" + std::to_string(group.bots) + 'b';
    }
    return out;
}

// Rows are made in the order operators are first met, and the stable sort keeps that order for
// equal counts. With mine "a1", bots of b2, c3, a1, c3, b2 and one naming no operator give a1 1,
// b2 2, c3 2, ? 1. Each row passed in is counted, so the caller must hand over bots only.
std::vector<OperatorRow> botsByOperator(const std::vector<RiderRow>& bots, std::string_view mine) {
    std::vector<OperatorRow> rows;
    for (const auto& bot : bots) {
        const std::string id = bot.botOperator.value_or("?");
        auto found =
            std::find_if(rows.begin(), rows.end(), [&](const OperatorRow& row) { return row.id == id; });
        if (found == rows.end()) {
            rows.push_back({id, 0, id == mine});
            // push_back may have moved the rows, so the iterator is taken anew.
            found = rows.end() - 1;
        }
        ++found->count;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const OperatorRow& a, const OperatorRow& b) {
        if (a.mine != b.mine) return a.mine;
        return a.count > b.count;
    });
    return rows;
}

std::string OverviewTexts::dhtNodes(const rovancore::NetSnapshot& snap) {
    // A bootstrapped table shows its count even when that is 0; dhtOff() only chooses between the
    // two placeholders.
    if (snap.dht.bootstrapped) return std::to_string(snap.dht.nodes);
    return NetworkFacts::dhtOff(snap) ? "off" : "…";
}

std::string OverviewTexts::noBots(rovancore::BotEngine::State::Kind engine) {
    using Kind = rovancore::BotEngine::State::Kind;
    return engine == Kind::preparing || engine == Kind::running ? "Your bots are on their way…"
                                                                : "No bots out. Run some from Your bots.";
}

std::optional<std::string> OverviewTexts::moreOperators(std::size_t operators) {
    // The early return also keeps the unsigned subtraction below from wrapping round.
    if (operators <= operatorsShown) return std::nullopt;
    return "and " + std::to_string(operators - operatorsShown) + " more";
}

std::optional<std::string> OverviewTexts::courseCount(const MapGroup& group) {
    if (group.courses.empty()) return std::nullopt;
    return countPhrase(static_cast<std::int64_t>(group.courses.size()), "course", "courses");
}

// The complement of courseCount(): a group gets a text from exactly one of the two.
std::optional<std::string> OverviewTexts::missingCourses(const MapGroup& group) {
    if (!group.courses.empty()) return std::nullopt;
    if (group.kind == MapGroup::Kind::file)
        return "A map file a rider added. This server hasn't got it, so it can't draw its courses.";
    return "Courses this server doesn't know, so it can't draw them.";
}

std::string OverviewTexts::inEvent(const rovancore::EventSpec& event, const std::vector<RiderRow>& riders) {
    std::set<std::uint64_t> races;
    for (const auto& race : event.categoryRaces())
        races.insert(race.race64());
    std::vector<RiderRow> in;
    // Walking the riders rather than the races adds each row at most once, even if two categories
    // share a race.
    for (const auto& row : riders)
        if (races.contains(row.race)) in.push_back(row);
    if (in.empty()) return {};
    return peopleAndBots(in) + " in";
}

std::int64_t OverviewTexts::ageScale(const std::vector<AgeGroup>& groups) {
    // Starting at 1 lets a caller divide by the scale when there are no groups or all of them are
    // empty.
    std::int64_t scale = 1;
    for (const auto& group : groups)
        scale = std::max(scale, group.people + group.bots);
    return scale;
}

OverviewFacts OverviewFacts::of(MonitorModel& model, double now) {
    OverviewFacts facts;
    facts.server = ServerCardFacts::of(model);
    const auto& riders = model.riders();
    facts.bots = std::count_if(riders.begin(), riders.end(), [](const RiderRow& row) { return row.isBot; });
    facts.people = static_cast<std::int64_t>(riders.size()) - facts.bots;
    facts.races = static_cast<std::int64_t>(model.races().size());
    facts.peers = model.snap().connected;
    facts.dhtNodes = OverviewTexts::dhtNodes(model.snap());
    for (const auto& point : model.history())
        facts.history.push_back(static_cast<double>(point.riders));
    facts.operators = model.botsByOperator();
    facts.botState = model.botState().kind;
    // Qualified because inside this member the bare name means the ageGroups field.
    facts.ageGroups = monitor::ageGroups(riders);
    facts.riders = riders;
    facts.events = rovancore::EventCalendar::events(now, 0, eventsAfter);
    return facts;
}

std::vector<SparkPoint> sparklinePoints(const std::vector<double>& values, double w, double h) {
    // A single value would make `last` zero and the x below 0/0; an empty list would wrap size() -
    // 1.
    if (values.size() < 2) return {};
    double top = 1;
    for (double value : values)
        top = std::max(top, value);
    const double last = static_cast<double>(values.size() - 1);
    std::vector<SparkPoint> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({static_cast<double>(i) * w / last, h - values[i] / top * h * 0.9});
    return points;
}

} // namespace monitor
