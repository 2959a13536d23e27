/*
 * Keeps threshold changes in date order and answers lookups by searching back from the newest. The
 * first constructor sorts the list and later insertions keep that order, which the lookups rely
 * on. Rebuilding from rides walks them by date and adds a change only where a ride's figure
 * differs from the one already in force. JSON conversion stores a source as its raw text.
 */
#include "RovanCore/Training/FTPHistory.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

bool earlier(const FTPChange& a, const FTPChange& b) {
    return a.date < b.date;
}

} // namespace

// toJSON stores these texts and fromJSON looks them up, so renaming one makes records already
// saved with it read back as manual.
std::string_view FTPSource::rawValue() const {
    switch (value_) {
    case test:
        return "test";
    case manual:
        return "manual";
    case detected:
        return "detected";
    case ridden:
        return "ridden";
    }
    return {};
}

std::optional<FTPSource> FTPSource::fromRaw(std::string_view raw) {
    for (const Case source : allCases)
        if (FTPSource(source).rawValue() == raw) return FTPSource(source);
    return std::nullopt;
}

std::string FTPSource::title() const {
    switch (value_) {
    case test:
        return tr("Ramp test", "Where an FTP value came from: measured by a ramp test. Under 16 characters.");
    case manual:
        return tr("Set by hand", "Where an FTP value came from: typed in by the rider. Under 16 characters.");
    case detected:
        return tr("Spotted",
                  "Where an FTP value came from: a rise spotted in rides and confirmed by the rider. "
                  "Under 16 characters.");
    case ridden:
        return tr("From your rides",
                  "Where an FTP value came from: the FTP saved with earlier rides. Under 16 characters.");
    }
    return {};
}

std::string FTPChange::id() const {
    return std::to_string(voveravu::rounded<std::int64_t>(date * 1000));
}

std::size_t FTPChange::hash() const {
    return ValueHash::of(date, watts, static_cast<FTPSource::Case>(source));
}

// The epoch is subtracted here and added back in fromJSON, so the two must change together. A date
// replaced by 0 is written as a negative number and reads back as 0.
JSONValue FTPChange::toJSON() const {
    // A figure that is no finite number is stored as 0, as never set.
    return JSONValue::makeObject({{"date", JSONValue(storedNumber(date) - UTCDate::referenceEpoch)},
                                  {"watts", JSONValue(storedNumber(watts))},
                                  {"source", JSONValue(source.rawValue())}});
}

FTPChange FTPChange::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    FTPChange change;
    change.date = fields.number("date") + UTCDate::referenceEpoch;
    change.watts = fields.number("watts");
    change.source = FTPSource::fromRaw(fields.string("source")).value_or(FTPSource::manual);
    return change;
}

std::size_t FTPRideFact::hash() const {
    return ValueHash::of(date, ftp, rampEstimate);
}

FTPHistory::FTPHistory(std::vector<FTPChange> changes) : changes_(std::move(changes)) {
    std::stable_sort(changes_.begin(), changes_.end(), earlier);
}

FTPHistory::FTPHistory(std::vector<FTPChange> set, std::span<const FTPRideFact> rides)
    : FTPHistory(std::move(set)) {
    std::vector<FTPRideFact> facts(rides.begin(), rides.end());
    std::stable_sort(facts.begin(), facts.end(),
                     [](const auto& a, const auto& b) { return a.date < b.date; });
    std::optional<double> lastRide;
    std::optional<double> previous;
    std::vector<std::pair<double, double>> estimates; // (date, watts) of earlier ramp tests
    for (const FTPRideFact& fact : facts) {
        // A figure that is no number is skipped too. A skipped ride leaves lastRide alone and adds
        // no ramp estimate.
        if (!(fact.ftp > 0)) continue; // not recorded
        std::optional<double> reference = previous;
        const auto set = std::find_if(changes_.rbegin(), changes_.rend(), [&](const FTPChange& c) {
            return c.date <= fact.date && c.source != FTPSource::ridden;
        });
        // A set change is the reference only until a recorded ride follows it. With rides at 250 W
        // on days 1, 3 and 4 and 260 W set on day 2, day 3 is compared with 260 and adds a ridden
        // 250; day 4 is compared with day 3's 250 and adds nothing.
        if (set != changes_.rend() && (!lastRide || set->date >= *lastRide)) reference = set->watts;
        if (!reference || !(std::fabs(*reference - fact.ftp) < 0.5)) {
            // A new figure within 1 W of an earlier ramp estimate is dated back to that test: an
            // estimate of 262.4 followed by a ride at 262 adds 262 W on the estimate's date.
            const auto measured = std::find_if(estimates.rbegin(), estimates.rend(), [&](const auto& e) {
                return std::fabs(e.second - fact.ftp) < 1;
            });
            if (measured != estimates.rend())
                insert({measured->first, fact.ftp, FTPSource::test});
            else
                insert({fact.date, fact.ftp, FTPSource::ridden});
        }
        lastRide = fact.date;
        previous = fact.ftp;
        // Added after the comparison above, so a ride's figure is not matched against its own
        // estimate.
        if (fact.rampEstimate && *fact.rampEstimate > 0)
            estimates.emplace_back(fact.date, *fact.rampEstimate);
    }
}

void FTPHistory::insert(const FTPChange& change) {
    // Goes after changes of the same date, so the backward searches meet the newcomer first.
    changes_.insert(std::upper_bound(changes_.begin(), changes_.end(), change, earlier), change);
}

std::optional<FTPChange> FTPHistory::latest() const {
    if (changes_.empty()) return std::nullopt;
    return changes_.back();
}

// A change rebuilt from a ramp estimate has the source test and so counts here.
std::optional<FTPChange> FTPHistory::lastSet() const {
    const auto found = std::find_if(changes_.rbegin(), changes_.rend(),
                                    [](const FTPChange& c) { return c.source != FTPSource::ridden; });
    if (found == changes_.rend()) return std::nullopt;
    return *found;
}

std::optional<double> FTPHistory::ftp(double on) const {
    const auto found =
        std::find_if(changes_.rbegin(), changes_.rend(), [&](const FTPChange& c) { return c.date <= on; });
    if (found == changes_.rend()) return std::nullopt;
    return found->watts;
}

std::optional<FTPChange> FTPHistory::add(const FTPChange& change, double merge) {
    std::optional<FTPChange> replaced;
    if (change.source == FTPSource::manual && !changes_.empty()) {
        const FTPChange& last = changes_.back();
        // The replacement brings its own date, so the window restarts with each edit: with a merge
        // of 60, hand edits at 0, 50 and 100 end as one, dated 100.
        if (last.source == FTPSource::manual && change.date >= last.date && change.date - last.date < merge) {
            replaced = last;
            changes_.pop_back();
        }
    }
    insert(change);
    return replaced;
}

std::size_t FTPHistory::hash() const {
    return ValueHash::of(changes_);
}

} // namespace rovancore
