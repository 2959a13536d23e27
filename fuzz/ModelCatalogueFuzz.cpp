// Reads untrusted bytes as a model folder's catalog.json. Nothing may crash or throw, and bytes
// that aren't a list give no entries.
#include "RovanCore/Models/ModelListing.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ModelListing::Catalogue catalogue = ModelListing::catalogue(std::span(data, size));
    if (!catalogue.empty() && (size < 2 || data[0] == '{')) std::abort();
    return 0;
}
