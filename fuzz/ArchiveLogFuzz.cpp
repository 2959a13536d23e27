// The record log's frame splitter and the saved-deliveries reader, chosen by the first input byte:
// frames never reach past the image and add up to where reading stopped, and deliveries read back
// write an image that reads back the same.
#include "VoverAvu/Archive/ArchiveLog.hpp"

#include <cmath>
#include <cstdlib>

using namespace voveravu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ByteView in(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const auto image = ArchiveLog::entries(in);
        std::int64_t total = 0;
        for (const auto& r : image.records) {
            if (r.empty() || r.size() > ArchiveLog::maxFrame) std::abort();
            total += static_cast<std::int64_t>(ArchiveLog::frameHeader + r.size());
        }
        if (total != image.end || image.end > static_cast<std::int64_t>(in.size())) std::abort();
    } else {
        const auto deliveries = ArchiveLog::parseAcks(in);
        const auto again = ArchiveLog::parseAcks(ArchiveLog::acksImage(deliveries));
        if (again.size() != deliveries.size()) std::abort();
        // Times beyond 2^53 ms are not exact as doubles; below that they come back to the millisecond.
        auto same = [](double a, double b) {
            return a == b || (a > 9.0e12 && std::fabs(a - b) <= a * 1e-12);
        };
        for (std::size_t i = 0; i < again.size(); ++i) {
            const auto &x = deliveries[i], &y = again[i];
            if (x.slot != y.slot || x.id != y.id || !same(x.delivery.lastOffered, y.delivery.lastOffered) ||
                x.delivery.takenBy.size() != y.delivery.takenBy.size())
                std::abort();
            auto b = y.delivery.takenBy.begin();
            for (const auto& [key, at] : x.delivery.takenBy) {
                if (key != b->first || !same(at, b->second)) std::abort();
                ++b;
            }
        }
    }
    return 0;
}
