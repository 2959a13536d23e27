#include "RovanCore/Maps/MapPackage.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/LocaleNumbers.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace rovancore {
namespace {

// Window bits -15: a raw stream with the largest window, which is what zip and PNG data hold.
constexpr int rawWindowBits = -15;
constexpr int memoryLevel = 8;
constexpr uInt largestChunk = std::numeric_limits<uInt>::max();

// Runs one of zlib's coders (step gets the stream and whether all input has been handed over) until
// it stops, and gives its last status and the bytes written. zlib counts its buffers in 32 bits, so
// the input and the room to write are handed over in pieces it can hold; once it can make no
// progress (out of input or out of room) it says Z_BUF_ERROR.
template <typename Step>
std::pair<int, std::size_t> run(z_stream& stream, voveravu::ByteView in, voveravu::Bytes& out, Step step) {
    int status = Z_OK;
    std::size_t read = 0;
    std::size_t written = 0;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && read < in.size()) {
            stream.next_in = const_cast<Bytef*>(in.data() + read);
            stream.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size() - read, largestChunk));
        }
        if (stream.avail_out == 0 && written < out.size()) {
            stream.next_out = out.data() + written;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - written, largestChunk));
        }
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        status = step(stream, in.size() - read == inBefore);
        read += inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
    }
    return {status, written};
}

} // namespace

bool MapPackage::isEntryName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64 || name[0] == '-' || name[0] == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'))
            return false;
    return true;
}

std::optional<voveravu::Bytes> MapPackage::inflate(voveravu::ByteView data, std::size_t rawLength) {
    if (data.empty() || rawLength < 1 || rawLength == std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    // One spare byte: a stream that fills it unpacks to more than it claims.
    voveravu::Bytes out(rawLength + 1);
    z_stream stream{};
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) return std::nullopt;
    // Out of input before the stream's end: cut short; the spare byte filled: longer than claimed.
    const auto [status, written] =
        run(stream, data, out, [](z_stream& s, bool) { return ::inflate(&s, Z_NO_FLUSH); });
    inflateEnd(&stream);
    if (status != Z_STREAM_END || written != rawLength) return std::nullopt;
    out.resize(rawLength);
    return out;
}

std::optional<voveravu::Bytes> MapPackage::deflate(voveravu::ByteView data) {
    if (data.empty()) return std::nullopt;
    const std::size_t room = data.size() + data.size() / 8 + 1024;
    voveravu::Bytes out(room);
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // Out of room: the stream doesn't fit the room it is given.
    const auto [status, written] = run(stream, data, out, [](z_stream& s, bool last) {
        return ::deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
    });
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

std::string MapPackage::groupedNumber(std::int64_t n) {
    const Locale locale = Localizer::shared().formatLocale().value_or(AppLanguage::english().locale());
    return localeNumbers::integer(locale, n, true);
}

} // namespace rovancore
