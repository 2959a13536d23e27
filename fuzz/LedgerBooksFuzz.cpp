// The ledger's readers of outside bytes: the saved tally book restored under a trust (what it keeps
// saves and restores to the same book), the kept subject of a record body of any topic and writer,
// and a raw record opened as a ledger record, which the ledger's archive policy must open alike
// (the first byte picks which).
#include "RovanCore/Ledger/LedgerRecord.hpp"
#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanCore/Ledger/TallyTrust.hpp"

#include <cstdlib>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const voveravu::ByteView rest(data + 2, size - 2);
    if (data[0] % 2 == 0) {
        const TallyTrust trust{{voveravu::Bytes(32, 7)}};
        const TallyBook book = TallyBook::restored(rest, trust);
        if (!(TallyBook::restored(book.encoded(), trust) == book)) std::abort();
    } else if (data[0] % 4 == 1) {
        const voveravu::Bytes writer(32, data[1]);
        (void)LedgerRules::keptSubject(data[1] % 12, rest, writer, 0);
    } else {
        static const auto policy = LedgerRules::policy(0);
        const auto record = LedgerRecord::open(rest, false, 0);
        const auto archived = policy.open(voveravu::share(voveravu::Bytes(rest.begin(), rest.end())));
        if (record.has_value() != archived.has_value()) std::abort();
        if (record && record->slot != archived->slot) std::abort();
    }
    return 0;
}
