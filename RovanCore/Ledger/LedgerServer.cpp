/*
 * Runs a node's recurring ledger work: it reads the archived records, surveys them and, when the
 * node's own key is trusted, also signs tallies and attestations for the due day. tick() claims a
 * run by setting `working`, start() asks the node for its records, run() does the tallying on the
 * work queue, and surveyStep() publishes the result and clears the flag. A claimed run must end in
 * surveyStep() or abandon(), or tick() would start no other. Once the server is built, `state_` is
 * read and written under `lock_`, which is released before the node, the work queue or the disk is
 * used.
 */
#include "RovanCore/Ledger/LedgerServer.hpp"

#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// Runs `fallback` when dropped before `fire`: a callback the node let go of without calling still
// ends the run it belongs to.
class Pending {
public:
    explicit Pending(std::function<void()> fallback) : fallback_(std::move(fallback)) {}
    // Held through a shared pointer, this runs when the last copy goes, whether the node dropped
    // its callback at once or much later.
    ~Pending() {
        if (fallback_) fallback_();
    }
    // A copy would run the fallback a second time and so end one run twice.
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    void fire() { fallback_ = nullptr; }

private:
    std::function<void()> fallback_;
};

// A count holds when it could stand in an attest tally that other nodes read back.
bool holds(const TallyDuty::Count& count) {
    if (count.day < 0 || count.day > TallyMsg::maxDay) return false;
    // The count's own figures are put into a trial attestation, and a count that yields no body is
    // refused. This keeps a damaged counts file from feeding figures that could not be signed
    // later.
    const AttestTally attest{count.day,  std::string(16, '0'), std::string(16, '0'), true,
                             count.root, count.records,        count.totals,         count.issued};
    return TallyMsg{attest}.body().has_value();
}

} // namespace

std::shared_ptr<LedgerServer> LedgerServer::make(Setup setup) {
    // The server must be owned by a shared pointer, since its callbacks are built on
    // weak_from_this().
    return std::make_shared<LedgerServer>(PassKey{}, std::move(setup));
}

LedgerServer::LedgerServer(PassKey, Setup setup)
    : setup_([&] {
          // These four may be left empty by the caller and are filled here, so later code calls
          // them without a test. The node and the keys have no default and must be set.
          if (!setup.clock) setup.clock = voveravu::wallSeconds;
          if (!setup.witness) setup.witness = [] { return RatingWitness(); };
          if (!setup.authors) setup.authors = [] { return std::map<std::string, std::string>(); };
          if (!setup.work) setup.work = voveravu::makeStrandQueue("rovan.ledger.tally");
          return std::move(setup);
      }()),
      startedAt_(setup_.clock()) {
    if (setup_.folder) {
        // The read is bounded by maxCountsFile. Any status but ok leaves the counts empty, and the
        // server starts without them. No lock is needed, as no other thread can have the object
        // yet.
        const auto read = voveravu::AtomicFile::readKept(*setup_.folder / countsFile, maxCountsFile);
        if (read.status == voveravu::FileRead::Status::ok) state_.counts = decodeCounts(read.bytes);
    }
}

Bytes LedgerServer::me() const {
    const auto& key = setup_.node->identity().publicKey();
    return Bytes(key.begin(), key.end());
}

LedgerServer::Status LedgerServer::status() const {
    std::lock_guard guard(lock_);
    return state_.status;
}

std::optional<LedgerSurvey> LedgerServer::survey() const {
    std::lock_guard guard(lock_);
    return state_.survey;
}

std::map<std::int64_t, TallyDuty::Count> LedgerServer::counts() const {
    std::lock_guard guard(lock_);
    return state_.counts;
}

