#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

// The plain SHA-256 state functions are marked deprecated in OpenSSL 3 but remain part of it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/sha.h>
#include <sodium.h>

namespace voveravu {

namespace {

// libsodium picks its implementations and seeds its generator once per process.
void ensureSodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
        return true;
    }();
    (void)ready;
}

} // namespace

void randomBytes(std::span<std::uint8_t> out) {
    ensureSodium();
    randombytes_buf(out.data(), out.size());
}

std::uint64_t randomU64() {
    std::array<std::uint8_t, 8> raw{};
    randomBytes(raw);
    return readBE<std::uint64_t>(raw, 0);
}

void wipe(std::span<std::uint8_t> secret) {
    sodium_memzero(secret.data(), secret.size());
}

bool constantTimeEqual(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SigningKey SigningKey::generate() {
    Key32 seed{};
    randomBytes(seed);
    auto key = fromSeed(seed);
    wipe(seed);
    return *key;
}

std::optional<SigningKey> SigningKey::fromSeed(ByteView seed) {
    static_assert(crypto_sign_SEEDBYTES == seedSize && crypto_sign_SECRETKEYBYTES == 64 &&
                  crypto_sign_PUBLICKEYBYTES == 32);
    if (seed.size() != seedSize) return std::nullopt;
    ensureSodium();
    SigningKey key;
    if (crypto_sign_seed_keypair(key.publicKey_.data(), key.secret_.data(), seed.data()) != 0)
        return std::nullopt;
    return key;
}

SigningKey::SigningKey(const SigningKey& other) = default;
SigningKey& SigningKey::operator=(const SigningKey& other) = default;

SigningKey::~SigningKey() {
    wipe(secret_);
}

std::optional<Signature> SigningKey::sign(ByteView message) const {
    static_assert(crypto_sign_BYTES == std::tuple_size_v<Signature>);
    ensureSodium();
    Signature signature{};
    unsigned long long length = 0;
    if (crypto_sign_detached(signature.data(), &length, message.data(), message.size(), secret_.data()) !=
            0 ||
        length != signature.size())
        return std::nullopt;
    return signature;
}

bool verifySignature(ByteView signature, ByteView message, ByteView publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    ensureSodium();
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), publicKey.data()) ==
           0;
}

std::optional<Key32> x25519(ByteView scalar, ByteView point) {
    static_assert(crypto_scalarmult_BYTES == 32 && crypto_scalarmult_SCALARBYTES == 32);
    if (scalar.size() != 32 || point.size() != 32) return std::nullopt;
    ensureSodium();
    Key32 out{};
    // libsodium already refuses an all-zero result; checking again keeps the guarantee here.
    if (crypto_scalarmult(out.data(), scalar.data(), point.data()) != 0 ||
        sodium_is_zero(out.data(), out.size()))
        return std::nullopt;
    return out;
}

ExchangeKey ExchangeKey::generate() {
    Key32 raw{};
    for (;;) {
        randomBytes(raw);
        if (auto key = fromRaw(raw)) {
            wipe(raw);
            return *key;
        }
    }
}

std::optional<ExchangeKey> ExchangeKey::fromRaw(ByteView privateKey) {
    if (privateKey.size() != 32) return std::nullopt;
    ensureSodium();
    ExchangeKey key;
    std::copy(privateKey.begin(), privateKey.end(), key.secret_.begin());
    if (crypto_scalarmult_base(key.publicKey_.data(), key.secret_.data()) != 0) return std::nullopt;
    return key;
}

ExchangeKey::ExchangeKey(const ExchangeKey& other) = default;
ExchangeKey& ExchangeKey::operator=(const ExchangeKey& other) = default;

ExchangeKey::~ExchangeKey() {
    wipe(secret_);
}

std::optional<Key32> ExchangeKey::agree(ByteView theirPublic) const {
    return x25519(secret_, theirPublic);
}

namespace {

// The algorithms are fetched once; each thread keeps one context of each and re-keys it per call.
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

EVP_KDF* hkdfAlgorithm() {
    static EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
    return kdf;
}

EVP_MAC* hmacAlgorithm() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
    return mac;
}

EVP_KDF_CTX* hkdfContext() {
    thread_local std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context;
    if (!context && hkdfAlgorithm()) context.reset(EVP_KDF_CTX_new(hkdfAlgorithm()));
    return context.get();
}

EVP_MAC_CTX* hmacContext() {
    thread_local std::unique_ptr<EVP_MAC_CTX, MacContextFree> context;
    if (!context && hmacAlgorithm()) {
        std::unique_ptr<EVP_MAC_CTX, MacContextFree> fresh(EVP_MAC_CTX_new(hmacAlgorithm()));
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (fresh && EVP_MAC_CTX_set_params(fresh.get(), params) == 1) context = std::move(fresh);
    }
    return context.get();
}

// OpenSSL reads a null pointer as "no value given" (and a null MAC key as "keep the last key"), so
// empty inputs are passed as a valid pointer with length 0.
void* octets(ByteView data) {
    static std::uint8_t none = 0;
    return data.empty() ? &none : const_cast<std::uint8_t*>(data.data());
}

} // namespace

