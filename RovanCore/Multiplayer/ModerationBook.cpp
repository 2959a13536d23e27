/*
 * Decides whether a rider's name is shown, from the user's own hidden keys, the reports of other
 * riders, the name rules and the adopted hide list. noteReport keeps the reports within fixed
 * limits and stamps each target from clock_; the stamps decide which target is dropped first.
 * toJSON writes targets in stamp order and fromJSON replays them through noteReport, so the order
 * of dropping survives a save and a load. ReportOrigin::of gives a peer's origin as text, or none,
 * and a report without an origin is ignored.
 */
#include "RovanCore/Multiplayer/ModerationBook.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rovancore {

using rovanwire::HideList;

namespace {

constexpr std::size_t keyDigits = 64;

// Keys are compared as text, so just one spelling, lower-case hex, is accepted.
bool isRiderKey(std::string_view text) {
    return voveravu::isLowerHex(text, keyDigits);
}

} // namespace

std::span<const std::string> ModerationBook::maintainerKeys() {
    return build::maintainerKeyTexts();
}

std::string_view ModerationBook::contactEmail() {
    return build::contactEmail;
}

// Compares the reports through reports(), which leaves out the touched stamps: two books with the
// same reports but another history of stamps are equal.
bool ModerationBook::operator==(const ModerationBook& other) const {
    return hiddenByMe == other.hiddenByMe && hideList == other.hideList && reports() == other.reports();
}

ModerationBook::Reports ModerationBook::reports() const {
    Reports out;
    for (const auto& [target, held] : reports_) {
        auto& reporters = out[target];
        for (const auto& report : held.reports)
            reporters.emplace(report.reporter, report.origin);
    }
    return out;
}

// Counts distinct origins, not reporters: three reporters with origins a, a and b count as 2. A
// key without reports gives 0.
std::int64_t ModerationBook::reportCount(const std::string& key) const {
    const auto held = reports_.find(key);
    if (held == reports_.end()) return 0;
    std::set<std::string_view> origins;
    for (const auto& report : held->second.reports)
        origins.insert(report.origin);
    return static_cast<std::int64_t>(origins.size());
}

namespace {

// The name's verdict is asked for last, and its hash only with a list to look in: both are the
// costly part when the verdict has to be worked out.
template <class Refused, class Hash>
bool hides(const ModerationBook& book, const std::string& key, Refused refused, Hash hash) {
    if (book.hiddenByMe.contains(key)) return true;
    if (book.reportCount(key) >= ModerationBook::reportThreshold) return true;
    if (refused()) return true;
    if (!book.hideList) return false;
    // One caller's hash returns a new string, whose life this reference extends; the other returns
    // a reference to the verdict's own hash, which is then read without a copy.
    const std::string& nameHash = hash();
    // An entry hides by key or by name hash, whatever its action, so a rider with another key is
    // hidden too if the name hashes alike.
    return std::any_of(
        book.hideList->entries.begin(), book.hideList->entries.end(),
        [&](const HideList::Entry& entry) { return entry.key == key || entry.nameHash == nameHash; });
}

} // namespace

bool ModerationBook::hidesName(const std::string& key, std::string_view name) const {
    return hides(
        *this, key, [&] { return NameRules::check(name).has_value(); }, [&] { return nameHash(name); });
}

bool ModerationBook::hidesName(const std::string& key, const NameVerdict& verdict) const {
    return hides(
        *this, key, [&] { return verdict.refused; }, [&]() -> const std::string& { return verdict.hash; });
}

// None of these values comes from the book, so a kept verdict does not go stale when reports or
// the hide list change. It must be made again when the name changes.
ModerationBook::NameVerdict ModerationBook::NameVerdict::of(std::string_view name) {
    return {NameRules::check(name).has_value(), NameRules::tidy(name), nameHash(name)};
}

// Normalising first gives names that differ only in what it evens out the same hash. Eight bytes
// of the digest make 16 hex digits, and entries of the hide list have to be cut to the same length
// to match.
std::string ModerationBook::nameHash(std::string_view name) {
    const auto digest = voveravu::sha256(voveravu::view(NameRules::normalise(name)));
    return voveravu::hex(voveravu::ByteView(digest).first(8));
}

