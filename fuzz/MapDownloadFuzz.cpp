// Untrusted bytes as a downloaded map, checked against an offer of their own identifier that
// trusts every key that signed them validly, so that the check goes past the signatures: nothing
// may crash or throw anything but a refusal, and an accepted download has routes, the identifier's
// data key and data files inside their folder.
#include "RovanCore/Maps/MapDownload.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using rovancore::MapDownload;
using rovancore::MapOffer;
using rovancore::MapPackage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const rovancore::URL url = *rovancore::URL::parse("https://maps.example/m.rovanmap");
    MapOffer offer{std::string(64, 'a'), url, {{"loop", 130}}};
    std::vector<std::string> trusting;
    try {
        const MapPackage package = MapPackage::decode({data, size});
        offer.id = package.contentID();
        for (const MapPackage::Signature& good : package.signatureCheck().good)
            trusting.push_back(voveravu::hex(good.key));
    } catch (const rovancore::MapPackageError&) {
    }
    try {
        const MapDownload::Checked checked = MapDownload::check({data, size}, offer, trusting);
        if (checked.dataKey != offer.id.substr(0, 12) || checked.designs.empty()) std::abort();
        const std::string folder = "maps/" + checked.dataKey + "/";
        for (const rovancore::RouteDesign& design : checked.designs) {
            if (!design.dataFile) continue;
            if (!design.dataFile->starts_with(folder) ||
                !MapPackage::isEntryName(std::string_view(*design.dataFile).substr(folder.size())))
                std::abort();
        }
    } catch (const MapDownload::Failure& failure) {
        if (failure.message().empty()) std::abort();
    }
    return 0;
}
