// What a node archives and how much: the topics and subject rule, the quotas and sizes, the rates
// and timings of intake, serving, offers and catch-up, and the counters the node reports. Plain
// values; the policy's rules are called on the node's queue and must not block.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace voveravu {

struct ArchiveLimits {
    std::int64_t maxRecord = 1'100;        // bytes of one raw record
    double maxAhead = 600;                 // seconds a record's time may lie ahead of the wall clock
    std::int64_t perWriter = 5'000;        // records of one writer in a server's store
    std::int64_t perExempt = 2'000'000;    // the same for an exempt writer
    std::int64_t maxRecords = 20'000'000;  // records in a server's store
    std::int64_t maxBytes = 8'000'000'000; // raw bytes in a server's store
    std::int64_t outboxMax = 10'000;       // own records a client keeps
    std::map<std::uint8_t, std::int64_t> outboxPerTopic; // per-topic caps of a client's own records
    // Bytes held in memory (with each record's overhead) by records of strangers, writers the
    // policy's `known` rule does not know, in a server's store: in all, and per writer.
    std::int64_t strangerBytes = INT64_MAX;
    std::int64_t perStrangerBytes = INT64_MAX;

    bool operator==(const ArchiveLimits&) const = default;
};

// Rates become token buckets whose burst is the rate, at least 1. Times in seconds.
struct ArchiveBudgets {
    struct Range {
        double lowerBound = 0; // one end of the range
        double upperBound = 0; // the other end
        // The point `unit` (a uniform draw in [0, 1)) of the way between the bounds (in either
        // order); the bound itself when they meet.
        double draw(double unit) const;
        bool operator==(const Range&) const = default;
    };

    double intakePerSecond = 200;       // records a server takes in per second, all peers together
    double intakePerLink = 20;          // records a server takes in per second from one peer
    std::int64_t maxWaitingOffers = 64; // offers a server holds while its intake is spent
    double servePerSecond = 100;        // records a server sends per second, all peers together
    double servePerLink = 20;           // records a server sends per second to one peer
    std::int64_t offerSize = 40;        // entries in one offer of a client (at most what a frame holds)
    double clientPacketsPerSecond = 5;  // ledger frames a client sends per second
    Range offerWait{10, 90};            // a client's wait before it first offers to a server
    Range busyStretch{1.0, 1.5};        // a peer's "busy" wait is stretched by a factor drawn here
    double offerGap = 5;                // between a client's offers to one server
    double reofferAfter = 120;          // an unanswered offer of a record is made again after this
    std::int64_t settleCopies = 2;      // servers that must hold a record before it is settled
    double settleAlone = 604'800;       // a record held by one server is settled after this long
    double fetchTimeout = 10;           // an owner's fetch waits this long for an answer
    double inventoryEvery = 5;          // a server offers its new records to other servers this often
    std::int64_t inventoryPackets = 25; // offer frames in one inventory round
    double antiEntropyEvery = 60;       // servers compare their trees this often
    double firstSync = 5;               // the first comparison comes this long after the start
    std::int64_t catchUpWindow = 4;     // tree questions in flight at once during a catch-up
    double catchUpPerSecond = 20;       // tree questions per second during a catch-up
    std::int64_t catchUpSources = 3;    // servers asked for one differing part of the tree
    std::int64_t getSize = 16;          // records asked for in one want during a catch-up
    double requestTimeout = 5;          // a tree question unanswered this long is asked again
    double awaitFor = 120;              // records a server wanted of a peer are awaited this long

    bool operator==(const ArchiveBudgets&) const = default;
};

struct ArchivePolicy {
    // The subject of a record drawn from its item's body; absent refuses the record.
    using SubjectRule =
        std::function<std::optional<Bytes>(std::uint8_t topic, ByteView body, ByteView writer)>;
    using ExemptRule = ArchiveStore::ExemptRule;
    using KnownRule = ArchiveStore::KnownRule;

    struct Opened {
        ArchiveStore::Record record;
        ArchiveSlot slot;
        GossipItem item;
    };

    std::set<std::uint8_t> topics;
    SubjectRule subject;
    ExemptRule exempt; // empty: no writer is exempt
    KnownRule known;   // empty: every writer is known; the node's own key always is
    ArchiveLimits limits;
    ArchiveBudgets budgets;

    ArchivePolicy(std::set<std::uint8_t> topics, SubjectRule subject)
        : topics(std::move(topics)), subject(std::move(subject)) {}

    // The one gate into an archive: size, envelope, item, topic and subject, in that order. The
    // record shares `raw`. The signature, the time and the quotas are the callers' to check.
    std::optional<Opened> open(const SharedBytes& raw) const;
};

// The archive's state as the node's snapshot carries it.
struct ArchiveStatus {
    bool enabled = false;
    bool server = false;
    std::int64_t stored = 0;
    std::int64_t bytes = 0;
    std::int64_t outboxPending = 0;
    std::int64_t outboxDelivered = 0;
    std::int64_t archivePeers = 0;
    std::int64_t waitingOffers = 0;
    std::int64_t received = 0;
    std::int64_t refused = 0;
    std::int64_t wanted = 0;
    std::int64_t served = 0;
    bool syncing = false;
    std::int64_t syncSources = 0;
    std::int64_t syncQueued = 0;
    std::int64_t syncInFlight = 0;
    std::int64_t syncPulled = 0;
    std::int64_t syncRounds = 0;
    std::int64_t syncMostInFlight = 0;
    std::int64_t busySent = 0;
    std::int64_t busyReceived = 0;
    bool diskError = false;
    std::int64_t diskBytes = 0;
    std::int64_t unwritten = 0; // records held in memory that the log could not take yet
    std::map<std::uint8_t, std::int64_t> byTopic;
    std::int64_t writers = 0;
    std::int64_t strangerBytes = 0; // what strangers' records hold in memory

    bool operator==(const ArchiveStatus&) const = default;
};

} // namespace voveravu