std::optional<Bytes> hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length) {
    EVP_KDF_CTX* ctx = hkdfContext();
    if (!ctx || length == 0) return std::nullopt;
    // A reset clears the salt and info of the last call, which an empty parameter would not replace.
    EVP_KDF_CTX_reset(ctx);
    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    std::size_t n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, octets(ikm), ikm.size());
    if (!salt.empty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, octets(salt), salt.size());
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, octets(info), info.size());
    params[n] = OSSL_PARAM_construct_end();
    Bytes out(length);
    const bool ok = EVP_KDF_derive(ctx, out.data(), out.size(), params) == 1;
    EVP_KDF_CTX_reset(ctx);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<Digest32> hmacSha256(ByteView key, std::initializer_list<ByteView> pieces) {
    EVP_MAC_CTX* ctx = hmacContext();
    if (!ctx) return std::nullopt;
    if (EVP_MAC_init(ctx, static_cast<const unsigned char*>(octets(key)), key.size(), nullptr) != 1)
        return std::nullopt;
    for (ByteView piece : pieces)
        if (!piece.empty() && EVP_MAC_update(ctx, piece.data(), piece.size()) != 1) return std::nullopt;
    Digest32 out{};
    std::size_t length = 0;
    if (EVP_MAC_final(ctx, out.data(), &length, out.size()) != 1 || length != out.size()) return std::nullopt;
    return out;
}

} // namespace voveravu

namespace voveravu {

// The keyed states are plain SHA-256 states: copying one is a copy of its bytes, where copying a
// digest context allocates and frees inside the library, which cost about a tenth of each code at
// link-frame sizes. The block function is the same one the digest contexts use.
struct KeyedHmac::States {
    static constexpr std::size_t block = 64;

    SHA256_CTX inner{}; // after the key XOR 0x36 block
    SHA256_CTX outer{}; // after the key XOR 0x5c block
    Bytes key;

    ~States() {
        wipe(key);
        wipe({reinterpret_cast<std::uint8_t*>(&inner), sizeof inner});
        wipe({reinterpret_cast<std::uint8_t*>(&outer), sizeof outer});
    }
};

std::shared_ptr<const KeyedHmac> KeyedHmac::make(ByteView key) {
    auto states = std::make_unique<States>();
    states->key.assign(key.begin(), key.end());
    // A key longer than a block is hashed first, as HMAC does.
    std::array<std::uint8_t, States::block> padded{};
    if (key.size() > padded.size()) {
        const Digest32 hashed = sha256(key);
        std::copy(hashed.begin(), hashed.end(), padded.begin());
    } else {
        std::copy(key.begin(), key.end(), padded.begin());
    }
    std::array<std::uint8_t, States::block> pad{};
    bool ok = true;
    for (auto [ctx, mask] : {std::pair{&states->inner, 0x36}, std::pair{&states->outer, 0x5c}}) {
        for (std::size_t i = 0; i < pad.size(); ++i)
            pad[i] = static_cast<std::uint8_t>(padded[i] ^ mask);
        ok = ok && SHA256_Init(ctx) == 1 && SHA256_Update(ctx, pad.data(), pad.size()) == 1;
    }
    wipe(pad);
    wipe(padded);
    if (!ok) return nullptr;
    return std::shared_ptr<const KeyedHmac>(new KeyedHmac(std::move(states)));
}

KeyedHmac::KeyedHmac(std::unique_ptr<States> states) : states_(std::move(states)) {}
KeyedHmac::~KeyedHmac() = default;

std::optional<Digest32> KeyedHmac::code(std::initializer_list<ByteView> pieces) const {
    SHA256_CTX work = states_->inner;
    bool ok = true;
    for (ByteView piece : pieces)
        if (!piece.empty()) ok = ok && SHA256_Update(&work, piece.data(), piece.size()) == 1;
    Digest32 inner{};
    ok = ok && SHA256_Final(inner.data(), &work) == 1;
    work = states_->outer;
    Digest32 out{};
    ok = ok && SHA256_Update(&work, inner.data(), inner.size()) == 1 && SHA256_Final(out.data(), &work) == 1;
    wipe({reinterpret_cast<std::uint8_t*>(&work), sizeof work});
    if (!ok) return std::nullopt;
    return out;
}

bool KeyedHmac::isFor(ByteView key) const {
    // Asked before every code, with the node's own copy of the key: no one else's bytes take part,
    // so this needs no library call. It still reads every byte, word by word.
    const Bytes& mine = states_->key;
    if (mine.size() != key.size()) return false;
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, mine.data() + i, 8);
        std::memcpy(&b, key.data() + i, 8);
        differ |= a ^ b;
    }
    for (; i < key.size(); ++i)
        differ |= static_cast<std::uint64_t>(mine[i] ^ key[i]);
    return differ == 0;
}

} // namespace voveravu
