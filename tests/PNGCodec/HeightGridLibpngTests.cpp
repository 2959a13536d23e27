// The height grid's PNG reader against libpng: random 8- and 16-bit greyscale images that libpng
// writes with each row filter (and all of them mixed), image data split over many IDATs and
// ancillary chunks before and after them, read by both; and the writer's files read by libpng.
#include "RovanCore/Maps/HeightGrid.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

using namespace rovancore;
using voveravu::Bytes;

namespace {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;
    Bytes rows; // as the file holds them: big-endian at 16 bits
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The image as libpng writes it with the given filters, IDATs of at most `idatBytes` and a few
// ancillary chunks (text, time, physical size, a private one) on both sides of the image data.
Bytes writeWithLibpng(const Image& image, int filters, std::size_t idatBytes) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng couldn't write the image";
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_buffer_size(png, idatBytes);
    char key[] = "Comment";
    char value[] = "a height grid written by libpng";
    char zkey[] = "Description";
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = key;
    texts[0].text = value;
    texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[1].key = zkey;
    texts[1].text = value;
    png_set_text(png, info, texts, 2);
    png_time when{};
    png_convert_from_time_t(&when, 1'700'000'000);
    png_set_tIME(png, info, &when);
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    png_unknown_chunk privateChunk{};
    std::memcpy(privateChunk.name, "prVt", 5);
    png_byte privateData[] = {1, 2, 3};
    privateChunk.data = privateData;
    privateChunk.size = sizeof privateData;
    privateChunk.location = PNG_AFTER_IDAT;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, &privateChunk, 1);
    png_write_info(png, info);
    const std::size_t stride = image.width * static_cast<std::size_t>(image.depth / 8);
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.rows.data() + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The samples through libpng's simplified reader: 8-bit files as 8-bit grey widened as ours are,
// 16-bit files as 16-bit linear grey (libpng's reading of a 16-bit file without gamma chunks), in
// the machine's order.
std::optional<HeightGrid::Decoded> readWithLibpng(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
    const bool wide =
        image.format & PNG_FORMAT_FLAG_LINEAR || PNG_IMAGE_SAMPLE_COMPONENT_SIZE(image.format) == 2;
    HeightGrid::Decoded decoded{image.width, image.height, {}};
    const std::size_t count = std::size_t{image.width} * image.height;
    if (wide) {
        image.format = PNG_FORMAT_LINEAR_Y;
        decoded.samples.resize(count);
        if (!png_image_finish_read(&image, nullptr, decoded.samples.data(), 0, nullptr)) return std::nullopt;
    } else {
        image.format = PNG_FORMAT_GRAY;
        Bytes narrow(count);
        if (!png_image_finish_read(&image, nullptr, narrow.data(), 0, nullptr)) return std::nullopt;
        for (const std::uint8_t v : narrow)
            decoded.samples.push_back(static_cast<std::uint16_t>(v * 257));
    }
    return decoded;
}

// Noise, a smooth slope and flat stretches, so every filter has rows it suits and rows it doesn't.
Image randomImage(voveravu::SplitMix64& rng, int depth) {
    Image image;
    image.depth = depth;
    image.width = static_cast<std::uint32_t>(2 + rng.next() % 200);
    image.height = static_cast<std::uint32_t>(2 + rng.next() % 120);
    const std::size_t stride = image.width * static_cast<std::size_t>(depth / 8);
    image.rows.resize(stride * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const int kind = static_cast<int>(rng.next() % 3);
        for (std::size_t k = 0; k < stride; ++k) {
            std::uint8_t& byte = image.rows[y * stride + k];
            if (kind == 0) byte = static_cast<std::uint8_t>(rng.next());
            if (kind == 1) byte = static_cast<std::uint8_t>(k * 3 + y * 5);
            if (kind == 2) byte = static_cast<std::uint8_t>(y);
        }
    }
    return image;
}

} // namespace

TEST(HeightGridLibpng, AgreesOnImagesLibpngWritesWithEachFilter) {
    struct Filter {
        const char* name;
        int flags;
    };
    const Filter filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                              {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                              {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
    voveravu::SplitMix64 rng{2024};
    for (const int depth : {8, 16}) {
        for (const Filter& filter : filters) {
            for (int round = 0; round < 8; ++round) {
                const Image image = randomImage(rng, depth);
                // From IDATs of a few hundred bytes to one IDAT for the whole stream.
                const std::size_t idatBytes = round % 2 == 0 ? 64 + rng.next() % 512 : 1 << 20;
                const Bytes file = writeWithLibpng(image, filter.flags, idatBytes);
                const std::string what = std::string(filter.name) + " " + std::to_string(depth) + "-bit " +
                                         std::to_string(image.width) + " × " + std::to_string(image.height);
                const auto theirs = readWithLibpng(file);
                ASSERT_TRUE(theirs) << what;
                HeightGrid::Decoded ours;
                try {
                    ours = HeightGrid::decodePNG(file, 4096);
                } catch (const HeightGrid::PNGError& e) {
                    FAIL() << what << ": " << e.description();
                }
                EXPECT_EQ(ours, *theirs) << what;
            }
        }
    }
}

TEST(HeightGridLibpng, ReadsWhatTheWriterWrites) {
    voveravu::SplitMix64 rng{7};
    for (const auto& [w, h] : {std::pair<std::int64_t, std::int64_t>{2, 2}, {1, 1}, {300, 7}, {5, 400}}) {
        std::vector<std::uint16_t> samples;
        for (std::int64_t i = 0; i < w * h; ++i)
            samples.push_back(static_cast<std::uint16_t>(rng.next()));
        const auto theirs = readWithLibpng(HeightGrid::encodePNG(w, h, samples));
        ASSERT_TRUE(theirs) << w << " × " << h;
        EXPECT_EQ(*theirs, (HeightGrid::Decoded{w, h, samples})) << w << " × " << h;
    }
}
