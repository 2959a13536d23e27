// Reads untrusted bytes as herds.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (a model name, 1 to 200 animals,
// spread, spacing and sink within their bounds).
#include "RovanCore/Models/HerdBook.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const HerdBook book = HerdBook::read(std::span(data, size));
        for (const auto& [kind, herd] : book.herds)
            if (!bookkit::isModelName(herd.model) || herd.count < 1 || herd.count > 200 ||
                !(herd.spread > 0 && herd.spread <= 2000) || !(herd.spacing >= 0 && herd.spacing <= 100) ||
                !(std::fabs(herd.sink) <= 5))
                std::abort();
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
