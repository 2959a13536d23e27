// What a node archives and how much: the topics and subject rule, the quotas and sizes, the rates
// and timings of intake, serving, offers and catch-up, and the counters the node reports. Plain
// values; the policy's rules are called on the node's queue and must not block.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/Messages.hpp"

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

    bool operator==(const ArchiveLimits&) const = default;
};

// Rates become token buckets whose burst is the rate, at least 1. Times in seconds.
struct ArchiveBudgets {
    struct Range {
        double lowerBound = 0;
        double upperBound = 0;
        // The point `unit` (a uniform draw in [0, 1)) of the way between the bounds (in either
        // order); the bound itself when they meet.
        double draw(double unit) const;
        bool operator==(const Range&) const = default;
    };

    double intakePerSecond = 200;
    double intakePerLink = 20;
    std::int64_t maxWaitingOffers = 64;
    double servePerSecond = 100;
    double servePerLink = 20;
    std::int64_t offerSize = 40;
    double clientPacketsPerSecond = 5;
    Range offerWait{10, 90};
    Range busyStretch{1.0, 1.5};
    double offerGap = 5;
    double reofferAfter = 120;
    std::int64_t settleCopies = 2;
    double settleAlone = 604'800;
    double fetchTimeout = 10;
    double inventoryEvery = 5;
    std::int64_t inventoryPackets = 25;
    double antiEntropyEvery = 60;
    double firstSync = 5;
    std::int64_t catchUpWindow = 4;
    double catchUpPerSecond = 20;
    std::int64_t catchUpSources = 3;
    std::int64_t getSize = 16;
    double requestTimeout = 5;
    double awaitFor = 120;

    bool operator==(const ArchiveBudgets&) const = default;
};

struct ArchivePolicy {
    // The subject of a record drawn from its item's body; absent refuses the record.
    using SubjectRule =
        std::function<std::optional<Bytes>(std::uint8_t topic, ByteView body, ByteView writer)>;
    using ExemptRule = ArchiveStore::ExemptRule;

    struct Opened {
        ArchiveStore::Record record;
        ArchiveSlot slot;
        GossipItem item;
    };

    std::set<std::uint8_t> topics;
    SubjectRule subject;
    ExemptRule exempt; // empty: no writer is exempt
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
    std::map<std::uint8_t, std::int64_t> byTopic;
    std::int64_t writers = 0;

    bool operator==(const ArchiveStatus&) const = default;
};

} // namespace voveravu
