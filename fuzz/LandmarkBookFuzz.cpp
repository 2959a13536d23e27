// Reads untrusted bytes as landmarks.json and runs its check. Nothing may crash and the only failure
// is a MapDecodeError with a message; a book that reads keeps the reader's promises (kind names,
// boats, list caps, every site on a kind with a model), and the check agrees with the reader: with
// no sign kit, every sign of the book costs one issue.
#include "RovanCore/Models/LandmarkBook.hpp"

#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<LandmarkBook> read;
    std::size_t signs = 0;
    try {
        read = LandmarkBook::read(bytes);
        if (read->boats.size() > LandmarkBook::mostBoats || read->placed.size() > LandmarkBook::mostPlaced ||
            read->sites.size() > LandmarkBook::mostSites)
            std::abort();
        for (const std::string& boat : read->boats)
            if (!MapProps::validRef(boat)) std::abort();
        for (const auto& [name, kind] : read->landmarks) {
            if (!LandmarkBook::isKind(name) || (!kind.model && !kind.herd)) std::abort();
            signs += kind.signs.size();
        }
        for (const LandmarkBook::Site& site : read->sites) {
            const auto found = read->landmarks.find(site.kind);
            if (found == read->landmarks.end() || !found->second.model) std::abort();
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const LandmarkBook::Checked checked = LandmarkBook::check(bytes, {}, {}, {}, std::nullopt);
    if (checked.book != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    if (read && checked.issues.size() < signs) std::abort();
    for (const MapIssue& issue : checked.issues)
        if (!issue.path.starts_with(LandmarkBook::entry) || issue.message.empty()) std::abort();
    return 0;
}
