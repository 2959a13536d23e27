// The mesh node's named timings and limits: one plain struct, every field with the value the node
// runs with. Times are in seconds on the node's clock, sizes in bytes, rates per second. A node
// holds its own copy (MeshConfig::tuning); tests and simulators change single fields.
#pragma once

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
    // ---- Guard: greetings that come in ----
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
    // ---- Guard: greetings we send ----
    RateSetting greetTo{1, 5, 4096};        // our greetings to one address
    RateSetting greetToSite{0.5, 8, 4096};  // our greetings to a site that never proved it hears us
    RateSetting greetOutBudget{60, 120, 0}; // our greetings, all addresses together
    std::int64_t maxAnsweredSites = 8192;   // sites remembered as proven to hear us
    double answeredSiteFor = 3600;          // a proven site is remembered this long when the table is full
    // ---- Guard: provisional records ----
    std::int64_t maxProvisional = 512;        // provisional records on a peer
    std::int64_t maxProvisionalServer = 4096; // provisional records on a relay or observer
    double provisionalFor = 60;               // a provisional record that never linked goes after this
    double guardTidyEvery = 10;               // the guard's tables are tidied this often
    // ---- Guard: linked peers ----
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
    double muteFor = 600;                      // how long a muted writer stays muted
    double mutedPoints = 100;                  // penalty for the linked peer that is a muted writer
    double banAt = 100;                        // penalty points that ban a key
    double banFor = 600;                       // how long a banned key stays banned
    // ---- Relaying: the relay's side ----
    std::uint16_t seatSeconds = 90;     // a granted seat lasts this long unless renewed
    double refusalGap = 1;              // at most one relay refusal to a peer in this time
    double refusalKept = 10;            // refusals sent are remembered this long
    double relayingShownFor = 10;       // health shows "relaying" this long after a carried packet
    std::int64_t minRelayPacket = 44;   // the shortest relay request (target key and a frame)
    std::int64_t maxRelayPacket = 1400; // the longest relay request we carry
    // ---- Relaying: the client's side ----
    double askGap = 4;              // a seat is asked of one relay at most this often
    double refusedFor = 60;         // a relay that denied a seat is not asked again for this long
    double leaseRenewal = 45;       // a lease with less left than this is renewed
    double leaseQuietFor = 30;      // an unwanted lease quiet this long is dropped
    double relayUpkeepEvery = 2;    // the relay upkeep runs this often
    std::int64_t unseatedBelow = 3; // "no seat" answers before we ask for a seat (key below ours)
    std::int64_t unseatedAbove = 7; // the same when the target's key is above ours
    double unknownDelay = 9;        // the round trip assumed of a relay not timed yet
    double relayLostAfter = 12;     // a link losing its relay stays if heard directly within this
    float nearDistance = 400;       // relayed links within this distance on our channel are near
    std::int64_t nearCount = 12;    // at most this many near relayed links
    float relayedReach = 600;       // relayed links beyond this distance go first when too many
};

} // namespace voveravu
