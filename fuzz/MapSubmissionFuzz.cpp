// Reads untrusted bytes as the gallery queue's reply, under a status taken from the first two
// bytes, and cleans the same bytes as a rider's note. Nothing may crash; a receipt comes only from
// status 200 and its ticket keeps within the reply's string bound, `tryEmail` is false exactly for the
// statuses 400 to 499 other than 413 and 429, and a cleaned note is well-formed, free of
// control characters other than the line feed, and starts with no blank.
#include "RovanCore/Maps/MapSubmission.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

using rovancore::MapSubmission;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Statuses from 0 to 1,023 reach every branch.
    const int status = (data[0] << 8 | data[1]) & 0x3FF;
    const std::span<const std::uint8_t> body(data + 2, size - 2);

    const auto result = MapSubmission::read(status, body);
    if (const auto* receipt = std::get_if<MapSubmission::Receipt>(&result)) {
        if (status != 200 || receipt->ticket.size() > MapSubmission::replyLimits.stringBytes) std::abort();
    } else {
        const auto& failure = std::get<MapSubmission::Failure>(result);
        const bool turnedDown = status >= 400 && status <= 499 && status != 413 && status != 429;
        if (failure.tryEmail == turnedDown) std::abort();
        if (!voveravu::isValidUTF8(failure.message)) std::abort();
    }

    const std::string note =
        MapSubmission::cleanNote(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!voveravu::isValidUTF8(note)) std::abort();
    // The cut comes after the trimming, so only the front is sure to be free of blanks.
    if (!note.empty() && voveravu::trimmedBlanks(note, true).data() != note.data()) std::abort();
    for (char c : note)
        if ((static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127) std::abort();
    return 0;
}
