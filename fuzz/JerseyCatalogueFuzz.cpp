// Feeds the input to the jersey catalogue's reader, with and without a folder listing: nothing may
// crash, a refusal is a JerseyCatalogue::Problem, and what reads keeps the file's rules (ids
// unique and indexed, the plain jersey, one design per worn title).
#include "RovanCore/Maps/JerseyCatalogue.hpp"

#include <cstdlib>

using namespace rovancore;

namespace {

void check(const JerseyCatalogue& catalogue) {
    const auto& designs = catalogue.designs();
    if (designs.empty() || designs.size() > JerseyCatalogue::maxDesigns) std::abort();
    if (catalogue.byID().size() != designs.size()) std::abort();
    const JerseyDesign* plain = catalogue.design(JerseyPattern::solid());
    if (!plain || !plain->isPlain() || plain->unlock.level() != 1) std::abort();
    for (const JerseyWorn title : allJerseyWorns)
        if (!catalogue.design(catalogue.worn(title))) std::abort();
    if (catalogue.choosable().size() + catalogue.worn().size() != designs.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView bytes(data, size);
    try {
        check(JerseyCatalogue::read(bytes, std::nullopt, std::nullopt));
    } catch (const JerseyCatalogue::Problem&) {
    }
    try {
        check(JerseyCatalogue::read(
            bytes, std::set<std::string>{"stripes.png", "flames.png", "checker-tint.png"}, std::nullopt));
    } catch (const JerseyCatalogue::Problem&) {
    }
    return 0;
}
