// Reads untrusted bytes as crowds.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (1 to 32 models a crowd, flags and
// turnout shares, watch within within, at most 8 kinds and vehicles and 16 tint sets).
#include "RovanCore/Models/CrowdBook.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const CrowdBook book = CrowdBook::read(std::span(data, size));
        for (const auto& [country, crowd] : book.crowds) {
            if (crowd.models.empty() || crowd.models.size() > 32) std::abort();
            if (!std::all_of(crowd.models.begin(), crowd.models.end(),
                             [](const std::string& m) { return bookkit::isModelName(m); }))
                std::abort();
            if (!(crowd.flags >= 0 && crowd.flags <= 1)) std::abort();
            if (const auto& gather = crowd.gather) {
                if (gather->at.empty() || gather->at.size() > 8 || gather->parked.size() > 8 ||
                    gather->tints.size() > 16)
                    std::abort();
                if (!(gather->within >= 50 && gather->within <= 5000 && gather->watch >= 0 &&
                      gather->watch <= gather->within && gather->turnout >= 0 && gather->turnout <= 1 &&
                      gather->groups >= 0 && gather->groups <= 4))
                    std::abort();
                for (const auto& set : gather->tints)
                    if (set.empty() || set.size() > 16) std::abort();
            }
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
