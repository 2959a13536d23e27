/*
 * Turns a received datagram into a Message and builds the outgoing queries, ping answers and
 * errors. Reading decodes the datagram once, then pulls out fields through two null-tolerant
 * lookups, so a missing key leaves its member empty instead of failing the read. The three
 * builders each fill a dictionary and encode it, and share no state.
 */
#include "VoverAvu/Discovery/KRPC.hpp"

#include "VoverAvu/Support/UTF8.hpp"

namespace voveravu::KRPC {

namespace {

// A null container gives null, so lookups can be chained: without "r", each field below it simply
// comes back absent.
const BValue* field(const BValue* container, std::string_view key) {
    return container ? (*container)[std::string(key)] : nullptr;
}

// Returns a copy, so the Message stays valid after the decoded tree is gone.
std::optional<Bytes> bytesField(const BValue* container, std::string_view key) {
    const BValue* v = field(container, key);
    if (!v || !v->asBytes()) return std::nullopt;
    return *v->asBytes();
}

std::string text(std::string_view s) {
    return std::string(s);
}

} // namespace

std::optional<Message> read(ByteView datagram) {
    const auto decoded = Bencode::decode(datagram);
    if (!decoded) return std::nullopt;
    const BValue* top = &*decoded;
    const auto type = bytesField(top, keyType);
    if (!type || !isValidUTF8(asText(*type))) return std::nullopt;

    Message m;
    m.type = std::string(asText(*type));
    if (const BValue* t = field(top, keyTransaction)) {
        m.transaction = *t;
        // Bytes 00 00 01 02 give 258; a two-byte "t" leaves the number absent but is still kept in
        // `transaction` for echoing.
        if (const Bytes* b = t->asBytes(); b && b->size() == transactionSize)
            m.transactionID = readBE<std::uint32_t>(*b, 0);
    }
    m.method = bytesField(top, keyMethod);
    m.seenIP = bytesField(top, keySeenIP);
    const BValue* result = field(top, keyResult);
    m.hasResult = result != nullptr;
    m.id = bytesField(result, keyID);
    m.nodes = bytesField(result, keyNodes);
    m.nodes6 = bytesField(result, keyNodes6);
    m.token = bytesField(result, keyToken);
    if (const BValue* values = field(result, keyValues); values && values->asList()) {
        // Elements of another kind are skipped, so positions in `values` may differ from those in
        // the list.
        for (const auto& v : *values->asList())
            if (const Bytes* b = v.asBytes()) m.values.push_back(*b);
    }
    return m;
}

Bytes query(std::uint32_t transactionID, std::string_view method, BValue::Dict arguments) {
    Bytes t;
    appendBE(t, transactionID);
    BValue::Dict message;
    message[text(keyTransaction)] = BValue::bytes(std::move(t));
    message[text(keyType)] = BValue::bytes(typeQuery);
    message[text(keyMethod)] = BValue::bytes(method);
    message[text(keyArguments)] = BValue::dict(std::move(arguments));
    message[text(keyReadOnly)] = BValue::integer(1);
    return Bencode::encode(BValue::dict(std::move(message)));
}

Bytes pingAnswer(const BValue& transaction, ByteView id) {
    BValue::Dict result;
    result[text(keyID)] = BValue::bytes(toBytes(id));
    BValue::Dict message;
    message[text(keyTransaction)] = transaction;
    message[text(keyType)] = BValue::bytes(typeResponse);
    message[text(keyResult)] = BValue::dict(std::move(result));
    return Bencode::encode(BValue::dict(std::move(message)));
}

Bytes error(const BValue& transaction, std::int64_t code, std::string_view text) {
    BValue::Dict message;
    // The parameter `text` hides the helper of that name here, hence the explicit std::string.
    message[std::string(keyTransaction)] = transaction;
    message[std::string(keyType)] = BValue::bytes(typeError);
    message[std::string(keyError)] = BValue::list({BValue::integer(code), BValue::bytes(text)});
    return Bencode::encode(BValue::dict(std::move(message)));
}

} // namespace voveravu::KRPC