// Narrower than hiding: just an entry with this key and the action bar counts, not a name hash, a
// report or the user's own list.
bool ModerationBook::isBarred(const std::string& key) const {
    if (!hideList) return false;
    return std::any_of(hideList->entries.begin(), hideList->entries.end(), [&](const HideList::Entry& entry) {
        return entry.key == key && entry.action == HideList::Entry::Action::bar;
    });
}

void ModerationBook::noteReport(const std::string& target, const std::string& reporter,
                                const std::optional<std::string>& origin) {
    // Reports by a rider on himself and malformed keys are dropped before reports_ is touched, so
    // they leave no empty target behind.
    if (!origin || target == reporter || !isRiderKey(target) || !isRiderKey(reporter)) return;
    Target& held = reports_[target];
    // A reporter holds one report per target. A repeat replaces the old one, with its new origin,
    // and goes to the back, which keeps the vector ordered from oldest to newest.
    std::erase_if(held.reports, [&](const Report& report) { return report.reporter == reporter; });
    held.reports.push_back(Report{reporter, *origin});
    held.touched = ++clock_;

    // A call adds at most one report, so removing one is enough to get back to the limit.
    if (held.reports.size() > maxReportersPerTarget) {
        // The oldest report whose origin another report also counts; else the oldest.
        auto doomed = held.reports.begin();
        // Dropping a report with a shared origin leaves reportCount as it was: of the origins a,
        // b, b the first b goes and the count stays 2, where dropping a would lower it to 1.
        for (auto it = held.reports.begin(); it != held.reports.end(); ++it) {
            const bool shared =
                std::any_of(held.reports.begin(), held.reports.end(), [&](const Report& other) {
                    // Compares addresses, so that a report is not taken as sharing its origin with
                    // itself.
                    return &other != &*it && other.origin == it->origin;
                });
            if (shared) {
                doomed = it;
                break;
            }
        }
        held.reports.erase(doomed);
    }
    // The target just reported carries the highest stamp, so older ones go before it.
    while (reports_.size() > maxReportTargets) {
        const auto stalest =
            std::min_element(reports_.begin(), reports_.end(), [](const auto& a, const auto& b) {
                return a.second.touched < b.second.touched;
            });
        reports_.erase(stalest);
    }
}

bool ModerationBook::adopt(const HideList& list, std::span<const std::string> trusting) {
    if (!list.isValid(trusting)) return false;
    // A book without a list counts as version 0.
    const std::int64_t current = hideList ? hideList->version : 0;
    const bool newer = list.version > current;
    // A list of the same version is taken only when it brings signed maps that the held one lacks.
    // An older version never replaces a newer one.
    const bool signsMaps =
        list.version == current && list.mapsAreSigned() && (!hideList || !hideList->mapsAreSigned());
    if (!newer && !signsMaps) return false;
    hideList = list;
    return true;
}

std::set<std::string> ModerationBook::hiddenMaps() const {
    if (!hideList) return {};
    // Qualified because the member function of the same name would otherwise be found instead of
    // the free one.
    return rovancore::hiddenMaps(*hideList);
}

std::string ModerationBook::display(voveravu::ByteView key, std::string_view name) const {
    if (hidesName(voveravu::hex(key), name))
        return tr({"Rider %@", {voveravu::Identity::shortID(key)}},
                  "What a rider whose name is hidden is called: %@ is a short code (3F2A).");
    return NameRules::tidy(name);
}

