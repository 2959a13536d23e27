// What hides a rider's name on this node, and what bars a rider: the operator's own list of hidden
// riders, reports from other riders counted once per network origin, the maintainer-signed hide
// list it adopted, and the name rules. A hidden name shows as "Rider" and the key's short code.
// Reports come from the network, so they are bounded: so many targets and so many reporters a
// target, the oldest out first.
// A plain value: its owner reads and changes it on one thread.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "RovanWire/HideList.hpp"
#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rovancore {

struct PeerSnapshot;

class ModerationBook {
public:
    // This many reports from distinct origins hide a name.
    static constexpr std::int64_t reportThreshold = 5;
    // A report counts only from a reporter whose link has been up this long.
    static constexpr std::int64_t reporterMinutes = 5;
    static constexpr double reporterSeconds = reporterMinutes * 60.0;
    // Bounds of the reports: targets, least recently reported out first; reporters of one target,
    // the oldest out first (the oldest of an origin counted twice, when there is one, so that one
    // origin's many keys cannot push out the others).
    static constexpr std::size_t maxReportTargets = 10'000;
    static constexpr std::size_t maxReportersPerTarget = 64;

    // The trusted maintainers' keys and the moderation contact: settings of the build.
    static std::span<const std::string> maintainerKeys();
    static std::string_view contactEmail();

    // Per reported rider key, reporter key to the reporter's origin.
    using Reports = std::map<std::string, std::map<std::string, std::string>>;

    // Keys (64 lower-case hex digits) of riders whose names the operator hid.
    std::set<std::string> hiddenByMe;
    // The adopted signed hide list.
    std::optional<rovanwire::HideList> hideList;

    ModerationBook() = default;

    // Same hidden riders, reports (whatever their age order) and hide list.
    bool operator==(const ModerationBook& other) const;

    Reports reports() const;
    // Distinct origins among the reports about this rider.
    std::int64_t reportCount(const std::string& key) const;
    // What the name rules make of one name: whether they refuse it, its tidied form and its hash.
    // The rules never change while the program runs, so a caller that meets the same names on every
    // refresh may keep a name's verdict for as long as the name is in use.
    struct NameVerdict {
        bool refused = false; // NameRules::check found a problem
        std::string tidied;   // NameRules::tidy
        std::string hash;     // nameHash
        static NameVerdict of(std::string_view name);
    };

    // Hidden by the operator, by reportThreshold origins, by the name rules, or by the adopted list
    // (its entry for the key, whatever the action, or an entry with the name's hash).
    bool hidesName(const std::string& key, std::string_view name) const;
    // The same for a name whose verdict is known.
    bool hidesName(const std::string& key, const NameVerdict& verdict) const;
    // SHA-256 of NameRules::normalise(name), its first 8 bytes as 16 lower-case hex digits.
    static std::string nameHash(std::string_view name);
    // The adopted list has an entry barring this key.
    bool isBarred(const std::string& key) const;

    // Records that `reporter` reported `target` from `origin`: ignored without an origin, for a
    // report of oneself, and for a target or reporter that is not a rider key. A reporter's second
    // report replaces the first.
    void noteReport(const std::string& target, const std::string& reporter,
                    const std::optional<std::string>& origin);
    // Takes a genuine list (valid for `trusting`) that is newer, or of the same version with a
    // signed map list where the adopted one has none; true when taken.
    bool adopt(const rovanwire::HideList& list, std::span<const std::string> trusting);
    // The custom maps the adopted list hides (only a list whose maps are signed hides any).
    std::set<std::string> hiddenMaps() const;
    // The name to show: "Rider" and the short code when hidden, else the tidied name.
    std::string display(voveravu::ByteView key, std::string_view name) const;

    // {"hiddenByMe": [...], "reports": {target: {reporter: origin}}[, "hideList": {...}]}, the
    // reports written oldest first.
    JSONValue toJSON() const;
    // Each member optional; a missing or malformed one takes its default (reports beyond the bounds
    // keep the newest). Throws MapDecodeError only when the value is not an object.
    static ModerationBook fromJSON(const JSONValue& value);

private:
    struct Report {
        std::string reporter;
        std::string origin;
    };
    struct Target {
        std::vector<Report> reports; // oldest first
        std::uint64_t touched = 0;
    };
    std::unordered_map<std::string, Target> reports_;
    std::uint64_t clock_ = 0;
};

// The origin a report is counted under: "relay <key hex>", "local", or the reporter's network site
// (its IPv4 address or IPv6 /64 with port 0), so riders behind one connection, /64, relay or local
// network count once.
struct ReportOrigin {
    ReportOrigin() = delete;

    // What is read of the reporter's peer snapshot.
    struct Reporter {
        bool connected = false;
        bool hasState = false; // a live rider state is known
        double linkedFor = 0;  // seconds the link has been up
        bool viaRelay = false;
        std::optional<voveravu::Bytes> relay{}; // the relay's key
        std::optional<voveravu::Endpoint> endpoint{};
    };

    // None when the report must not count: not connected, no live state, linked for less than
    // reporterMinutes, or nothing to name its origin by.
    static std::optional<std::string> of(const Reporter& peer);
    // The same, read from the node's snapshot row of the reporter.
    static std::optional<std::string> of(const PeerSnapshot& peer);
};

} // namespace rovancore
