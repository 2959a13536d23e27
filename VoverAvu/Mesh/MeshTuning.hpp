// The mesh node's named timings and limits: one plain struct, every field with the value the node
// runs with. Times are in seconds on the node's clock, sizes in bytes, rates per second. A node
// holds its own copy (MeshConfig::tuning); tests and simulators change single fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voveravu {

// A time before any clock reading: when something never happened yet.
inline constexpr double longAgo = -1e9;

// A token bucket's refill rate per second and burst, and for a keyed table how many keys it holds.
struct RateSetting {
    double rate = 0;
    double burst = 0;
    std::int64_t capacity = 0;
};

struct MeshTuning {
    // The tick and its duties
    int tickMs = 50;             // the tick that drives every duty (MeshNode::tickInterval)
    double chooseEvery = 1;      // which peers we want linked is chosen again this often
    double crawlEvery = 1;       // an observer asks one more peer for its peers this often
    double reconcileEvery = 3;   // gossip summaries go to a few linked peers this often
    double pruneEvery = 30;      // old gossip, greetings and addresses are pruned this often
    double snapshotEvery = 0.2;  // the published snapshot is rebuilt this often
    double cacheEvery = 120;     // the cache of known nodes goes to the owner this often
    double cacheAfterStart = 30; // and first this long after the start
    double sentToKept = 120;     // addresses we sent to are remembered this long

    // Distances on a channel's loop
    float presenceCloseDistance = 60; // riders this close get presence most often
    float nearDistance = 400;         // riders within this are near (presence, exchange, relayed links)
    float linkDistance = 600;         // riders within this are worth a link even past the limits

    // Links: keeping them (maintain)
    double linkSilence = 30;            // a link silent this long is dropped
    double pingAfter = 9;               // a link we sent nothing on this long gets a ping
    double repairAfter = 12;            // a direct link silent this long is greeted again
    double repairGap = 5;               // at most this often
    double repairViaRelayAfter = 18;    // silent this long, the greeting goes through a relay
    double ipv6UpgradeGap = 20;         // an IPv4 link tries the peer's IPv6 address this often
    std::int64_t ipv6UpgradeTries = 2;  // and at most this many times
    std::int64_t directTriesFast = 6;   // a relayed link tries a direct path this many times quickly
    double directGapFast = 10;          // every this many seconds
    double directGapSlow = 90;          // and then every this many seconds
    std::int64_t greetAddresses = 4;    // addresses greeted at once for one peer
    std::int64_t greetingsPerTick = 32; // greetings the upkeep signs in one tick; the rest wait, in order
    // Records the upkeep looks at in one tick, the rest waiting in order; also the most records a
    // relay's or observer's choice of wanted peers changes in one pass.
    std::int64_t upkeepPerTick = 2048;
    double forgetAfter = 600; // a record not linked nor heard of this long is dropped

    // Links: making them
    std::int64_t linkTries = 9;           // greetings to a wanted peer before we give up for now
    std::int64_t earlyTries = 4;          // the first greetings come quickly
    double earlyRetry = 1;                // a second apart
    double lateRetry = 3;                 // the later ones further apart
    std::int64_t introduceAtTry = 2;      // at this try a linked neighbour is asked to introduce us
    std::int64_t relayAfterTries = 2;     // after this many tries a relay is tried
    std::int64_t relayObserverFactor = 4; // a relay takes this many times the observers a peer does
    std::int64_t observerLinks = 5000;    // the links an observer keeps
    std::int64_t offChannelLinks = 9;     // off-channel peers a peer on a channel still wants
    std::int64_t trimSlack = 6;           // links past maxLinks before any is dropped
    std::int64_t trimKeep = 8;            // candidates for dropping that are always kept