JSONValue ModerationBook::toJSON() const {
    // Pointers into reports_ avoid copying the reports for the sort; they stay valid because the
    // map does not change here.
    std::vector<const std::pair<const std::string, Target>*> targets;
    targets.reserve(reports_.size());
    for (const auto& target : reports_)
        targets.push_back(&target);
    // The map itself runs in key order. Written that way, a reload would stamp the targets by key
    // and later drop the wrong ones first.
    std::sort(targets.begin(), targets.end(),
              [](const auto* a, const auto* b) { return a->second.touched < b->second.touched; });
    std::vector<std::pair<std::string, JSONValue>> reportMembers;
    reportMembers.reserve(targets.size());
    for (const auto* target : targets) {
        std::vector<std::pair<std::string, JSONValue>> reporters;
        for (const auto& report : target->second.reports)
            reporters.emplace_back(report.reporter, JSONValue(report.origin));
        reportMembers.emplace_back(target->first, JSONValue::makeObject(std::move(reporters)));
    }
    std::vector<JSONValue> hidden(hiddenByMe.begin(), hiddenByMe.end());
    std::vector<std::pair<std::string, JSONValue>> members{
        {"hiddenByMe", JSONValue::makeArray(std::move(hidden))},
        {"reports", JSONValue::makeObject(std::move(reportMembers))}};
    if (hideList) members.emplace_back("hideList", hideList->toJSON());
    return JSONValue::makeObject(std::move(members));
}

ModerationBook ModerationBook::fromJSON(const JSONValue& value) {
    // A value that is no object is refused outright; a malformed member below costs only that
    // member.
    if (!value.isObject()) throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, "", value);
    ModerationBook book;

    if (const JSONValue* hidden = value.find("hiddenByMe"); hidden && hidden->isArray()) {
        const auto items = hidden->elements();
        // One item that is not a string leaves the whole list out.
        if (std::all_of(items.begin(), items.end(), [](const JSONValue& item) { return item.isString(); }))
            for (const JSONValue& item : items)
                book.hiddenByMe.emplace(item.asString());
    }

    // In file order, which is the order they were written in (oldest first); notes of a malformed
    // report map are dropped as a whole.
    if (const JSONValue* reports = value.find("reports"); reports && reports->isObject()) {
        const auto targets = reports->members();
        const bool wellFormed =
            std::all_of(targets.begin(), targets.end(), [](const JSONValue::Member& target) {
                if (!target.value().isObject()) return false;
                const auto reporters = target.value().members();
                return std::all_of(reporters.begin(), reporters.end(), [](const JSONValue::Member& reporter) {
                    return reporter.value().isString();
                });
            });
        // Going through noteReport applies the key checks and limits to loaded reports too, and
        // gives them fresh stamps in the order read.
        if (wellFormed)
            for (const auto& target : targets)
                for (const auto& reporter : target.value().members())
                    book.noteReport(std::string(target.key()), std::string(reporter.key()),
                                    std::string(reporter.value().asString()));
    }

    if (const JSONValue* list = value.find("hideList"); list && !list->isNull()) {
        // A list that fails to decode is left out, so the hidden keys and reports already read are
        // kept.
        try {
            book.hideList = HideList::fromJSON(*list);
        } catch (const JSONError&) {
            book.hideList.reset();
        }
    }
    return book;
}

std::optional<std::string> ReportOrigin::of(const Reporter& peer) {
    // The negated comparison also turns away a link time that is NaN, which a plain less-than
    // would let through.
    if (!peer.connected || !peer.hasState || !(peer.linkedFor >= ModerationBook::reporterSeconds))
        return std::nullopt;
    // Peers reached through one relay share its key as their origin, so their reports on a target
    // count once together.
    if (peer.viaRelay) {
        if (!peer.relay) return std::nullopt;
        return "relay " + voveravu::hex(*peer.relay);
    }
    if (!peer.endpoint) return std::nullopt;
    // Private addresses all give the same text, so any number of reporters on them adds one
    // origin.
    if (peer.endpoint->isPrivate()) return std::string("local");
    return peer.endpoint->site().description();
}

// Passes on just what the rule needs; of the peer's state it matters only whether there is one.
std::optional<std::string> ReportOrigin::of(const PeerSnapshot& peer) {
    return of(Reporter{.connected = peer.connected,
                       .hasState = peer.state.has_value(),
                       .linkedFor = peer.linkedFor,
                       .viaRelay = peer.viaRelay,
                       .relay = peer.relay,
                       .endpoint = peer.endpoint});
}

} // namespace rovancore
