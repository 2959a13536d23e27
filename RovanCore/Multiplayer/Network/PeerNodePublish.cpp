// What the peer node sends: race messages and moderation lists as gossip; results, laps, ratings,
// ridden summaries and tallies as archived records where the node's archive policy keeps them.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/HideList.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>

namespace rovancore {

using rovanwire::GameTopic;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::GossipItem;
using voveravu::MeshNode;

namespace {

// Records are passed on this many hops.
constexpr std::uint8_t recordHops = 3;

} // namespace

// Negative dates are raised to 0 before the conversion to an unsigned number, and fractions of a
// millisecond are cut off: -3.5 gives 0 and 12.3456 gives 12345.
std::uint64_t PeerNode::milliseconds(double seconds) {
    return voveravu::truncated<std::uint64_t>(std::max(seconds, 0.0) * 1000.0);
}

// Stamps the item with the map the local rider is on at the time of the call, read under the lock
// because setLocal() or a bot may change it from another thread. Results, laps and ridden
// summaries go through here; ratings and tallies build their own item with channel 0.
GossipItem PeerNode::item(GameTopic topic, Bytes body) {
    GossipItem item;
    item.topic = rovanwire::toRaw(topic);
    item.scope = rovanwire::scope(topic);
    item.channel = channel.withLock([](std::uint8_t value) { return value; });
    item.body = std::move(body);
    return item;
}

// Hands the mesh the loose fields instead of an item from item(), so the rider's map is not passed
// along here.
void PeerNode::gossip(GameTopic topic, Bytes body, std::optional<Bytes> to) {
    mesh_->publish(rovanwire::toRaw(topic), std::move(body), rovanwire::scope(topic), std::move(to));
}

void PeerNode::publish(const rovanwire::CrossingMsg& msg) {
    gossip(GameTopic::crossing, JSONWire::encode(msg));
}

// The recipient is given twice: as hex inside the message (64 characters for a 32-byte key) and as
// raw bytes for the mesh to address.
void PeerNode::sendThumbs(const Bytes& to, std::uint64_t race) {
    const rovanwire::ThumbsMsg msg{voveravu::hex(to), race};
    gossip(GameTopic::thumbs, JSONWire::encode(msg), to);
}

void PeerNode::report(const rovanwire::ReportMsg& msg) {
    gossip(GameTopic::report, JSONWire::encode(msg));
}

void PeerNode::publish(const rovanwire::HideList& list) {
    gossip(GameTopic::hideList, JSONWire::encode(list));
}

void PeerNode::publish(const rovanwire::StartMsg& msg) {
    gossip(GameTopic::start, JSONWire::encode(msg));
}

std::optional<Bytes> PeerNode::publish(const rovanwire::ResultMsg& msg) {
    // Kept in a variable and copied into the item, because the gossip below still needs it when
    // the mesh returns no record.
    Bytes body = JSONWire::encode(msg);
    if (keepsLedger())
        if (auto record = mesh_->record(item(GameTopic::result, body))) {
            // The record goes out instead of plain gossip, never as well as it. It is passed by
            // reference because the caller gets it back.
            mesh_->publish(*record);
            return record;
        }
    gossip(GameTopic::result, std::move(body));
    return std::nullopt;
}

std::optional<Bytes> PeerNode::publish(rovanwire::LapMsg msg, bool best) {
    // Only ever raises the flag: a message that arrives with `best` already set keeps it when the
    // argument is false, yet still goes out as gossip.
    if (best) msg.best = true;
    Bytes body = JSONWire::encode(msg);
    // A record needs all three: a best lap, a node that keeps a ledger, and a mesh that returns
    // one. If any is lacking, the lap falls through to gossip.
    if (best && keepsLedger())
        if (auto record = mesh_->record(item(GameTopic::lap, body))) {
            mesh_->forward(*record, std::nullopt, recordHops);
            return record;
        }
    gossip(GameTopic::lap, std::move(body));
    return std::nullopt;
}

// Tries the archive first and signs directly only when that gives no record, so a node without a
// ledger can still send ratings. Unlike results and laps, a rating has no gossip fallback, since
// receivers refuse one that comes without its signed bytes.
std::optional<Bytes> PeerNode::publish(const RatingMsg& msg) {
    GossipItem rating;
    rating.topic = rovanwire::toRaw(GameTopic::rating);
    rating.scope = rovanwire::scope(GameTopic::rating);
    // A rating belongs to no map, so the rider's current one is left out; signedItem() does the
    // same.
    rating.channel = 0;
    rating.body = JSONWire::encode(msg);
    std::optional<Bytes> record;
    if (keepsLedger()) record = mesh_->record(rating);
    // Signed with the intake's wall clock, the one that also judges incoming ratings: 1000.5
    // seconds becomes 1000500.
    if (!record) record = MeshNode::sign(rating, identity_, milliseconds(intake_->wall()));
    if (record) mesh_->forward(*record, std::nullopt, recordHops);
    return record;
}

std::optional<Bytes> PeerNode::record(RiddenMsg msg) {
    // Its slot would be shared with another course's totals.
    if (!msg.key()) return std::nullopt;
    // Fills in this identity's nonce only when the caller gave none. It must happen before the
    // encoding below, or the body would lack it.
    if (!msg.pow) msg.pow = identity_.nonce;
    return mesh_->record(item(GameTopic::ridden, JSONWire::encode(msg)));
}

std::optional<Bytes> PeerNode::record(const TallyMsg& msg) {
    GossipItem tally;
    tally.topic = rovanwire::toRaw(GameTopic::tally);
    tally.scope = 0;
    tally.channel = 0;
    // Only a body that reads back as the same tally is signed; other nodes would refuse the rest.
    tally.body = msg.body().value_or(Bytes{});
    return mesh_->record(tally);
}

std::optional<Bytes> PeerNode::record(const GossipItem& item) {
    return mesh_->record(item);
}

// With no node there is no rider's map to read, so the caller names it. The lap is encoded as
// given: `best` is not set here as publish() does.
std::optional<Bytes> PeerNode::signedItem(const rovanwire::LapMsg& lap, std::uint8_t map,
                                          const voveravu::Identity& identity, double at) {
    const GossipItem item{rovanwire::toRaw(GameTopic::lap), rovanwire::scope(GameTopic::lap), map,
                          std::nullopt, JSONWire::encode(lap)};
    return MeshNode::sign(item, identity, milliseconds(at));
}

// Builds the same topic, scope, channel and body as publish() does for a rating, but takes the
// signing time from the caller.
std::optional<Bytes> PeerNode::signedItem(const RatingMsg& rating, const voveravu::Identity& identity,
                                          double at) {
    const GossipItem item{rovanwire::toRaw(GameTopic::rating), rovanwire::scope(GameTopic::rating), 0,
                          std::nullopt, JSONWire::encode(rating)};
    return MeshNode::sign(item, identity, milliseconds(at));
}

// The caller chooses the hops here; `recordHops` applies only to laps and ratings that publish()
// sends.
void PeerNode::reshare(Bytes record, std::optional<Bytes> to, std::uint8_t hops) {
    mesh_->forward(std::move(record), std::move(to), hops);
}

void PeerNode::fetch(const std::vector<Bytes>& slots) {
    mesh_->fetch(slots);
}

} // namespace rovancore
