// Reads untrusted bytes as chart.json and runs its check with the same bytes as both pictures.
// Nothing may crash and the only failure is a MapDecodeError with a message; a book that reads
// keeps the reader's promises (a picture or painting, tones in range, at most 256 hidden names,
// 64 squares and 256 landmarks of wad names, 1 to 4 badges of symbols' names, known marks), and the
// check agrees with the reader.
#include "RovanCore/Models/ChartBook.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

bool isMark(std::string_view name) {
    return std::find(ChartBook::marks.begin(), ChartBook::marks.end(), name) != ChartBook::marks.end();
}

void checkTone(const ChartBook::Tone& tone) {
    if (!(tone.brightness >= 0.25 && tone.brightness <= 2 && tone.saturation >= 0 && tone.saturation <= 3))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<ChartBook> read;
    try {
        read = ChartBook::read(bytes);
        if (!read->picture && !read->painted) std::abort();
        checkTone(read->tone);
        checkTone(read->card);
        if (read->hide.size() > 256 || read->landmarks.size() > 256) std::abort();
        if (read->squares && (read->squares->size() > 64 ||
                              !std::all_of(read->squares->begin(), read->squares->end(),
                                           [](const std::string& kind) { return MapWad::isName(kind); })))
            std::abort();
        for (const auto& [kind, landmark] : read->landmarks) {
            if (!MapWad::isName(kind) || !isMark(landmark.mark) || landmark.badge.size() > 4 ||
                landmark.color > 0xFFFFFF)
                std::abort();
            for (const std::string& badge : landmark.badge)
                if (!MapText::isSymbol(badge)) std::abort();
            for (const auto& [part, mark] : landmark.turning)
                if (!isMark(mark)) std::abort();
        }
        (void)read->subtitleFor("r\u00e9gion");
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const voveravu::Bytes picture(data, data + size);
    const ChartBook::Checked checked = ChartBook::check(
        bytes, {{"chart.png", picture}, {"chart.jpg", picture}}, false, std::nullopt, std::nullopt);
    if (checked.book != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    return 0;
}
