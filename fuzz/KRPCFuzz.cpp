// Untrusted KRPC datagrams through the message reader and into a hash-table client that has queries
// out: every answer path, with what the client sends back checked for shape and size.
//
// Input: records of one control byte, a 2-byte big-endian length and that many datagram bytes. The
// control byte's low 2 bits pick the sender (the two routers asked, a stranger, an IPv6 host); its
// top bit first ticks the client after moving the clock by bits 2-6 quarter seconds. Transaction
// ids are 2, 3 (find_node to the routers) and 4, 5 (get_peers to them), so seeds can answer them.
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/KRPC.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"

#include <cstdlib>

using namespace voveravu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (const auto m = KRPC::read(input)) {
        if (m->transactionID && (!m->transaction || !m->transaction->asBytes() ||
                                 m->transaction->asBytes()->size() != KRPC::transactionSize))
            std::abort();
    }

    const Endpoint senders[] = {*Endpoint::fromText("45.0.0.1:6881"), *Endpoint::fromText("45.0.0.2:6881"),
                                *Endpoint::fromText("45.0.0.3:6881"),
                                *Endpoint::fromText("[2001:db8::1]:6881")};
    double now = 0;
    std::uint32_t counter = 0;
    std::size_t lastIn = 0;
    bool inHandle = false;
    MainlineDHT dht(
        Endpoint::Family::v4, [&] { return now; },
        [&](ByteView packet, const Endpoint&) {
            const auto sent = Bencode::decode(packet);
            if (!sent || !sent->asDict()) std::abort();
            // Whatever a datagram makes us send straight back is an answer (a pong or an error),
            // never larger.
            const BValue* y = (*sent)["y"];
            const bool answer =
                y && y->asBytes() &&
                (*y->asBytes() == toBytes(KRPC::typeResponse) || *y->asBytes() == toBytes(KRPC::typeError));
            if (inHandle && answer && packet.size() > lastIn) std::abort();
        },
        [&](std::span<std::uint8_t> out) {
            ++counter;
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] =
                    i + 4 < out.size() ? 0 : static_cast<std::uint8_t>(counter >> (8 * (out.size() - 1 - i)));
        });
    dht.onPeers = [](const Bytes&, const std::vector<Endpoint>& peers) {
        for (const auto& p : peers)
            if (!p.isGlobal() || !p.isV4()) std::abort();
    };
    dht.onSeen = [](const Endpoint& seen, const Endpoint&) {
        if (!seen.isGlobal() || !seen.isV4()) std::abort();
    };
    const std::vector<Endpoint> routers{senders[0], senders[1]};
    dht.bootstrap(routers, {});
    dht.lookup(Bytes(20, 0x77), true);

    ByteReader reader(input);
    while (!reader.isAtEnd()) {
        const auto control = reader.u8();
        const auto length = reader.u16();
        if (!control || !length) break;
        const auto datagram =
            reader.view(std::min<std::ptrdiff_t>(*length, static_cast<std::ptrdiff_t>(reader.remaining())));
        if (*control & 0x80) {
            now += ((*control >> 2) & 0x1F) * 0.25;
            dht.tick();
        }
        lastIn = datagram->size();
        inHandle = true;
        dht.handle(*datagram, senders[*control & 0x03]);
        inHandle = false;
    }
    now += 30;
    dht.tick();
    const auto& s = dht.stats();
    if (s.responses > s.queriesSent || dht.isLookingUp(Bytes(20, 0x77))) std::abort();
    if (dht.cacheableNodes().size() > MainlineDHT::cacheLimit) std::abort();
    return 0;
}
