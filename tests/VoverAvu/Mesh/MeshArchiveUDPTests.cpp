// The archive end to end over loopback UDP with real folders: a client's records settle on three
// servers, and a server that restarts comes back with its records and catches up on what it missed.
#include "ArchivePolicyHarness.hpp"

#include "VoverAvu/Mesh/MeshNode.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace voveravu;

namespace {

namespace fs = std::filesystem;

// Short waits throughout, so the whole exchange takes seconds rather than minutes.
std::shared_ptr<MeshNode> archiveNode(const Identity& id, bool server, const fs::path& folder) {
    MeshConfig config("archive-udp-test");
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    config.archive = mesh_test::testPolicy();
    ArchiveBudgets& b = config.archive->budgets;
    b.offerWait = {0.1, 0.3};
    b.offerGap = 0.3;
    b.firstSync = 0.5;
    b.inventoryEvery = 0.5;
    b.antiEntropyEvery = 1;
    b.requestTimeout = 2;
    config.archives = server;
    config.archiveDirectory = folder;
    NodeCard card{NodeRole::peer, "archive-udp-test", "tests", id.nonce, {}};
    auto node = MeshNode::make(id, card, config);
    node->start();
    return node;
}

GossipItem itemOf(std::uint8_t subject) {
    GossipItem item;
    item.topic = mesh_test::kept;
    item.scope = GossipItem::Scope::durable;
    item.body = {subject, 'u'};
    return item;
}

bool waitFor(const std::function<bool()>& done, double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

void link(MeshNode& a, MeshNode& b) {
    a.connect({Endpoint::local(b.port())});
}

} // namespace

TEST(MeshArchiveUDP, RecordsSettleOnThreeServersAndARestartedServerCatchesUp) {
    rovantest::TempDir root("rovan-archive-udp-");
    const Identity clientID = *Identity::generate(0);
    std::vector<Identity> serverIDs;
    std::vector<std::shared_ptr<MeshNode>> servers;
    for (int i = 0; i < 3; ++i) {
        serverIDs.push_back(*Identity::generate(0));
        servers.push_back(archiveNode(serverIDs.back(), true, root.path / ("server" + std::to_string(i))));
    }
    auto client = archiveNode(clientID, false, root.path / "client");
    for (std::uint8_t s = 0; s < 20; ++s)
        ASSERT_TRUE(client->record(itemOf(s)));
    for (int i = 0; i < 3; ++i) {
        link(*client, *servers[i]);
        for (int j = i + 1; j < 3; ++j)
            link(*servers[i], *servers[j]);
    }
    const auto stored = [](const std::shared_ptr<MeshNode>& n) { return n->archiveStatus().stored; };
    const auto everyServerHolds = [&](std::int64_t n) {
        return std::all_of(servers.begin(), servers.end(), [&](const auto& s) { return stored(s) == n; });
    };
    ASSERT_TRUE(waitFor([&] {
        return client->archiveStatus().outboxDelivered == 20 && everyServerHolds(20);
    })) << "delivered "
        << client->archiveStatus().outboxDelivered << ", stored " << stored(servers[0]) << " "
        << stored(servers[1]) << " " << stored(servers[2]);

    // The third server goes away; five more records settle on the other two meanwhile.
    servers[2]->stop();
    servers[2].reset();
    for (std::uint8_t s = 20; s < 25; ++s)
        ASSERT_TRUE(client->record(itemOf(s)));
    ASSERT_TRUE(waitFor([&] {
        return client->archiveStatus().outboxDelivered == 25 && stored(servers[0]) == 25 &&
               stored(servers[1]) == 25;
    }));

    // Back with the same key and folder: its records come from disk, the rest by catch-up.
    servers[2] = archiveNode(serverIDs[2], true, root.path / "server2");
    ASSERT_TRUE(waitFor([&] { return stored(servers[2]) >= 20; }, 10));
    EXPECT_EQ(stored(servers[2]), 20);
    link(*servers[2], *servers[0]);
    link(*servers[2], *servers[1]);
    ASSERT_TRUE(waitFor([&] { return stored(servers[2]) == 25; })) << "stored " << stored(servers[2]);
    EXPECT_FALSE(servers[2]->archiveStatus().diskError);

    client->stop();
    for (auto& s : servers)
        s->stop();
    // What it caught up on reached its log too.
    servers[2] = archiveNode(serverIDs[2], true, root.path / "server2");
    EXPECT_TRUE(waitFor([&] { return stored(servers[2]) == 25; }, 10));
    servers[2]->stop();
}
