// A monitor model for the refresh and race tests: the relay off, a watcher on loopback without the
// hash table or the local-network service (none at all when `hidden`), a hand-driven main queue
// and clock, and a snapshot the test writes in place of what the watcher sees. Deployed bots are
// fake engines that count how often they were asked for their hubs.
#pragma once

#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Bots/FakeBotEngine.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace rovantest {

// A fake engine that counts the owner's questions for its hubs.
class CountingEngine final : public rovancore::BotEngine {
public:
    void start() override { fake.start(); }
    void stop(bool wait) override { fake.stop(wait); }
    State state() const override { return fake.state(); }
    std::vector<rovancore::BotStatus> statuses() const override { return fake.statuses(); }
    std::vector<voveravu::Endpoint> hubs() const override {
        ++hubsAsked;
        return fake.hubs();
    }
    std::int64_t spareIdentities() const override { return fake.spareIdentities(); }
    void setOnLog(Log log) override { fake.setOnLog(std::move(log)); }

    rovancore::FakeBotEngine fake;
    mutable std::atomic<int> hubsAsked{0};
};

class NoRouter final : public monitor::PortMapBackend {
public:
    monitor::PortMapReply map(std::uint16_t, std::uint32_t, const Cancelled&) override {
        return {monitor::PortMapCode::noRouter, 0, 0, 0};
    }
    void unmap(std::uint16_t) override {}
};

class WatchedModelTest : public ::testing::Test {
protected:
    // 2026-12-16 12:00 UTC.
    static constexpr double noon = 1'797'422'400;

    WatchedModelTest() {
        static const bool loaded = (rovantest::loadFixturePacks(), true);
        (void)loaded;
        settings = std::make_shared<rovancore::Defaults>(dir.path / "defaults.json", writes);
        settings->setBool(monitor::MonitorModel::relayKey, false);
    }

    ~WatchedModelTest() override {
        model.reset();
        files->drain();
    }

    monitor::MonitorModel& make(bool hidden = false) {
        settings->setBool(monitor::MonitorModel::startInMenuBarKey, hidden);
        monitor::MonitorModel::Options o;
        o.main = &main;
        o.settings = settings;
        o.supportFolder = dir.path / "support";
        o.wall = [this] { return wall; };
        o.log = [](std::string_view) {};
        o.print = [](std::string_view) {};
        o.portMap.backend = std::make_unique<NoRouter>();
        o.routerAsked = routerAsked;
        o.portMap.worker = std::make_shared<voveravu::ManualQueue>();
        o.portMap.ownAddress = [](std::uint32_t) { return std::nullopt; };
        o.tuneNode = [](rovancore::PeerNode::Config& config) {
            config.useDHT = false;
            config.useLAN = false;
            config.seedHosts.clear();
            config.routerHosts.clear();
        };
        o.powBits = 8;
        o.files = files;
        o.makeEngine = [this](const monitor::BotLaunch&) {
            engines.push_back(std::make_shared<CountingEngine>());
            return engines.back();
        };
        o.watcherSnapshot = [this](const rovancore::PeerNode&) { return watched; };
        // A relay switched on hosts the ledger, whose feed would otherwise ask the live gallery.
        o.ledgerGallery = [] { return std::optional<rovancore::MapGallery>(); };
        model = monitor::MonitorModel::make(std::move(o));
        return *model;
    }

    // The texts of the activity log, newest first.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : model->log())
            texts.push_back(line.text);
        return texts;
    }

    rovantest::TempDir dir;
    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> writes = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<voveravu::ManualQueue> files = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<rovancore::Defaults> settings;
    std::vector<std::shared_ptr<CountingEngine>> engines;
    rovancore::NetSnapshot watched; // what the watcher sees
    double wall = noon;
    bool routerAsked = true;                      // false: a host kept to loopback
    std::shared_ptr<monitor::MonitorModel> model; // last: it goes before the queues it uses
};

} // namespace rovantest
