// The readers of the six race messages over untrusted gossip bodies: what one takes must write
// back to a body that reads as the same record, and its plausibility and ledger tests must run.
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/RaceMessages.hpp"

#include <cstdlib>

using namespace rovanwire;

namespace {

template <class Record> void roundTrip(voveravu::ByteView in) {
    const auto record = JSONWire::decode<Record>(in);
    if (!record) return;
    (void)record->isPlausible();
    const voveravu::Bytes body = JSONWire::encode(*record);
    if (body.empty()) std::abort(); // numbers read from JSON are finite, so they write
    if (JSONWire::decode<Record>(body) != record) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView in(data, size);
    roundTrip<CrossingMsg>(in);
    roundTrip<ThumbsMsg>(in);
    roundTrip<StartMsg>(in);
    roundTrip<ReportMsg>(in);
    roundTrip<ResultMsg>(in);
    roundTrip<LapMsg>(in);
    if (const auto result = JSONWire::decode<ResultMsg>(in)) (void)result->isLedgerRecord();
    if (const auto lap = JSONWire::decode<LapMsg>(in)) (void)lap->isLedgerRecord();
    return 0;
}
