// The seven archive payload readers, chosen by the first input byte: a payload is read whole or not
// at all, and whatever is read writes back to exactly the bytes it was read from.
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <algorithm>
#include <cstdlib>

using namespace voveravu;

namespace {

// Only the front of the input is compared, so input bytes beyond what was written pass. The size
// test must come first: std::equal takes its length from written and would run past a shorter
// input.
void same(const Bytes& written, ByteView input) {
    if (written.size() > input.size() || !std::equal(written.begin(), written.end(), input.begin()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ByteView in(data + 1, size - 1);
    // The selector byte is not part of the payload. A first byte of 9 gives 9 % 7 = 2, the records
    // reader, and default is reached only by remainder 6.
    switch (data[0] % 7) {
    case 0:
        if (auto offer = ArchiveWire::readOffer(in)) {
            if (offer->size() > ArchiveWire::maxOffer) std::abort();
            same(ArchiveWire::offer(*offer), in);
        }
        break;
    case 1:
        if (auto want = ArchiveWire::readWant(in)) {
            if (want->size() > ArchiveWire::maxWant) std::abort();
            same(ArchiveWire::want(*want), in);
        }
        break;
    case 2:
        if (auto records = ArchiveWire::readRecords(in)) {
            // Counts the written size: one byte, then two more than its length for each record, so
            // records of 10 and 20 bytes make 1 + 12 + 22 = 35. Lists over room are read but not
            // written back.
            std::size_t total = 1;
            bool sendable = true;
            for (const auto& raw : *records) {
                if (!raw || raw->empty()) std::abort();
                total += 2 + raw->size();
                sendable = sendable && 3 + raw->size() <= ArchiveWire::room;
            }
            if (sendable && total <= ArchiveWire::room) {
                const auto packed = ArchiveWire::records(*records);
                // The count is compared as well because same accepts a prefix: a writer that
                // stopped after the first few records would otherwise pass.
                if (packed.count != records->size()) std::abort();
                same(packed.data, in);
            }
        }
        break;
    case 3:
        if (auto ids = ArchiveWire::readAck(in)) {
            if (ids->size() > ArchiveWire::maxAck) std::abort();
            same(ArchiveWire::ack(*ids), in);
        }
        break;
    case 4:
        if (auto digests = ArchiveWire::readDigests(in)) {
            // Sixteen digests and isAnswer must go together, in both directions.
            if (digests->isAnswer() != (digests->digests.size() == 16)) std::abort();
            same(ArchiveWire::digests(*digests), in);
        }
        break;
    case 5:
        if (auto entries = ArchiveWire::readEntries(in)) {
            if (entries->leaf >= 4096 || entries->entries.size() > ArchiveWire::maxEntries) std::abort();
            same(ArchiveWire::entries(*entries), in);
        }
        break;
    default:
        // A busy payload of zero seconds may be read, but is left out of the write-back
        // comparison.
        if (auto busy = ArchiveWire::readBusy(in); busy && busy->seconds != 0)
            same(ArchiveWire::busy(static_cast<Wire::LinkKind>(busy->kind), busy->seconds), in);
        break;
    }
    return 0;
}