void LedgerServer::tick() {
    const double now = setup_.clock();
    const bool trusted = setup_.keys->trusts(me());
    const std::int64_t due = TallyDuty::dueDay(now);
    bool survey = false;
    bool tally = false;
    {
        std::lock_guard guard(lock_);
        State& s = state_;
        s.status.trusted = trusted;
        // Claims a survey when none is running and the interval has passed. The interval is
        // counted from claim to claim, so an abandoned survey is not tried again until it has
        // passed once more.
        const auto surveyRule = [&] {
            if (!s.status.working && now - s.lastSurvey >= surveyEvery) {
                s.status.working = true;
                s.lastSurvey = now;
                survey = true;
            }
        };
        if (!trusted) {
            s.status.settling = false;
            surveyRule();
        } else {
            s.status.settling = setup_.settle > now - startedAt_;
            // Nothing is recorded about the skipped tick; a later one finds the same conditions
            // and acts on them.
            if (s.status.working) return;
            // With a settle time of 600 s and a start at 1000, a tick at 1300 may survey but not
            // tally; from 1600 on it may tally. Then a due day not yet done starts a run at once,
            // while a day already done is looked at again after others' tallies arrive or after
            // lookEvery.
            if (now - startedAt_ < setup_.settle) {
                surveyRule();
            } else if (!s.dueDone || *s.dueDone != due ||
                       (s.othersArrived && now - s.lastLook >= othersAfter) ||
                       now - s.lastLook >= lookEvery) {
                s.status.working = true;
                // Cleared at the claim, before the records are read, so a tally that arrives
                // during the run raises it again and leads to another look.
                s.othersArrived = false;
                s.lastLook = now;
                // A tally run ends with a survey of its own, so the survey interval starts anew as
                // well.
                s.lastSurvey = now;
                tally = true;
            } else {
                surveyRule();
            }
        }
    }
    // Started outside the lock, because a callback dropped at once runs abandon(), which takes the
    // same lock.
    if (!survey && !tally) return;
    start(now, tally, due, [] {});
}

void LedgerServer::start(double now, bool tally, std::int64_t due, std::function<void()> done) {
    // Held weakly, so a request waiting in the node does not keep the server alive.
    std::weak_ptr<LedgerServer> weak = weak_from_this();
    auto pending = std::make_shared<Pending>([weak, done] {
        if (auto self = weak.lock()) self->abandon();
        done();
    });
    setup_.node->archivedRecords([weak, pending, now, tally, due, done](std::vector<Bytes> records) {
        // Disarmed first: from here on this callback has to see to `done` itself, also when the
        // server is gone.
        pending->fire();
        auto self = weak.lock();
        if (!self) {
            done();
            return;
        }
        // The task holds the server strongly, so it lives until the run is over.
        self->setup_.work->post([self, records = std::move(records), now, tally, due, done]() mutable {
            self->run(std::move(records), now, tally, due, done);
        });
    });
}

void LedgerServer::abandon() {
    std::lock_guard guard(lock_);
    state_.status.working = false;
}

void LedgerServer::take(const NetEvent& event) {
    const auto* archived = std::get_if<NetEvent::Archived>(&event.value);
    if (!archived || archived->item.topic != rovanwire::toRaw(rovanwire::GameTopic::tally)) return;
    // The node's own tallies are passed over; otherwise each signing would ask for another look.
    if (archived->writer == me()) return;
    std::lock_guard guard(lock_);
    state_.othersArrived = true;
}

bool LedgerServer::runNow(double at) {
    // Waiting on either queue would block the very thread that has to deliver the records or do
    // the run. False means nothing was started; true means the run ended, even if it was abandoned
    // or signed nothing.
    if (setup_.work->isCurrent() || setup_.node->queue()->isCurrent()) return false;
    {
        std::lock_guard guard(lock_);
        state_.status.working = true;
    }
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    // The mutex, condition and flag live on this call's stack. Notifying under the mutex keeps the
    // waiter from returning and destroying them before notify_all() is done.
    const auto release = [&] {
        std::lock_guard g(m);
        finished = true;
        cv.notify_all();
    };
    // The kind and the due day are settled on the work queue, as of `at`.
    std::weak_ptr<LedgerServer> weak = weak_from_this();
    auto pending = std::make_shared<Pending>([weak, release] {
        if (auto self = weak.lock()) self->abandon();
        release();
    });
    setup_.node->archivedRecords([weak, pending, at, release](std::vector<Bytes> records) {
        pending->fire();
        auto self = weak.lock();
        if (!self) {
            release();
            return;
        }
        self->setup_.work->post([self, records = std::move(records), at, release]() mutable {
            const bool trusted = self->setup_.keys->trusts(self->me());
            // Trust decides the kind of run: an untrusted key gets a survey alone. The settle time
            // is not consulted here.
            self->run(std::move(records), at, trusted, TallyDuty::dueDay(at), release);
        });
    });
    // This copy must go before the wait. While it lived, a callback dropped by the node would not
    // run the fallback, and the wait below would not end.
    pending.reset();
    std::unique_lock wait(m);
    // The flag is tested before sleeping, so a release that came earlier is not missed.
    cv.wait(wait, [&] { return finished; });
    return true;
}

