/*
 * Keeps the table of known DHT nodes and sends, paces and times out this client's queries. A query
 * leaves through send, which charges the target address and records it in pending_; find_node and
 * announce queries that are held back wait in outbox_, while get_peers queries stay with their
 * lookup. An answer, an error or a time-out takes the entry out of pending_ again. The owner must
 * call tick regularly, since time-outs, held queries, ended lookups, refreshes and table trimming
 * all advance there. The distance order and node parsing at the end serve both the table and the
 * lookups.
 */
#include "VoverAvu/Discovery/MainlineDHT.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Discovery/KRPC.hpp"

#include <algorithm>

namespace voveravu {

namespace {

MainlineDHT::Random systemRandom() {
    return [](std::span<std::uint8_t> out) { randomBytes(out); };
}

} // namespace

// With the port zeroed, two endpoints on one address become equal keys, in the pacing table as
// well as in the sets that give each address one place.
Endpoint MainlineDHT::hostOf(const Endpoint& ep) {
    return Endpoint{ep.high, ep.low, 0};
}

// Only looks and charges nothing; the caller still has to take the token. An address without a
// bucket fits. With a keep of 5, at least 6 tokens must be there.
bool MainlineDHT::fits(const Endpoint& host, double now, double keep) const {
    auto it = hostPacing_.buckets.find(host);
    return it == hostPacing_.buckets.end() || it->second.available(now) >= 1 + keep;
}

MainlineDHT::MainlineDHT(Endpoint::Family family, Clock clock, Send send, Random random)
    : family_(family), send_(std::move(send)), clock_(std::move(clock)),
      random_(random ? std::move(random) : systemRandom()), hostPacing_(hostRate, hostBurst, hostsTracked) {
    // Needs random_, so it can run only once the initialisers are done.
    nodeID_ = randomID();
    answerBudget_ = TokenBucket(answerRate, answerBurst, clock_());
}

MainlineDHT::~MainlineDHT() = default;

Bytes MainlineDHT::randomID() {
    Bytes id(idSize);
    random_(id);
    return id;
}

// Draws again while the number is in use: reusing one would overwrite the older entry in pending_,
// and the lookup behind it would never get its in-flight slot back.
std::uint32_t MainlineDHT::newTransactionID() {
    std::array<std::uint8_t, KRPC::transactionSize> raw{};
    std::uint32_t id;
    do {
        random_(raw);
        id = readBE<std::uint32_t>(raw, 0);
    } while (pending_.contains(id));
    return id;
}

// The pacing test comes before anything touches the arguments, so after a refusal the caller still
// holds them whole and can keep them for later. Once the query leaves, they have been moved out.
bool MainlineDHT::send(std::string_view method, BValue::Dict& arguments, const Endpoint& to, Query::Kind kind,
                       std::optional<Bytes> target, double now, std::uint64_t lookupSerial) {
    // The reserve is tested apart from the charge, because take asks for one token only. Starting
    // from 20 tokens, 15 queries can go in a row: the last finds 6 and leaves 5.
    if (!fits(hostOf(to), now, answerReserve) || !hostPacing_.take(hostOf(to), 1, now)) return false;
    const std::uint32_t id = newTransactionID();
    arguments[std::string(KRPC::keyID)] = BValue::bytes(nodeID_);
    if (kind == Query::Kind::findNode || kind == Query::Kind::getPeers) {
        const auto want = family_ == Endpoint::Family::v4 ? KRPC::want4 : KRPC::want6;
        arguments[std::string(KRPC::keyWant)] = BValue::list({BValue::bytes(want)});
    }
    pending_[id] = Query{kind, std::move(target), to, now, lookupSerial};
    ++stats_.queriesSent;
    send_(KRPC::query(id, method, std::move(arguments)), to);
    return true;
}

// The target is passed to send as a copy, so it is still here to be stored if the query is held
// back.
void MainlineDHT::query(std::string_view method, BValue::Dict arguments, const Endpoint& to, Query::Kind kind,
                        std::optional<Bytes> target, double now, std::size_t rank) {
    if (send(method, arguments, to, kind, target, now)) return;
    ++queriesDeferred_;
    const OutboxKey key{rank, outboxArrivals_++};
    // A full outbox keeps what goes first: a lookup's closest announcement beats another's eighth.
    if (outbox_.size() >= outboxLimit) {
        ++queriesDropped_;
        // Among equal ranks the newcomer has the later arrival and loses. If the last held query
        // has rank 7, a newcomer of rank 0 replaces it and one of rank 7 is dropped.
        if (!(key < std::prev(outbox_.end())->first)) return;
        outbox_.erase(std::prev(outbox_.end()));
    }
    outbox_.emplace(key, Held{method, std::move(arguments), to, kind, std::move(target), now});
}

// One pass in key order. After an address refuses, its later queries are skipped for this pass, so
// they cannot overtake the earlier one.
void MainlineDHT::flushOutbox(double now) {
    std::unordered_set<Endpoint> refused; // hosts whose turn has not come yet in this pass
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        if (now - it->second.since > outboxWait) {
            ++queriesDropped_;
            it = outbox_.erase(it);
        } else if (Held& h = it->second; !refused.contains(hostOf(h.to)) &&
                                         send(h.method, h.arguments, h.to, h.kind, h.target, now)) {
            it = outbox_.erase(it);
        } else {
            refused.insert(hostOf(h.to));
            ++it;
        }
    }
}

