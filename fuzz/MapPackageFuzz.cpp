// Reads untrusted bytes as a signed map package under small limits. Nothing may crash and the only
// failure is a MapPackageError with a message; a package that reads keeps to the limits and to the
// naming rule, and written (stored or deflated) and read again is the same package.
#include "RovanCore/Maps/MapPackage.hpp"

#include <algorithm>
#include <cstdlib>

using rovancore::MapLimits;
using rovancore::MapPackage;
using rovancore::MapPackageError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapLimits limits;
    limits.packageBytes = 1 << 20;
    limits.mapJSONBytes = 1 << 18;
    limits.lumpBytes = 1 << 18;
    limits.totalRawBytes = 1 << 20;
    limits.entries = 16;
    MapPackage package;
    try {
        package = MapPackage::decode({data, size}, limits);
    } catch (const MapPackageError& e) {
        if (e.message().empty()) std::abort();
        return 0;
    }
    if (package.lumps.size() + 1 > limits.entries) std::abort();
    if (package.signatures.size() > MapPackage::maxSignatures) std::abort();
    std::int64_t total = static_cast<std::int64_t>(package.mapJSON.size());
    if (total > limits.mapJSONBytes) std::abort();
    for (const auto& [name, bytes] : package.lumps) {
        if (!MapPackage::isEntryName(name) || name == MapPackage::mapEntry ||
            name == MapPackage::signaturesEntry)
            std::abort();
        if (static_cast<std::int64_t>(bytes.size()) > limits.lumpBytes) std::abort();
        total += static_cast<std::int64_t>(bytes.size());
    }
    if (total > limits.totalRawBytes) std::abort();
    // Our stored or deflated form may be longer than the input's, and our signatures.json another
    // size than theirs, so those bounds are freed for the read back.
    const auto signatures = static_cast<std::int64_t>(package.signaturesJSON().size());
    MapLimits again = limits;
    again.packageBytes = limits.totalRawBytes * 2 + signatures + (1 << 16);
    again.lumpBytes = std::max(limits.lumpBytes, signatures);
    again.totalRawBytes = limits.totalRawBytes + signatures;
    for (const bool compress : {false, true})
        if (!(MapPackage::decode(package.encoded(compress), again) == package)) std::abort();
    return 0;
}
