/*
 * Packs and unpacks length-prefixed big-endian fields, and supplies digests, hex text and bounded
 * random draws. The reader moves a cursor over a borrowed view and tests what remains before each
 * step, so a short input gives an absent value. Digests run on OpenSSL contexts kept per thread:
 * the one-shot functions each reuse a fixed slot, while the incremental class borrows a context
 * from a small pool and hands it back when destroyed.
 */
#include "VoverAvu/Support/Bytes.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>

namespace voveravu {

void ByteWriter::float32(float v) {
    u32(std::bit_cast<std::uint32_t>(v));
}

void ByteWriter::shortBlob(ByteView v) {
    // The cut is silent: 300 bytes are written as length 255 and the first 255 bytes, so a caller
    // that can't lose the tail must check the size first.
    const auto n = std::min<std::size_t>(v.size(), 255);
    u8(static_cast<std::uint8_t>(n));
    bytes(v.first(n));
}

void ByteWriter::blob(ByteView v) {
    const auto n = std::min<std::size_t>(v.size(), 65535);
    u16(static_cast<std::uint16_t>(n));
    bytes(v.first(n));
}

void ByteWriter::string(std::string_view text) {
    // Shortened on a character boundary first, to a size that shortBlob's own byte-wise cut leaves
    // alone.
    shortBlob(view(utf8Prefix(text, 255)));
}

std::optional<std::uint8_t> ByteReader::u8() {
    if (remaining() < 1) return std::nullopt;
    return data_[at_++];
}

std::optional<std::uint16_t> ByteReader::u16() {
    // Tested here because readBE answers a shortage with 0, which could not be told from a stored
    // zero.
    if (remaining() < 2) return std::nullopt;
    auto v = readBE<std::uint16_t>(data_, static_cast<std::ptrdiff_t>(at_));
    at_ += 2;
    return v;
}

std::optional<std::uint32_t> ByteReader::u32() {
    if (remaining() < 4) return std::nullopt;
    auto v = readBE<std::uint32_t>(data_, static_cast<std::ptrdiff_t>(at_));
    at_ += 4;
    return v;
}

std::optional<std::uint64_t> ByteReader::u64() {
    if (remaining() < 8) return std::nullopt;
    auto v = readBE<std::uint64_t>(data_, static_cast<std::ptrdiff_t>(at_));
    at_ += 8;
    return v;
}

std::optional<float> ByteReader::float32() {
    auto bits = u32();
    if (!bits) return std::nullopt;
    // An exponent of all ones means infinity or NaN. 0x7F800000 is refused; 0x7F7FFFFF, the
    // largest finite value, passes.
    if ((*bits & 0x7F800000u) == 0x7F800000u) return std::nullopt;
    return std::bit_cast<float>(*bits);
}

std::optional<ByteView> ByteReader::view(std::ptrdiff_t n) {
    // Compares with what remains instead of adding n to the cursor, so a huge n can't wrap round.
    // Zero is allowed, even at the end, and gives an empty view.
    if (n < 0 || static_cast<std::size_t>(n) > remaining()) return std::nullopt;
    auto v = data_.subspan(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return v;
}

// Copies, so the result may outlive the buffer being read, unlike that of view().
std::optional<Bytes> ByteReader::bytes(std::ptrdiff_t n) {
    auto v = view(n);
    if (!v) return std::nullopt;
    return toBytes(*v);
}

// Takes lengths read from a u8 or u16 field, so the signed conversion can't turn negative.
std::optional<ByteView> ByteReader::framed(std::size_t n) {
    return view(static_cast<std::ptrdiff_t>(n));
}

std::optional<Bytes> ByteReader::shortBlob() {
    auto n = u8();
    if (!n) return std::nullopt;
    auto v = framed(*n);
    if (!v) return std::nullopt;
    return toBytes(*v);
}

std::optional<Bytes> ByteReader::blob() {
    auto n = u16();
    if (!n) return std::nullopt;
    auto v = framed(*n);
    if (!v) return std::nullopt;
    return toBytes(*v);
}

std::optional<std::string> ByteReader::string() {
    auto n = u8();
    if (!n) return std::nullopt;
    auto v = framed(*n);
    if (!v) return std::nullopt;
    auto text = asText(*v);
    if (!isValidUTF8(text)) return std::nullopt;
    return std::string(text);
}

// Leaves the cursor at the end; a second call gives an empty view.
ByteView ByteReader::restView() {
    auto v = data_.subspan(at_);
    at_ = data_.size();
    return v;
}

Bytes ByteReader::rest() {
    return toBytes(restView());
}

namespace {

// The digests are fetched once; each thread keeps one context per digest and reinitialises it, so
// hashing a small input costs no allocation.
const EVP_MD* fetched(const char* name) {
    // The fetched digest is held for the life of the process and is not freed.
    const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md) throw std::runtime_error(std::string("OpenSSL has no digest ") + name);
    return md;
}

const EVP_MD* sha256MD() {
    // Initialised once even when threads race. If the fetch throws, the next call tries again.
    static const EVP_MD* md = fetched("SHA256");
    return md;
}

const EVP_MD* sha1MD() {
    static const EVP_MD* md = fetched("SHA1");
    return md;
}

// Plain per-thread pointers keep the fast path free of TLS wrapper calls; the owner that frees the
// contexts at thread exit is only touched when a context is first made.
thread_local EVP_MD_CTX* threadContexts[2] = {nullptr, nullptr};

struct ContextOwner {
    ~ContextOwner() {
        for (auto*& c : threadContexts) {
            EVP_MD_CTX_free(c);
            // Cleared so that a digest run later in the thread's teardown can't pick up a freed
            // context.
            c = nullptr;
        }
    }
};

EVP_MD_CTX* makeThreadContext(int slot) {
    // Passing this declaration is what registers the cleanup at thread exit.
    thread_local ContextOwner owner;
    (void)owner;
    threadContexts[slot] = EVP_MD_CTX_new();
    if (!threadContexts[slot]) throw std::runtime_error("out of memory for a digest context");
    return threadContexts[slot];
}

template <std::size_t N> std::array<std::uint8_t, N> digest(const EVP_MD* md, int slot, ByteView data) {
    std::array<std::uint8_t, N> out;
    EVP_MD_CTX* ctx = threadContexts[slot];
    if (!ctx) [[unlikely]]
        ctx = makeThreadContext(slot);
    unsigned int len = 0;
    // Init discards whatever state the last use left, including a failed one. The length check
    // catches a digest whose size doesn't match N.
    if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1 || EVP_DigestUpdate(ctx, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != N)
        throw std::runtime_error("digest failed");
    return out;
}

} // namespace

Digest32 sha256(ByteView data) {
    return digest<32>(sha256MD(), 0, data);
}

Digest20 sha1(ByteView data) {
    return digest<20>(sha1MD(), 1, data);
}

namespace {

// Contexts of finished incremental digests wait here for the next one on the same thread, so a
// loop of short incremental digests (slots, tree nodes) costs no allocation per digest. After the
// thread's owner has run, contexts are freed at once.
constexpr int spareLimit = 4;
thread_local EVP_MD_CTX* spareContexts[spareLimit] = {};
thread_local int spareCount = 0;
thread_local bool sparesClosed = false;

struct SpareOwner {
    ~SpareOwner() {
        for (int i = 0; i < spareCount; ++i)
            EVP_MD_CTX_free(spareContexts[i]);
        spareCount = 0;
        sparesClosed = true;
    }
};

EVP_MD_CTX* takeContext() {
    // A pooled context still carries its former state, so the caller must initialise it before
    // use.
    if (spareCount > 0) return spareContexts[--spareCount];
    return EVP_MD_CTX_new();
}

void giveBack(EVP_MD_CTX* ctx) {
    if (!ctx) return;
    // Tested before `owner` is touched: once the owner has been destroyed, nothing would free a
    // context put in the pool.
    if (sparesClosed || spareCount == spareLimit) {
        EVP_MD_CTX_free(ctx);
        return;
    }
    thread_local SpareOwner owner;
    (void)owner;
    spareContexts[spareCount++] = ctx;
}

} // namespace

Sha256::Sha256() : ctx_(takeContext()) {
    if (!ctx_ || EVP_DigestInit_ex2(static_cast<EVP_MD_CTX*>(ctx_), sha256MD(), nullptr) != 1) {
        // A constructor that throws gets no destructor call, so the context is returned here;
        // giveBack ignores null.
        giveBack(static_cast<EVP_MD_CTX*>(ctx_));
        throw std::runtime_error("digest failed");
    }
}

Sha256::~Sha256() {
    giveBack(static_cast<EVP_MD_CTX*>(ctx_));
}

void Sha256::update(ByteView data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}

Digest32 Sha256::finish() {
    Digest32 out{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len);
    // Starts a new message on the same context, so the object can be used again after finish().
    EVP_DigestInit_ex2(static_cast<EVP_MD_CTX*>(ctx_), sha256MD(), nullptr);
    return out;
}

std::string hex(ByteView data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(data.size() * 2, '0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// The empty text gives an empty buffer, which differs from the absent value for bad input.
std::optional<Bytes> fromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type.
__extension__ typedef unsigned __int128 U128;

// Scales a 64-bit draw by `bound` and keeps the high word of the 128-bit product. A bound of 0
// gives 0 without advancing the state; otherwise the number of draws can vary, since some are
// rejected.
std::uint64_t SplitMix64::nextBelow(std::uint64_t bound) {
    if (bound == 0) return 0;
    std::uint64_t random = next();
    U128 m = static_cast<U128>(random) * bound;
    if (static_cast<std::uint64_t>(m) < bound) {
        // This is 2^64 mod bound, computed without a 128-bit division. For bound 10 it is 6, so
        // products whose low word is 0 to 5 are drawn again, which leaves every result equally
        // likely. As t is below `bound`, the outer test skips the costly modulo in cases that
        // can't be rejected.
        const std::uint64_t t = (0 - bound) % bound;
        while (static_cast<std::uint64_t>(m) < t) {
            random = next();
            m = static_cast<U128>(random) * bound;
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

double SplitMix64::nextDouble(double lo, double hi) {
    // The shift keeps 53 bits, as many as a double holds exactly, and the factor 2^-53 brings them
    // into [0, 1). With lo 2 and hi 4, a unit of 0.5 gives 3.
    const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * unit;
}

} // namespace voveravu
