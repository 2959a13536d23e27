// Ledger writers over simulated days for the tally duty, survey and summary tests: signed ridden
// records and tally records in one shared archive, each writer running its duty as the server does.
#pragma once

#include "RovanCore/Ledger/TallyDuty.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace rovantest {

struct LedgerWorld {
    static constexpr std::int64_t firstDay = 20'430;

    static voveravu::Identity identity(std::uint8_t fill) {
        return voveravu::Identity(*voveravu::SigningKey::fromSeed(voveravu::Bytes(32, fill)), 0);
    }
    static voveravu::Bytes keyOf(const voveravu::Identity& id) {
        return voveravu::Bytes(id.publicKey().begin(), id.publicKey().end());
    }
    static voveravu::Bytes seal(const voveravu::Identity& by, std::uint8_t topic, const voveravu::Bytes& body,
                                std::uint64_t timeMs) {
        const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
        return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, timeMs);
    }
    static voveravu::Bytes sealTally(const voveravu::Identity& by, const rovancore::TallyMsg& msg,
                                     std::uint64_t timeMs) {
        const auto body = msg.body();
        if (!body) {
            ADD_FAILURE() << "no body for " << msg.subject().description();
            return {};
        }
        return seal(by, 10, *body, timeMs);
    }
    // The lower-case hex of a record's id.
    static std::string idText(const voveravu::Bytes& raw) {
        return voveravu::hex(voveravu::GossipStore::idBytes(voveravu::GossipStore::id(raw)));
    }
    static std::uint64_t ms(double seconds) { return static_cast<std::uint64_t>(seconds * 1000); }

    // A rider's totals on a course, ridden on `day`.
    static rovancore::RiddenMsg ridden(const std::string& map, const std::string& course, std::int64_t rides,
                                       std::int64_t day, const std::string& version = "0123456789abcdef") {
        rovancore::RiddenMsg r;
        r.map = map;
        r.course = course;
        r.version = version;
        r.rides = rides;
        r.laps = 2 * rides;
        r.metres = 9000 * rides;
        r.days = {day};
        r.proof = rovancore::RideProof{20'000, 2400, 2, std::string(64, 'a'),
                                       rovancore::LedgerDay::start(day) + 3600};
        r.pow = 0;
        EXPECT_TRUE(r.isPlausible()) << course;
        return r;
    }

    std::vector<voveravu::Identity> writers{identity(0xA1), identity(0xB2), identity(0xC3)};
    std::vector<voveravu::Identity> riders{identity(0x11), identity(0x12), identity(0x13), identity(0x14)};
    rovancore::TallyTrust trust;
    std::vector<voveravu::Bytes> archive;
    std::vector<std::map<std::int64_t, rovancore::TallyDuty::Count>> saved{3};
    std::vector<std::vector<rovancore::TallyDuty::Attested>> attested{3};

    LedgerWorld() {
        for (const auto& w : writers)
            trust.keys.push_back(keyOf(w));
        std::sort(trust.keys.begin(), trust.keys.end());
    }

    // Riders ride on `day`: rider i has ridden i + day - firstDay + 1 times.
    void ride(std::int64_t day) {
        const std::uint64_t at = ms(rovancore::LedgerDay::start(day) + 7200);
        for (std::size_t i = 0; i < riders.size(); ++i) {
            const auto rides = static_cast<std::int64_t>(i) + day - firstDay + 1;
            const std::string map = i % 2 == 0 ? "harbour" : "uplands";
            const std::string course = i % 2 == 0 ? "harbour-crit" : "uplands-short";
            archive.push_back(
                seal(riders[i], 9, rovanwire::JSONWire::encode(ridden(map, course, rides, day)), at));
        }
    }

    // Writer w's tally run at `now`, its records signed at `now` and archived.
    rovancore::TallyDuty::Work run(std::size_t w, double now) {
        auto work = rovancore::TallyDuty::work(archive, keyOf(writers[w]), trust, now, {}, {}, saved[w],
                                               std::nullopt, false, 0);
        for (const auto& message : work.records)
            archive.push_back(sealTally(writers[w], message, ms(now)));
        for (const auto& [day, count] : work.counts)
            saved[w][day] = count;
        attested[w].insert(attested[w].end(), work.attested.begin(), work.attested.end());
        return work;
    }

    // Each day: riders ride, then each writer runs in turn at 01:00 of the next day (+w seconds).
    void simulate(std::int64_t days) {
        for (std::int64_t d = firstDay; d < firstDay + days; ++d) {
            ride(d);
            for (std::size_t w = 0; w < writers.size(); ++w)
                run(w, rovancore::LedgerDay::start(d + 1) + 3600 + static_cast<double>(w));
        }
    }
};

} // namespace rovantest
