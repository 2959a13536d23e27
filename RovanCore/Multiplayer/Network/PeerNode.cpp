// The peer node's settings, construction and life, and the local rider's presence.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"

#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <algorithm>
#include <chrono>

namespace rovancore {

using voveravu::MeshConfig;
using voveravu::NodeCard;
using voveravu::NodeRole;

// Builds the mesh's settings from the game's. make() calls it before the config is moved into the
// node, so the mesh and the node start from the same values.
MeshConfig PeerNode::Config::mesh() const {
    MeshConfig mesh(network);
    mesh.port = port;
    mesh.useDHT = useDHT;
    mesh.useLAN = useLAN;
    mesh.maxLinks = maxConnections;
    mesh.seeds = seeds;
    mesh.seedHosts = seedHosts;
    mesh.routerHosts = routerHosts;
    mesh.cache = cache;
    mesh.relays = relays;
    mesh.relayBudget = relayBudget;
    mesh.relayAllowance = relayAllowance;
    mesh.loopLength = lapLength;
    mesh.autoTick = autoTick;
    mesh.powBits = powBits;
    // Fixed by the game rather than read from the config, so every node made here judges topics by
    // the same rule.
    mesh.topicRule = rovanwire::topicRule;
    mesh.archive = archive;
    // Serving as an archive needs a policy: with `archives` true and `archive` absent this comes
    // out false.
    mesh.archives = archives && archive.has_value();
    mesh.archiveDirectory = archiveDirectory;
    mesh.archiveLog = archiveLog;
    // Zero or a negative value leaves the mesh's own bound in place.
    if (gossipHeld > 0) mesh.tuning.storeHeldServer = gossipHeld;
    return mesh;
}

// Maps the role by position and encodes the whole game card as the profile. PeerNode::card() does
// the reverse on the receiving side, where gameRole() must mirror this switch.
NodeCard PeerNode::nodeCard(const rovanwire::PeerCard& card) {
    NodeCard node;
    switch (card.role) {
    case rovanwire::PeerCard::Role::rider:
        node.role = NodeRole::peer;
        break;
    case rovanwire::PeerCard::Role::observer:
        node.role = NodeRole::observer;
        break;
    case rovanwire::PeerCard::Role::node:
        node.role = NodeRole::relay;
        break;
    }
    node.network = card.network;
    node.app = card.app;
    node.pow = card.pow;
    node.profile = rovanwire::JSONWire::encode(card);
    return node;
}

// Members are initialised in the order the class declares them: `intake_` first, so `onEvent` can
// refer to its handler and `powBits` is read before `config` is moved away. `mesh_` stays null
// until make() fills it.
PeerNode::PeerNode(PassKey, voveravu::Identity identity, Config config, Clock wall)
    : intake_(std::make_shared<Intake>(Intake{nullptr, std::move(wall), config.powBits})),
      onEvent(intake_->onEvent), identity_(std::move(identity)), config_(std::move(config)) {}

std::shared_ptr<PeerNode> PeerNode::make(voveravu::Identity identity, const rovanwire::PeerCard& card,
                                         Config config, std::shared_ptr<voveravu::PacketTransport> transport,
                                         std::shared_ptr<voveravu::WorkQueue> queue, Clock clock,
                                         Clock wall) {
    // Filled in before anything copies it: the intake calls `wall` to judge freshness, and an
    // empty std::function would throw there.
    if (!wall) wall = voveravu::wallSeconds;
    auto meshConfig = config.mesh();
    // `identity` and `wall` are copied here because both are moved into the mesh node next.
    auto node = std::make_shared<PeerNode>(PassKey{}, identity, std::move(config), wall);
    node->mesh_ =
        voveravu::MeshNode::make(std::move(identity), nodeCard(card), std::move(meshConfig),
                                 std::move(transport), std::move(queue), std::move(clock), std::move(wall));
    // A mesh that outlives the node finds this pointer expired and drops the event. While a
    // callback runs, its locked copy keeps the intake alive.
    std::weak_ptr<Intake> weak = node->intake_;
    node->mesh_->onEvent = [weak](const voveravu::MeshEvent& event) {
        if (auto intake = weak.lock()) intake->handle(event);
    };
    node->mesh_->onArchive = [weak](const voveravu::ArchiveEvent& event) {
        if (auto intake = weak.lock()) intake->handleArchive(event);
    };
    return node;
}

// `mesh_` is still null here if making the mesh node threw.
PeerNode::~PeerNode() {
    // The mesh's callbacks reach only the intake, so they never hold the node: this runs where the
    // owner dropped it. A running mesh left behind would go on linking and relaying for nobody.
    if (!mesh_ || mesh_->queue()->isCurrent()) return;
    try {
        mesh_->stop();
    } catch (...) {
        // The mesh's transport failing to close must not escape a destructor.
    }
}

void PeerNode::start() {
    mesh_->start();
}

void PeerNode::stop() {
    mesh_->stop();
}

void PeerNode::tick() {
    mesh_->tick();
}

void PeerNode::connect(std::vector<voveravu::Endpoint> endpoints) {
    mesh_->connect(std::move(endpoints));
}

void PeerNode::setRelayBudget(std::int64_t bytesPerSecond) {
    mesh_->setRelayBudget(std::max<std::int64_t>(bytesPerSecond, 0));
}

void PeerNode::updateCard(const rovanwire::PeerCard& card) {
    mesh_->updateCard(nodeCard(card));
}

void PeerNode::setLocal(const std::optional<rovanwire::RiderState>& state) {
    const std::uint8_t map = state ? state->map : 0;
    // Set before the mesh is told, so a record built by item() from now on carries the new map;
    // clearing the state resets it to 0.
    channel.withLock([map](std::uint8_t& value) { value = map; });
    if (!state) {
        mesh_->setLocal(0, 0, std::nullopt);
        return;
    }
    std::optional<voveravu::Bytes> payload;
    // A rider on map 0 still passes on progress but no payload; on map 7, say, the encoded state
    // goes along.
    if (state->map != 0) payload = state->encoded();
    mesh_->setLocal(state->map, state->progress, std::move(payload));
}

} // namespace rovancore
