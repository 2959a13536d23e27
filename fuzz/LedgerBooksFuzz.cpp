// The ledger's readers of outside bytes: the saved tally book restored under a trust (what it keeps
// saves and restores to the same book) and the kept subject of a record body of any topic and
// writer (the first byte picks which).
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
    } else {
        const voveravu::Bytes writer(32, data[1]);
        (void)LedgerRules::keptSubject(data[1] % 12, rest, writer, 0);
    }
    return 0;
}