void LedgerServer::run(std::vector<Bytes> records, double now, bool tally, std::int64_t due,
                       std::function<void()> done) {
    const Bytes me = this->me();
    const TallyTrust trust = setup_.keys->trust();
    bool unsaved = false;
    {
        std::lock_guard guard(lock_);
        unsaved = state_.countsUnsaved;
    }
    if (!tally) {
        // A survey alone changes no counts, but it is a chance to repeat a save that failed.
        if (unsaved) saveCounts();
        surveyStep(records, trust, std::move(done));
        return;
    }
    std::map<std::int64_t, TallyDuty::Count> counts;
    {
        std::lock_guard guard(lock_);
        // Worked on as a copy, so the long count below does not hold up status readers.
        counts = state_.counts;
    }
    const RatingWitness witness = setup_.witness();
    const auto authors = setup_.authors();
    const TallyDuty::Work work = TallyDuty::work(records, me, trust, now, witness, authors, counts,
                                                 std::nullopt, false, setup_.ratingWorkBits);
    std::int64_t failures = 0;
    std::int64_t signedCount = 0;
    for (const TallyMsg& msg : work.records) {
        if (setup_.node->record(msg))
            ++signedCount;
        else
            ++failures;
    }
    {
        std::lock_guard guard(lock_);
        State& s = state_;
        for (const auto& [day, count] : work.counts)
            s.counts[day] = count;
        // Runs after the merge, so a fresh count of too old a day goes as well. If keepDays were
        // 10 and the due day 100, day 90 would be dropped and day 91 kept.
        std::erase_if(s.counts, [&](const auto& entry) { return entry.first <= due - keepDays; });
        // Set at the end of the work, not at the claim: a run abandoned before this leaves the day
        // undone, and the next free tick tries it again.
        s.dueDone = due;
        if (work.tallied) {
            s.status.lastDay = work.tallied->day;
            s.status.lastRun = now;
            const DayTally closing = work.tallied->dayTally(std::nullopt);
            s.status.lastTallies = closing.tallies;
            s.status.lastRecords = closing.records;
        }
        s.status.attested += static_cast<std::int64_t>(work.attested.size());
        s.status.agreed += std::count_if(work.attested.begin(), work.attested.end(),
                                         [](const TallyDuty::Attested& a) { return a.agrees; });
        if (failures > 0)
            s.status.problem = std::to_string(failures) + " of " + std::to_string(work.records.size()) +
                               " records couldn't be signed";
        else
            s.status.problem.reset();
    }
    // Dropping old days does not by itself cause a save; they leave the file with the next one.
    if (!work.counts.empty() || unsaved) saveCounts();
    // With nothing newly signed, the records already read serve for the survey.
    if (signedCount == 0) {
        surveyStep(records, trust, std::move(done));
        return;
    }
    // A second read, so that the survey holds the tallies just kept.
    std::weak_ptr<LedgerServer> weak = weak_from_this();
    // The tallying is already recorded by now, so losing this second read costs just the survey;
    // the previous one stays in place.
    auto pending = std::make_shared<Pending>([weak, done] {
        if (auto self = weak.lock()) self->abandon();
        done();
    });
    setup_.node->archivedRecords([weak, pending, trust, done](std::vector<Bytes> fresh) {
        pending->fire();
        auto self = weak.lock();
        if (!self) {
            done();
            return;
        }
        self->setup_.work->post(
            [self, fresh = std::move(fresh), trust, done] { self->surveyStep(fresh, trust, done); });
    });
}