    // Gossip
    double storeKeep = 1200;                  // items are kept this long
    double storeBucket = 30;                  // the reconciliation bucket's width in seconds
    double storeMaxAhead = 120;               // items dated further ahead of our clock are refused
    std::int64_t storePerWriter = 100;        // items one writer may have in the store
    std::int64_t storeEntriesServer = 50'000; // items a relay or observer keeps (a peer: the store's default)
    std::int64_t storeBytesServer = 40'000'000; // bytes a relay or observer keeps
    std::int64_t storeHeldServer = 48'000'000;  // memory a relay or observer's store holds, books and marks
    std::int64_t reconcilePeers = 2;            // peers a peer sends its summary to each round
    std::int64_t reconcilePeersServer = 4;      // peers a relay or observer sends its summary to
    std::int64_t summaryBuckets = 48;           // buckets in one summary
    std::int64_t summaryAnswerBuckets = 6;      // differing buckets answered per summary
    std::int64_t summaryAnswerRanges = 12;      // id ranges sent per summary
    std::int64_t rangeSize = 120;               // ids in one range
    std::int64_t idsAnswerItems = 30;           // items sent back for one range of ids
    std::int64_t wantedIDs = 130;               // ids asked for in one want
    std::int64_t wantAnswerItems = 40;          // items sent back for one want
    double catchUpFor = 15;                     // what a want or a range we sent is answered within
    std::int64_t catchUpAsked = 16384;          // ids of our wants remembered
    std::int64_t catchUpOffers = 16384;         // ranges we sent remembered, all links together
    std::int64_t catchUpOffersPerLink = 24;     // ranges we sent one link remembered (two answers' worth)
    double inFlightFor = 5;                     // an item passed on this recently may still be on its way
    std::int64_t inFlightIDs = 16384;           // the ids passed on that are remembered for that
    std::int64_t unmendedPerLink = 1024;        // ids noted of one link's differences nobody can mend
    std::int64_t unmendedIDs = 131072;          // those ids of all links together
    double emptyGossipPoints = 5;               // penalty for an empty gossip frame
    double malformedItemPoints = 20;            // penalty for a gossip frame that is no signed item
    double forgedPoints = 50;                   // penalty for an item or record whose signature fails

    // Presence: seconds between our presence frames to a linked peer
    double presenceToObserver = 2;         // to an observer
    double presenceToRelay = 10;           // to a relay
    double presenceDirectOffChannel = 6;   // to a direct peer on another channel
    double presenceDirectClose = 0.25;     // to a direct peer within presenceCloseDistance
    double presenceDirectNear = 0.5;       // to a direct peer within nearDistance
    double presenceDirectFar = 1.5;        // to a direct peer further away
    double presenceRelayedOffChannel = 12; // to a relayed peer on another channel
    double presenceRelayedFar = 3;         // to a relayed peer not among the nearest
    double presenceRelayedClose = 0.5;     // to a near relayed peer within presenceCloseDistance
    double presenceRelayedNear = 1;        // to a near relayed peer further away

    // Links: more
    std::int64_t linkRoom = 10;            // links taken past maxLinks (twice it for a near rider)
    std::int64_t maxCandidates = 6;        // addresses kept per peer
    double keepIPv6For = 15;               // an IPv6 path heard this lately is kept over an IPv4 one
    double relinkAfter = 2;                // a peer unlinked but wanted is greeted again after this
    double cardGap = 2;                    // our card goes to one peer at most this often
    std::int64_t cardTries = 5;            // unanswered cards sent to one peer per link key
    std::int64_t probesPerTick = 8;        // probes greeted per tick by a peer
    std::int64_t probesPerTickServer = 40; // by a relay or observer
    std::int64_t probeTries = 8;           // greetings to a probed address before it is dropped
    std::int64_t probeRefoundAfter = 7;    // a probe found again after this many tries starts afresh
    std::int64_t maxProbes = 2000;         // addresses probed at once

    // Proof of address
    std::size_t provenKept = 4; // addresses remembered per peer (IPv4, IPv6, a move)
    double checkLife = 3;       // a check lasts this long before another may start
    double checkGap = 1;        // between the pings of one check
    int checkPings = 3;         // pings of one check

    // Peer exchange
    double exchangeEvery = 2;                // our peer list goes to a few linked peers this often
    double exchangeEveryCrowded = 6;         // this often once enough riders are near
    std::int64_t exchangeCrowd = 8;          // near riders that make it crowded
    double exchangeSettle = 30;              // and not before this long after the start
    std::int64_t exchangeTargets = 6;        // peers a peer sends its list to each round
    std::int64_t exchangeTargetsServer = 24; // peers a relay sends its list to
    std::int64_t exchangeEntries = 24;       // entries in one list
    std::int64_t getPeersFrames = 4;         // frames in an answer to a request for peers
    std::int64_t learnTotal = 4096;          // records a peer makes from lists in all
    std::int64_t learnTotalServer = 20000;   // a relay's or observer's
    std::int64_t learnEach = 256;            // records one neighbour's lists may make on a peer
    std::int64_t learnEachServer = 4096;     // on a relay or observer
    double reachesKept = 150;                // an observer keeps who links whom this long
    std::int64_t maxReaches = 64;            // and this many per peer
    std::int64_t crawlSmall = 500;           // an observer with up to this many links crawls
    std::int64_t crawlStepSmall = 15;        // one peer per this many links each crawl
    std::int64_t crawlStepLarge = 45;        // and beyond it one per this many

    // Discovery
    double lookupAfterStart = 1.5;      // the first hash-table lookups wait this long
    std::int64_t fewLinks = 4;          // with fewer links the network is looked up more often
    double networkLookupFew = 25;       // then this often
    double networkLookup = 120;         // else this often
    std::int64_t fewOnChannel = 3;      // with fewer links on our channel it is looked up more often
    double channelLookupFew = 20;       // then this often
    double channelLookup = 90;          // else this often
    double localAddressesKept = 5;      // our own addresses are asked of the system this often
    std::int64_t maxSeenAddresses = 64; // addresses others saw us at, kept
    std::int64_t ownAddressesShown = 4; // addresses we give for ourselves
    std::int64_t viaKept = 4;           // relays a peer was heard through, kept
    std::int64_t cachedAnchors = 24;    // anchors in the cache for the owner

    // Health and snapshot
    double unsolicitedShowsOpen = 900; // an unasked greeting this lately shows an open NAT
    double easyNATShare = 0.7;         // the share of reporters seeing one address for an easy NAT
    double startingFor = 12;           // the health shows "starting" this long
    double blockedAfter = 20;          // and "blocked" after this long without hearing anyone
    double maxClockOffset = 600;       // peers' clock offsets beyond this are left out
    double shownUnlinkedFor = 60;      // unlinked peers heard this lately are shown
    // Snapshot rows made in one tick: a snapshot that needs more rows than there are waits (the one
    // published before stands) while they are made, this many a tick.
    std::int64_t rowsPerTick = 4096;

    // Archive exchange
    double malformedRecordPoints = 10; // penalty for an archive frame that cannot be read
    double busyUnknown = 60;           // a "busy" we send for a wait that is no number
    double busyMost = 3600;            // the longest "busy" we send or honour

    // Guard: greetings that come in
    RateSetting greetFromEndpoint{1, 6, 4096}; // greetings from one address
    RateSetting greetFromSite{20, 60, 4096};   // greetings from one IPv4 address or IPv6 /64
    RateSetting greetFromKey{1, 10, 4096};     // greetings in one key's name (charged once signed)
    RateSetting greetBudget{20, 40, 0};        // greetings the node answers, all senders together
    RateSetting cookieBudget{200, 200, 0};     // cookie challenges the node sends, all together
    double serverBudgetFactor = 10;            // a relay's or observer's node-wide budgets, times a peer's
    double busyFor = 10;                       // after the greeting budget ran dry: cookies only, this long
    double cookieKeyTurn = 60;                 // the cookie key turns this often (the old one still holds)
    double cookieHeldFor = 50;                 // a cookie we were challenged with is used this long
    double cookieAnswerGap = 1;                // at most one answer to a cookie per address in this time
    double cookieAnswerKept = 5;               // answers to cookies are remembered this long
    std::int64_t maxCookiesHeld = 1024;        // cookies held before the stale ones go
    std::int64_t maxProfile = 1024;            // the longest profile in a greeting's card
    // Guard: greetings we send
    RateSetting greetTo{1, 5, 4096};        // our greetings to one address
    RateSetting greetToSite{0.5, 8, 4096};  // our greetings to a site that never proved it hears us
    RateSetting greetOutBudget{60, 120, 0}; // our greetings, all addresses together
    std::int64_t maxAnsweredSites = 8192;   // sites remembered as proven to hear us
    double answeredSiteFor = 3600;          // a proven site is remembered this long when the table is full
    // Guard: provisional records
    std::int64_t maxProvisional = 512;        // provisional records on a peer
    std::int64_t maxProvisionalServer = 4096; // provisional records on a relay or observer
    double provisionalFor = 60;               // a provisional record that never linked goes after this
    double guardTidyEvery = 10;               // the guard's tables are tidied this often
    // Guard: linked peers
    RateSetting answers{131072, 524288, 8192}; // bytes a peer's questions may draw from us
    RateSetting checkBudget{20, 40, 0};        // pings that check new paths, all peers together
    RateSetting linkPackets{200, 400, 8192};   // link frames from one peer (other than gossip and relayed)
    RateSetting linkGossip{200, 400, 8192};    // gossip frames from one peer
    RateSetting linkItems{40, 200, 8192};      // signed items from one peer that we check
    RateSetting itemChecks{300, 600, 0};       // signature checks of items, all peers together
    RateSetting writers{0.5, 40, 20000};       // items one writer may have us store and pass on
    RateSetting relayedFrom{200, 400, 8192};   // relayed frames in one origin's name
    RateSetting relayedVia{2000, 4000, 1024};  // relayed frames through one relay
    RateSetting relayGreetings{1, 3, 8192};    // greetings we relay from one key to one seat holder
    RateSetting relayReplies{200, 400, 8192};  // replies we relay from one key to seat holders
    double overRatePoints = 0.2;               // penalty for a link frame over the peer's rate
    double writerDrift = 30;                   // an item further off our wall clock counts no drop
    double dropWindow = 120;                   // a writer's drops count within this window
    std::int64_t dropsToMute = 30;             // drops in the window that mute a writer
    std::int64_t refusedKept = 8192;           // items refused for their writer's allowance remembered
    double muteFor = 600;                      // how long a muted writer stays muted
    double mutedPoints = 100;                  // penalty for the linked peer that is a muted writer
    double banAt = 100;                        // penalty points that ban a key
    double banFor = 600;                       // how long a banned key stays banned
    // Relaying: the relay's side
    std::uint16_t seatSeconds = 90;     // a granted seat lasts this long unless renewed
    double refusalGap = 1;              // at most one relay refusal to a peer in this time
    double refusalKept = 10;            // refusals sent are remembered this long
    double relayingShownFor = 10;       // health shows "relaying" this long after a carried packet
    std::int64_t minRelayPacket = 44;   // the shortest relay request (target key and a frame)
    std::int64_t maxRelayPacket = 1400; // the longest relay request we carry
    // Relaying: the client's side
    double askGap = 4;              // a seat is asked of one relay at most this often
    double refusedFor = 60;         // a relay that denied a seat is not asked again for this long
    double leaseRenewal = 45;       // a lease with less left than this is renewed
    double leaseQuietFor = 30;      // an unwanted lease quiet this long is dropped
    double relayUpkeepEvery = 2;    // the relay upkeep runs this often
    std::int64_t unseatedBelow = 3; // "no seat" answers before we ask for a seat (key below ours)
    std::int64_t unseatedAbove = 7; // the same when the target's key is above ours
    double unknownDelay = 9;        // the round trip assumed of a relay not timed yet
    double relayLostAfter = 12;     // a link losing its relay stays if heard directly within this
    std::int64_t nearCount = 12;    // at most this many near relayed links
};

} // namespace voveravu
