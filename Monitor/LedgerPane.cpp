/*
 * Turns the state of the ledger, its archive and the daily tally into the texts and tints of the
 * pane. LedgerValues::of is the one place that reads the live model; the rest works on the values
 * passed in and keeps nothing between calls. LedgerBoard covers the archive, TallyCard this
 * server's own tally, and LedgerTotals the signed totals by map, with helpers for rider counts and
 * distances. Optional values that are absent are left out or replaced with other words.
 */
#include "Monitor/LedgerPane.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanWire/GameTopic.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <string_view>

namespace monitor {

using rovancore::tr;
using voveravu::integerText;
using Words = rovancore::PortableLocalizationValue::StringInterpolation;

namespace {

// The separator goes in only once out holds text, so an empty list gives an empty string and a
// single part gets no separator.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

} // namespace

LedgerValues LedgerValues::of(MonitorModel& model) {
    LedgerValues out;
    out.relayEnabled = model.relayEnabled();
    out.ledgerEnabled = model.ledgerEnabled();
    out.running = model.ledger().running();
    // A ledger of another type makes the cast null, and the network, folder, archive, tally and
    // totals then keep their empty defaults.
    if (const auto* runner = dynamic_cast<const LedgerRunner*>(&model.ledger())) {
        out.network = runner->network();
        out.folder = runner->folder().string();
        out.archive = runner->archive();
        out.tally = runner->tally();
        // The totals are built on every read; only the board that shows them needs them.
        if (out.running) out.totals = runner->totals();
    }
    // The key stays empty unless the ledger runs and there is a relay to ask; the test also guards
    // the dereferences in the same line.
    if (out.running && model.relay()) out.nodeKey = voveravu::hex(model.relay()->identity().publicKey());
    return out;
}

// The on field follows the setting even while the relay is off, so the switch can show on and yet
// be disabled, with the help text saying why.
LedgerSwitch LedgerSwitch::of(bool relayEnabled, bool ledgerEnabled) {
    return {
        .on = ledgerEnabled,
        .enabled = relayEnabled,
        .help = relayEnabled ? tr("Keep everyone's rides, results, best laps and ratings for good, and copy "
                                  "other servers'")
                             : tr("The ledger runs on the relay: turn the relay on first"),
    };
}

std::string LedgerSwitch::label() {
    return tr("Keep the ledger");
}

std::string LedgerSwitch::blurb() {
    return tr("Riders' rides, race results, best laps and map ratings, kept for good and copied between "
              "servers. Nothing waits for it: riders' phones keep their own until a server takes them.");
}

// The switch is tested first, so a ledger that still runs after it went off shows the off face.
LedgerBoard::Face LedgerBoard::face(bool on, bool running) {
    if (!on) return Face::off;
    return running ? Face::facts : Face::starting;
}

// The facts face has cards in place of a line and gets an empty string. There is no default case,
// so a compiler that checks enum switches can point out a new face.
std::string LedgerBoard::line(Face face) {
    switch (face) {
    case Face::starting:
        return tr("The ledger starts with the relay.");
    case Face::off:
        return tr("The ledger is off. This server relays riders but keeps none of their records.");
    case Face::facts:
        break;
    }
    return {};
}

// Walks its own table and not the map, so the text follows the table's order and counts under
// other topic bytes are passed over. A topic present with a count of 0 is still listed; only an
// absent one is skipped.
std::string LedgerBoard::topics(const std::map<std::uint8_t, std::int64_t>& byTopic) {
    using rovanwire::GameTopic;
    struct Named {
        GameTopic topic;
        std::string_view one, many;
    };
    static constexpr std::array<Named, 5> named{{
        {GameTopic::ridden, "ride", "rides"},
        {GameTopic::result, "result", "results"},
        {GameTopic::lap, "best lap", "best laps"},
        {GameTopic::rating, "rating", "ratings"},
        {GameTopic::tally, "total", "totals"},
    }};
    std::vector<std::string> parts;
    for (const auto& n : named)
        if (const auto found = byTopic.find(rovanwire::toRaw(n.topic)); found != byTopic.end())
            parts.push_back(countPhrase(found->second, n.one, n.many));
    return parts.empty() ? std::string("none yet") : joined(parts, " · ");
}

std::vector<LedgerBoard::Card> LedgerBoard::cards(const voveravu::ArchiveStatus& a,
                                                  const std::string& folder) {
    std::vector<Card> out;
    out.push_back(
        {"Records kept",
         integerText(a.stored),
         {topics(a.byTopic), "from " + countPhrase(a.writers, "rider", "riders") + " and servers"}});
    out.push_back(
        {"Other archive servers",
         integerText(a.archivePeers),
         {a.archivePeers == 0 ? "none linked: records are kept here alone for now"
                              : "linked, copying each other's records",
          a.syncRounds > 0 ? "compared " + countPhrase(a.syncRounds, "time", "times") : "not compared yet"}});
    // syncing picks both the value and the line below it, so the two can't contradict each other.
    // With 2 sources, 5 in flight and 40 queued the card reads "Yes" and "from 2 servers: 5 asked,
    // 40 waiting".
    out.push_back(
        {"Catching up",
         a.syncing ? "Yes" : "Up to date",
         {a.syncing ? "from " + countPhrase(a.syncSources, "server", "servers") + ": " +
                          integerText(a.syncInFlight) + " asked, " + integerText(a.syncQueued) + " waiting"
                    : "nothing to fetch from other servers",
          countPhrase(a.syncPulled, "record", "records") + " fetched from them in all"}});
    out.push_back({"Taking in",
                   integerText(a.received),
                   {"records taken from riders and servers · " + integerText(a.refused) + " refused",
                    countPhrase(a.waitingOffers, "offer", "offers") + " waiting their turn · " +
                        integerText(a.wanted) + " asked for"}});
    out.push_back({"Busy",
                   integerText(a.busySent),
                   {"times this server said it was busy (riders wait and come back)",
                    integerText(a.busyReceived) + " heard from other servers · " + integerText(a.served) +
                        " packets served"}});
    // diskError swaps the line on live records for the failure and also marks the card as a
    // warning; the size above stays what the archive reports.
    out.push_back({"On disk",
                   rovancore::Format::bytes(a.diskBytes),
                   {a.diskError ? "the ledger can't be written: it carries on in memory"
                                : rovancore::Format::bytes(a.bytes) + " of live records",
                    "in " + folder},
                   a.diskError});
    return out;
}

// A server that isn't trusted returns early with at most the key hint. For a trusted one the lines
// come in a fixed order: settling, the last day and its checks, the checks made of others, a
// problem.
TallyCard::Face TallyCard::face(const rovancore::LedgerServer::Status& t,
                                const std::optional<std::string>& nodeKey, const TimeOfDay& timeOfDay) {
    Face out;
    out.title = tr("DAILY TALLY");
    out.role = t.trusted ? LedgerLine{tr("This server is a tally server"), NamedColour::green}
                         : LedgerLine{tr("This server keeps and copies records, and signs no totals"),
                                      NamedColour::secondary};
    out.working = t.working;
    if (!t.trusted) {
        // Without a key there is no command to show, so the sentence leading up to it is left out
        // as well.
        if (nodeKey) {
            out.lines.push_back({tr("Its totals would count only if the maintainer added its key to the map "
                                    "gallery's tally keys:")});
            out.command = tr(Words() << "rovan gallery tallies --add " << *nodeKey);
        }
        return out;
    }
    if (t.settling)
        out.lines.push_back(
            {tr("Just started: catching up from the other servers before it adds anything up.")});
    // lastDay and settling are independent: both lines can appear together, and the daily schedule
    // is explained only when neither is set.
    if (t.lastDay) {
        std::string last = "Last added up: " + rovancore::LedgerDay::name(*t.lastDay);
        if (t.lastRun) last += " at " + timeOfDay(*t.lastRun);
        // One count above zero is enough to show both: 120 records and no totals reads "120
        // records counted, 0 totals signed".
        if (t.lastRecords > 0 || t.lastTallies > 0)
            last += " · " + integerText(t.lastRecords) + " records counted, " + integerText(t.lastTallies) +
                    " totals signed";
        out.lines.push_back({std::move(last), NamedColour::primary});
        // A dispute outranks agreement: three servers agreeing and one disputing gives orange.
        // checked reads the same two lists, so change the text and the tint together.
        const NamedColour tint = !t.disagreedBy.empty() ? NamedColour::orange
                                 : !t.agreedBy.empty()  ? NamedColour::green
                                                        : NamedColour::secondary;
        out.lines.push_back({checked(t), tint});
    } else if (!t.settling) {
        out.lines.push_back({tr("Each day at 00:15 UTC it adds up the day before, signs the totals and "
                                "chains the day to the last.")});
    }
    if (t.attested >= 1)
        out.lines.push_back(
            {tr(Words() << "Checked " << t.attested << " of the other tally servers' days: agreed with "
                        << t.agreed << ".")});
    if (t.problem) out.lines.push_back({*t.problem, NamedColour::orange});
    return out;
}

std::string TallyCard::checked(const rovancore::LedgerServer::Status& t) {
    std::vector<std::string> parts;
    if (!t.agreedBy.empty()) parts.push_back("agreed by " + joined(t.agreedBy, ", "));
    if (!t.disagreedBy.empty()) parts.push_back("disputed by " + joined(t.disagreedBy, ", "));
    if (parts.empty()) return "No other tally server has checked it yet.";
    return "Checked by other tally servers: " + joined(parts, "; ");
}

std::string TallyCard::shortTime(double seconds) {
    // Far beyond any run time, and a time point would overflow.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e12) return {};
    const auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
    return rovancore::Format::date(rovancore::Format::Instant(since), rovancore::Format::DateStyle::none,
                                   rovancore::Format::DateStyle::shortStyle);
}

std::string LedgerTotals::title() {
    return tr("Latest totals");
}

std::string LedgerTotals::subtitle() {
    return tr("everyone's rides, as the tally servers signed them");
}

// The hour is spelled out here and in TallyCard::face, so a change of schedule touches both texts.
std::string LedgerTotals::empty() {
    return tr(
        "No totals yet. A tally server signs them each day at 00:15 UTC, and they reach this server with the "
        "rest of the ledger.");
}

// Uses the same test for a signed day as maps, so whenever maps returns entries this line exists
// too. A day without a signer shows "?" in its place.
std::optional<std::string> LedgerTotals::heading(const std::optional<rovancore::RiddenSummary>& totals) {
    if (!totals || !totals->day) return std::nullopt;
    return "Up to the end of " + *totals->day + ", signed by " + totals->signer.value_or("?") + " · " +
           (totals->attested ? "checked by another tally server"
                             : "not checked by another tally server yet") +
           ". Riders are weighted as ratings are: a key first seen lately counts for less.";
}

std::vector<LedgerTotals::Map> LedgerTotals::maps(const std::optional<rovancore::RiddenSummary>& totals) {
    std::vector<Map> out;
    if (!totals || !totals->day) return out;
    for (const auto& m : totals->maps) {
        Map map;
        map.id = m.id;
        map.name = m.name;
        map.summary =
            tr(Words() << riders(m.riders) << " · " << countPhrase(m.rides, "ride", "rides") << " · "
                       << countPhrase(m.laps, "lap", "laps") << " · " << kilometres(m.metres) << " · "
                       << riders(m.riders30) << " in the last 30 days");
        for (const auto& c : m.courses) {
            Course course;
            course.name = c.name;
            course.riders = riders(c.riders);
            course.counts =
                tr(Words() << countPhrase(c.rides, "ride", "rides") << " · "
                           << countPhrase(c.laps, "lap", "laps") << " · " << kilometres(c.metres));
            course.recent = riders(c.riders30) + " in the last 30 days";
            // A single version is left unsaid; the count appears from 2 on.
            if (c.versions >= 2) course.recent += " · " + integerText(c.versions) + " versions of the course";
            map.courses.push_back(std::move(course));
        }
        out.push_back(std::move(map));
    }
    return out;
}

std::string LedgerTotals::riders(double count) {
    // A whole count reads as an integer; Format::rounded keeps NaN and huge values defined.
    const std::int64_t whole = rovancore::Format::rounded(count);
    std::string out =
        static_cast<double>(whole) == count ? integerText(whole) : voveravu::fixedText(count, 1);
    out += count == 1 ? " rider" : " riders";
    return out;
}

// Divides as a double so that the rounding sees the fraction: 2700 m is 2.7 and reads "3 km",
// where integer division would give 2.
std::string LedgerTotals::kilometres(std::int64_t metres) {
    return voveravu::fixedText(static_cast<double>(metres) / 1000, 0) + " km";
}

} // namespace monitor