void LedgerServer::surveyStep(const std::vector<Bytes>& records, const TallyTrust& trust,
                              std::function<void()> done) {
    // Built before the lock is taken, as it goes through all the records.
    LedgerSurvey survey(records, trust, false);
    const Bytes me = this->me();
    // The latest own day tally, the first met on a tie, and the trusted attestations of it.
    const TallyRecord* latest = nullptr;
    for (const TallyRecord& record : survey.days)
        if (record.writer == me && (!latest || record.day() > latest->day())) latest = &record;
    std::vector<std::string> agreedBy;
    std::vector<std::string> disagreedBy;
    if (latest)
        for (const auto& attestation : survey.attestations(*latest)) {
            if (!trust.trusts(attestation.record.writer)) continue;
            auto& into = attestation.attest.agrees ? agreedBy : disagreedBy;
            into.push_back(voveravu::Identity::shortID(attestation.record.writer));
        }
    // Sorted so that the lists do not depend on the order of the attestations.
    std::sort(agreedBy.begin(), agreedBy.end());
    std::sort(disagreedBy.begin(), disagreedBy.end());
    // `latest` points into the survey, so what is needed from it is copied out before the survey
    // is moved into the state.
    const std::optional<std::int64_t> day = latest ? std::optional(latest->day()) : std::nullopt;
    const DayTally* kept = latest ? std::get_if<DayTally>(&latest->msg.record) : nullptr;
    const std::int64_t keptTallies = kept ? kept->tallies : 0;
    const std::int64_t keptRecords = kept ? kept->records : 0;
    {
        std::lock_guard guard(lock_);
        State& s = state_;
        s.survey = std::move(survey);
        s.status.trusted = trust.trusts(me);
        if (day) {
            // A day tally of an earlier run (or a later day than this run tallied) shows the figures
            // it was signed with; a day this run tallied keeps the run's own.
            if (!s.status.lastDay || *day > *s.status.lastDay || !s.status.lastRun) {
                // If this run tallied day 20, a latest own tally of day 20 leaves its figures
                // alone, while one of day 21 replaces them. Before the first tally run, lastRun is
                // empty and the signed figures are taken each time.
                s.status.lastDay = *day;
                s.status.lastTallies = keptTallies;
                s.status.lastRecords = keptRecords;
            }
            s.status.agreedBy = std::move(agreedBy);
            s.status.disagreedBy = std::move(disagreedBy);
        }
        // Cleared under the same lock that sets the survey, so whoever sees the run ended also
        // finds its results.
        s.status.working = false;
    }
    // Called after the lock is released, since it may wake a caller of runNow() that reads the
    // status at once.
    done();
}

void LedgerServer::saveCounts() {
    if (!setup_.folder) return;
    std::map<std::int64_t, TallyDuty::Count> counts;
    {
        std::lock_guard guard(lock_);
        counts = state_.counts;
    }
    // A failure is told once and the counts stay in memory, to be saved again at the next run.
    const auto file = *setup_.folder / countsFile;
    std::error_code error = voveravu::AtomicFile::makeFolder(*setup_.folder);
    // Skipped when the folder could not be made; that first error is the one reported.
    if (!error) error = voveravu::AtomicFile::write(file, encodeCounts(counts));
    bool tell = false;
    {
        std::lock_guard guard(lock_);
        // True on the step from saved to unsaved. A later success clears the flag, so a new
        // failure after it is told again.
        tell = error && !state_.countsUnsaved;
        state_.countsUnsaved = static_cast<bool>(error);
    }
    if (tell) voveravu::logSaveFailure(setup_.log, file, error);
}

std::optional<std::filesystem::path> LedgerServer::unsavedCounts() const {
    std::lock_guard guard(lock_);
    if (!state_.countsUnsaved || !setup_.folder) return std::nullopt;
    return *setup_.folder / countsFile;
}

Bytes LedgerServer::encodeCounts(const std::map<std::int64_t, TallyDuty::Count>& counts) {
    std::vector<JSONValue> elements;
    elements.reserve(counts.size());
    // The day is not written as a key: decodeCounts() takes it back from each count.
    for (const auto& [day, count] : counts)
        elements.push_back(count.toJSON());
    return rovanwire::JSONWire::write(JSONValue::makeArray(std::move(elements)));
}

std::map<std::int64_t, TallyDuty::Count> LedgerServer::decodeCounts(ByteView data) {
    std::map<std::int64_t, TallyDuty::Count> counts;
    try {
        const JSONValue value = JSONValue::parse(data, rovanwire::JSONWire::limits);
        if (!value.isArray()) return {};
        for (const JSONValue& element : value.elements()) {
            // Each element has its own handler, so one unreadable count is skipped and the rest
            // are kept; a file that does not parse as a whole gives no counts.
            try {
                TallyDuty::Count count = TallyDuty::Count::fromJSON(element);
                // The first count of a day wins: of two elements for day 12, the second is
                // ignored.
                if (holds(count)) counts.try_emplace(count.day, std::move(count));
            } catch (const JSONError&) {
            }
        }
    } catch (const JSONError&) {
        return {};
    }
    return counts;
}

} // namespace rovancore
