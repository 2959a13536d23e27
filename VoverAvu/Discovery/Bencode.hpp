// Bencoding (BEP 3), the form of every Mainline DHT message: the value model, a canonical writer
// (dictionary keys in raw byte order) and a strict reader for untrusted datagrams. Pure functions.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace voveravu {

class BValue {
public:
    using List = std::vector<BValue>;
    // std::string orders by unsigned bytes, which is the order BEP 3 asks of dictionary keys.
    using Dict = std::map<std::string, BValue>;

    BValue() : v_(std::int64_t{0}) {}
    static BValue integer(std::int64_t i) { return BValue(Storage(i)); }
    static BValue bytes(Bytes b) { return BValue(Storage(std::move(b))); }
    static BValue bytes(std::string_view text) { return bytes(toBytes(text)); }
    static BValue list(List l = {}) { return BValue(Storage(std::move(l))); }
    static BValue dict(Dict d = {}) { return BValue(Storage(std::move(d))); }

    const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&v_); }
    const Bytes* asBytes() const { return std::get_if<Bytes>(&v_); }
    const List* asList() const { return std::get_if<List>(&v_); }
    const Dict* asDict() const { return std::get_if<Dict>(&v_); }
    Dict* asDict() { return std::get_if<Dict>(&v_); }
    List* asList() { return std::get_if<List>(&v_); }

    // The value under `key` of a dictionary; absent for a missing key or a value of another case.
    const BValue* operator[](const std::string& key) const;

    bool operator==(const BValue& other) const { return v_ == other.v_; }

private:
    using Storage = std::variant<std::int64_t, Bytes, List, Dict>;
    explicit BValue(Storage s) : v_(std::move(s)) {}
    Storage v_;
};

namespace Bencode {

inline constexpr int maxDepth = 32;
inline constexpr std::uint64_t maxStringLength = 0xFFFFF;

void write(const BValue& value, Bytes& into);
Bytes encode(const BValue& value);

// Decodes one value starting at `pos` and moves `pos` past it; absent when the bytes are refused.
// Bytes after the value are not examined.
std::optional<BValue> read(ByteView data, std::size_t& pos, int depth = 0);
std::optional<BValue> decode(ByteView data);

} // namespace Bencode

} // namespace voveravu
