// Byte buffers and the big-endian codecs every binary format of the mesh goes through, plus the
// SHA-256/SHA-1 digests, hex text and the SplitMix64 generator. All values; no shared state except
// the per-thread digest contexts hidden in Bytes.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace voveravu {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// An immutable buffer shared by every holder of one packet or record, never deep-copied.
using SharedBytes = std::shared_ptr<const Bytes>;
inline SharedBytes share(Bytes data) {
    return std::make_shared<const Bytes>(std::move(data));
}

inline ByteView view(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline Bytes toBytes(ByteView data) {
    return Bytes(data.begin(), data.end());
}
inline std::string_view asText(ByteView data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Hash for byte-buffer keys (public keys, writer keys).
struct BytesHash {
    std::size_t operator()(const Bytes& b) const noexcept { return std::hash<std::string_view>{}(asText(b)); }
};

// The big-endian value of type T stored at `offset`; 0 when the value does not lie wholly inside.
template <typename T> T readBE(ByteView data, std::ptrdiff_t offset) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    if (offset < 0 || static_cast<std::size_t>(offset) > data.size() ||
        data.size() - static_cast<std::size_t>(offset) < sizeof(T))
        return 0;
    U value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<U>((value << 8) | data[static_cast<std::size_t>(offset) + i]);
    return static_cast<T>(value);
}

template <typename T> void appendBE(Bytes& out, T value) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (std::size_t i = sizeof(T); i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class ByteWriter {
public:
    explicit ByteWriter(std::size_t capacity = 0) { data_.reserve(capacity); }

    void u8(std::uint8_t v) { data_.push_back(v); }
    void u16(std::uint16_t v) { appendBE(data_, v); }
    void u32(std::uint32_t v) { appendBE(data_, v); }
    void u64(std::uint64_t v) { appendBE(data_, v); }
    // The single-precision bit pattern, NaN and infinities included.
    void float32(float v);
    void bytes(ByteView v) { data_.insert(data_.end(), v.begin(), v.end()); }
    // One length byte, then at most the first 255 bytes.
    void shortBlob(ByteView v);
    // A u16 length, then at most the first 65535 bytes.
    void blob(ByteView v);
    // UTF-8 text framed as a shortBlob; a longer text is cut at the last whole character that fits,
    // so the reader never meets a split character.
    void string(std::string_view text);

    const Bytes& data() const& { return data_; }
    Bytes data() && { return std::move(data_); }
    std::size_t size() const { return data_.size(); }

private:
    Bytes data_;
};

// Reads a view it does not own; the view must outlive the reader. Every read gives an absent value
// on shortage and never reads past the end.
class ByteReader {
public:
    explicit ByteReader(ByteView data) : data_(data) {}

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::optional<std::uint64_t> u64();
    // Absent on shortage (nothing consumed) and for NaN or infinite bits (the 4 bytes consumed).
    std::optional<float> float32();
    std::optional<ByteView> view(std::ptrdiff_t n);
    std::optional<Bytes> bytes(std::ptrdiff_t n);
    // Absent when no length byte is left, or the body is short (the length stays consumed).
    std::optional<Bytes> shortBlob();
    std::optional<Bytes> blob();
    // A shortBlob decoded as UTF-8; absent when it is not valid UTF-8 (body consumed).
    std::optional<std::string> string();
    ByteView restView();
    Bytes rest();

    std::size_t at() const { return at_; }
    std::size_t remaining() const { return data_.size() - at_; }
    bool isAtEnd() const { return remaining() == 0; }

private:
    std::optional<ByteView> framed(std::size_t n);

    ByteView data_;
    std::size_t at_ = 0;
};

using Digest32 = std::array<std::uint8_t, 32>;
using Digest20 = std::array<std::uint8_t, 20>;

Digest32 sha256(ByteView data);
Digest20 sha1(ByteView data);

// SHA-256 over several pieces without joining them first.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(ByteView data);
    Digest32 finish();

private:
    void* ctx_;
};

// Two lower-case hex digits per byte.
std::string hex(ByteView data);
// Absent for an odd length or any character outside 0-9, a-f, A-F.
std::optional<Bytes> fromHex(std::string_view text);

// The published SplitMix64 generator; also a UniformRandomBitGenerator.
struct SplitMix64 {
    // What each step adds to the state (the golden ratio's 64-bit fraction).
    static constexpr std::uint64_t increment = 0x9E3779B97F4A7C15ULL;

    std::uint64_t state = 0;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        state += increment;
        return mix(state);
    }

    // The output function alone: a bijection of 64-bit words that scatters every input bit over
    // the whole word, for stateless hashes of a seed and an index. Unsigned arithmetic, so every
    // product wraps modulo 2^64.
    static constexpr std::uint64_t mix(std::uint64_t z) noexcept {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A uniform value below `bound` (> 0), by Lemire's nearly divisionless method, as bounded
    // draws on the original platform work, so seeded choices repeat there and here.
    std::uint64_t nextBelow(std::uint64_t bound);
    // A uniform double in [lo, hi) from the top 53 bits of one draw.
    double nextDouble(double lo, double hi);

    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }
    result_type operator()() { return next(); }
};

} // namespace voveravu
