// Reads untrusted bytes as a map package's signatures.json. Nothing may crash and the only failure
// is a MapPackageError with a message; what reads holds at most 16 signatures, and written again
// (canonical, lower-case hex) it reads back the same.
#include "RovanCore/Maps/MapPackage.hpp"

#include <cstdlib>

using rovancore::MapPackage;
using rovancore::MapPackageError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapPackage package;
    try {
        package.signatures = MapPackage::parseSignatures({data, size});
    } catch (const MapPackageError& e) {
        if (e.message().empty()) std::abort();
        return 0;
    }
    if (package.signatures.size() > MapPackage::maxSignatures) std::abort();
    const voveravu::Bytes written = package.signaturesJSON();
    if (MapPackage::parseSignatures(written) != package.signatures) std::abort();
    MapPackage again;
    again.signatures = MapPackage::parseSignatures(written);
    if (again.signaturesJSON() != written) std::abort();
    return 0;
}
