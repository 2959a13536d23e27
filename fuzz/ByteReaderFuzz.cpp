// Drives the byte reader with a script taken from the input itself: the first bytes choose which
// reads to make over the rest.
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The script is capped at the bytes present: with size 5 and a first byte of 31, 31 % 16 = 15
    // is cut to 4, and body is empty.
    const std::size_t script = std::min<std::size_t>(data[0] % 16, size - 1);
    voveravu::ByteView body(data + 1 + script, size - 1 - script);
    voveravu::ByteReader r(body);
    for (std::size_t i = 0; i < script; ++i) {
        const std::size_t before = r.remaining();
        switch (data[1 + i] % 11) {
        case 0:
            r.u8();
            break;
        case 1:
            r.u16();
            break;
        case 2:
            r.u32();
            break;
        case 3:
            r.u64();
            break;
        case 4:
            r.float32();
            break;
        case 5:
            // The signed cast lets negative counts through as well: a script byte of 137 picks
            // this case and asks for -119 bytes.
            r.bytes(static_cast<std::int8_t>(data[1 + i]));
            break;
        case 6:
            r.shortBlob();
            break;
        case 7:
            r.blob();
            break;
        case 8: {
            auto s = r.string();
            if (s) {
                voveravu::ByteWriter w;
                w.string(*s);
                // A string read must write back as its own bytes plus one.
                if (w.size() != s->size() + 1) std::abort();
            }
            break;
        }
        case 9:
            r.rest();
            break;
        // Reads from body at an offset of 0 to 23, which may lie past its end, and leaves r where
        // it was.
        default:
            (void)voveravu::readBE<std::uint64_t>(body, data[1 + i] % 24);
            break;
        }
        // Checked after each read, whether or not it gave a value: the bytes left may never grow.
        if (r.remaining() > before) std::abort();
    }
    return 0;
}
