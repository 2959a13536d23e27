// The KRPC messages of the Mainline DHT (BEP 5) as this client writes and reads them: one bencoded
// dictionary per datagram. The reader takes untrusted bytes, keeps only the fields the client acts
// on, and never throws. Pure functions.
#pragma once

#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voveravu::KRPC {

// Top-level keys.
inline constexpr std::string_view keyTransaction = "t";
inline constexpr std::string_view keyType = "y";
inline constexpr std::string_view keyMethod = "q";
inline constexpr std::string_view keyArguments = "a";
inline constexpr std::string_view keyResult = "r";
inline constexpr std::string_view keyReadOnly = "ro"; // BEP 43
inline constexpr std::string_view keySeenIP = "ip";   // BEP 42: the sender as the responder sees it
inline constexpr std::string_view keyError = "e";

// Values of "y".
inline constexpr std::string_view typeQuery = "q";
inline constexpr std::string_view typeResponse = "r";
inline constexpr std::string_view typeError = "e";

// Methods.
inline constexpr std::string_view methodPing = "ping";
inline constexpr std::string_view methodFindNode = "find_node";
inline constexpr std::string_view methodGetPeers = "get_peers";
inline constexpr std::string_view methodAnnouncePeer = "announce_peer";

// Argument and result keys.
inline constexpr std::string_view keyID = "id";
inline constexpr std::string_view keyTarget = "target";
inline constexpr std::string_view keyInfoHash = "info_hash";
inline constexpr std::string_view keyWant = "want"; // BEP 32
inline constexpr std::string_view keyPort = "port";
inline constexpr std::string_view keyImpliedPort = "implied_port";
inline constexpr std::string_view keyToken = "token";
inline constexpr std::string_view keyNodes = "nodes";
inline constexpr std::string_view keyNodes6 = "nodes6";
inline constexpr std::string_view keyValues = "values";

// Error codes and texts of BEP 5.
inline constexpr std::int64_t errorProtocol = 203;
inline constexpr std::string_view errorProtocolText = "Protocol Error";
inline constexpr std::int64_t errorMethodUnknown = 204;
inline constexpr std::string_view errorMethodUnknownText = "Method Unknown";

inline constexpr std::string_view want4 = "n4";
inline constexpr std::string_view want6 = "n6";

// "t" is 4 bytes: the transaction identifier, big-endian.
inline constexpr std::size_t transactionSize = 4;

// The fields of one received message that the client reads; everything else is dropped.
struct Message {
    std::string type;                           // "y", valid UTF-8
    std::optional<BValue> transaction;          // "t" exactly as received, whatever its case
    std::optional<std::uint32_t> transactionID; // "t" when it is a 4-byte string
    std::optional<Bytes> method;                // "q" when it is a byte string
    bool hasResult = false;                     // "r" is present, whatever its case
    std::optional<Bytes> seenIP;                // top-level "ip" when a byte string
    std::optional<Bytes> id;                    // "r"."id" when a byte string
    std::optional<Bytes> nodes;                 // "r"."nodes" when a byte string
    std::optional<Bytes> nodes6;                // "r"."nodes6" when a byte string
    std::optional<Bytes> token;                 // "r"."token" when a byte string
    std::vector<Bytes> values;                  // the byte-string elements of the list "r"."values"
};

// Absent unless the bytes decode as bencoding (anything after the first value is ignored) and the
// value has a "y" that is a byte string holding valid UTF-8.
std::optional<Message> read(ByteView datagram);

// A query with the read-only flag set, since this client never asks to enter anyone's table.
Bytes query(std::uint32_t transactionID, std::string_view method, BValue::Dict arguments);

// The answer to a ping: the query's "t" echoed as it came, and our identifier.
Bytes pingAnswer(const BValue& transaction, ByteView id);

// An error answer: the query's "t" echoed as it came, the code and its text.
Bytes error(const BValue& transaction, std::int64_t code, std::string_view text);

} // namespace voveravu::KRPC