// Routers and cached endpoints have no identifier yet, so for them the endpoint alone decides.
bool MainlineDHT::isOwn(const Node& node) const {
    return (!node.id.empty() && node.id == nodeID_) || isOwn(node.ep);
}

void MainlineDHT::bootstrap(std::span<const Endpoint> routerEndpoints, std::span<const Endpoint> cached) {
    const double now = clock_();
    routerEndpoints_.clear();
    for (const auto& ep : routerEndpoints)
        if (ep.family() == family_ && !isOwn(ep)) routerEndpoints_.push_back(ep);
    std::vector<Endpoint> kept;
    for (const auto& ep : cached)
        if (ep.family() == family_ && !isOwn(ep)) kept.push_back(ep);
    // try_emplace leaves an endpoint already in the table with its learned identifier and time. A
    // new one starts 600 s old, so it can leave at a time-out once 300 more seconds pass in
    // silence.
    for (const auto& ep : kept)
        table_.try_emplace(ep, Entry{Node{{}, ep}, now - cachedAge});

    // Asking for our own identifier brings back nodes near it.
    const auto ask = [&](const Endpoint& ep) {
        BValue::Dict arguments;
        arguments[std::string(KRPC::keyTarget)] = BValue::bytes(nodeID_);
        query(KRPC::methodFindNode, std::move(arguments), ep, Query::Kind::findNode, nodeID_, now);
    };
    for (const auto& ep : routerEndpoints_)
        ask(ep);
    for (std::size_t i = 0; i < kept.size() && i < bootstrapCached; ++i)
        ask(kept[i]);
    lastRefresh_ = now;
}

// The serial tells apart two lookups of one hash: if lookup 1 ended and lookup 2 runs, a late
// query of 1 yields null and leaves the count of 2 alone.
MainlineDHT::Lookup* MainlineDHT::lookupOf(const Query& q) {
    if (q.kind != Query::Kind::getPeers || !q.target) return nullptr;
    auto it = lookups_.find(*q.target);
    if (it == lookups_.end() || it->second.serial != q.lookupSerial) return nullptr;
    return &it->second;
}

void MainlineDHT::release(const Query& q, double now) {
    if (Lookup* l = lookupOf(q)) {
        // The slot must be freed before pump, which asks nothing while maxInFlight queries are
        // out.
        --l->inFlight;
        pump(*q.target, now);
    }
}

void MainlineDHT::tick() {
    const double now = clock_();

    // Collected first, because release may send new queries and so add to pending_.
    std::vector<Query> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->second.sentAt > queryTimeout) {
            expired.push_back(std::move(it->second));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& q : expired) {
        release(q, now);
        // A node we have not heard for long and that stays silent is gone. Private addresses are
        // kept: a LAN or test node may simply be idle, and the trim still bounds the table.
        if (q.ep.isPrivate()) continue;
        auto it = table_.find(q.ep);
        // Being silent once is not enough: a node heard within the last 900 s survives this
        // time-out.
        if (it != table_.end() && now - it->second.seen > staleAfter) table_.erase(it);
    }

    // Lookups first: they have 25 s, held announcements a minute.
    retryHeld(now);
    flushOutbox(now);

    // A lookup still waiting to ask one of its closest candidates is not done, though nothing is
    // in flight: the pacing holds that query back, and it goes out in a later tick.
    std::vector<Bytes> ended;
    for (const auto& [hash, l] : lookups_) {
        // A lookup with no candidates at all also passes these tests and ends after one second.
        if (l.inFlight > 0 || now - l.startedAt <= convergeAfter || waiting(l)) continue;
        const std::size_t closest = std::min(convergeAmong, l.candidates.size());
        const auto& queried = l.queried;
        const bool asked =
            std::all_of(l.candidates.begin(), l.candidates.begin() + static_cast<std::ptrdiff_t>(closest),
                        [&queried](const Node& n) { return queried.contains(n.ep); });
        if (asked) ended.push_back(hash);
    }
    // finish removes the lookup from lookups_, so it must not run inside the walk over that map.
    for (const auto& hash : ended)
        finish(hash, now);
    ended.clear();
    // Past the limit a lookup ends even with queries in flight; the tokens gathered so far still
    // serve its announcements.
    for (const auto& [hash, l] : lookups_)
        if (now - l.startedAt > lookupLimit) ended.push_back(hash);
    for (const auto& hash : ended)
        finish(hash, now);

    // While the table is empty lastRefresh_ stays put, so an overdue refresh goes out as soon as
    // there are entries.
    if (now - lastRefresh_ > refreshInterval && !table_.empty()) {
        lastRefresh_ = now;
        const Bytes target = randomID();
        for (const auto& node : closestKnown(target, refreshFanout, false)) {
            BValue::Dict arguments;
            arguments[std::string(KRPC::keyTarget)] = BValue::bytes(target);
            query(KRPC::methodFindNode, std::move(arguments), node.ep, Query::Kind::findNode, target, now);
        }
    }

    if (table_.size() > trimAbove) {
        std::vector<std::pair<double, Endpoint>> bySeen;
        bySeen.reserve(table_.size());
        for (const auto& [ep, entry] : table_)
            bySeen.emplace_back(entry.seen, ep);
        // A full sort is not needed, only the split: the first 400 are no older than the rest.
        // With 601 entries, 201 are erased.
        std::nth_element(bySeen.begin(), bySeen.begin() + static_cast<std::ptrdiff_t>(trimTo), bySeen.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto it = bySeen.begin() + static_cast<std::ptrdiff_t>(trimTo); it != bySeen.end(); ++it)
            table_.erase(it->second);
    }

    stats_.nodes =
        std::count_if(table_.begin(), table_.end(), [](const auto& e) { return !e.second.node.id.empty(); });
}

std::vector<MainlineDHT::Node> MainlineDHT::closestKnown(ByteView target, std::size_t count,
                                                         bool onePerHost) const {
    std::vector<Node> nodes;
    for (const auto& [ep, entry] : table_)
        if (!entry.node.id.empty()) nodes.push_back(entry.node);
    sortByCloseness(nodes, target);
    std::vector<Node> out;
    std::unordered_set<Endpoint> hosts;
    // Ourselves are checked only as far as the walk goes: the owner's test need not be cheap.
    for (auto& node : nodes) {
        if (out.size() >= count) break;
        if (onePerHost && hosts.contains(hostOf(node.ep))) continue;
        // Our own node is skipped before its address is noted, so another node on the same address
        // can still take that place.
        if (isOwn(node)) continue;
        hosts.insert(hostOf(node.ep));
        out.push_back(std::move(node));
    }
    return out;
}

std::vector<Endpoint> MainlineDHT::cacheableNodes() const {
    std::vector<const Entry*> known;
    for (const auto& [ep, entry] : table_)
        if (!entry.node.id.empty()) known.push_back(&entry);
    // Learned nodes are back-dated by 300 s, so one that answered us a minute ago sorts ahead of
    // one just heard of.
    std::sort(known.begin(), known.end(), [](const Entry* a, const Entry* b) { return a->seen > b->seen; });
    std::vector<Endpoint> out;
    for (const Entry* e : known) {
        if (out.size() >= cacheLimit) break;
        if (!isOwn(e->node)) out.push_back(e->node.ep);
    }
    return out;
}

// The first differing byte decides. For target 0x10, 0x12 is at distance 0x02 and 0x30 at 0x20, so
// 0x12 is closer. Equal or two empty identifiers give false, as a sort's comparison must.
bool MainlineDHT::closer(ByteView a, ByteView b, ByteView target) {
    if (a.empty()) return false;
    if (b.empty()) return true;
    const std::size_t n = std::min({idSize, a.size(), b.size(), target.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return (a[i] ^ target[i]) < (b[i] ^ target[i]);
    return false;
}

void MainlineDHT::sortByCloseness(std::vector<Node>& nodes, ByteView target) {
    // Stable, so nodes without an identifier keep their order at the back.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [target](const Node& a, const Node& b) { return closer(a.id, b.id, target); });
}

std::vector<MainlineDHT::Node> MainlineDHT::parseNodes(std::optional<ByteView> data,
                                                       Endpoint::Family family) {
    std::vector<Node> nodes;
    if (!data) return nodes;
    const std::size_t record = idSize + (family == Endpoint::Family::v4 ? 6 : 18);
    // A trailing partial record is ignored: 60 bytes of IPv4 data give records at 0 and 26, and
    // the last 8 bytes are left. The offset never passes the size, so the subtraction cannot wrap.
    for (std::size_t at = 0; data->size() - at >= record; at += record) {
        const ByteView one = data->subspan(at, record);
        const auto ep = Endpoint::fromCompact(one.subspan(idSize));
        if (!ep || ep->family() != family || !ep->isGlobal()) continue;
        nodes.push_back(Node{toBytes(one.first(idSize)), *ep});
    }
    return nodes;
}

} // namespace voveravu
