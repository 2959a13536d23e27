/*
 * Derives the archive slot of a ledger record from its JSON body and builds the archive policy
 * around that. A body passes the length check, is parsed, and goes by topic to a reader that takes
 * out what the slot needs; the outcome counts only if fits() accepts it. The policy's rule first
 * tests the writer's length and, for laps and results, the record itself, then follows the same
 * path. A JSON error on this path ends as no subject.
 */
#include "RovanWire/LedgerWire.hpp"

#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/RaceMessages.hpp"

#include <algorithm>

namespace rovanwire {

using rovancore::JSONFields;
using rovancore::JSONValue;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// The few keys a subject needs, each read alone; every other key of the body is ignored.
struct MapField {
    std::string map;
    JSONValue toJSON() const { return JSONValue::makeObject({{"map", map}}); }
    static MapField fromJSON(const JSONValue& value) {
        JSONFields fields(value, "");
        return {fields.string("map")};
    }
};

struct CourseFields {
    std::string map, course, version;
    JSONValue toJSON() const {
        return JSONValue::makeObject({{"course", course}, {"map", map}, {"version", version}});
    }
    static CourseFields fromJSON(const JSONValue& value) {
        JSONFields fields(value, "");
        CourseFields f;
        f.map = fields.string("map");
        f.course = fields.string("course");
        f.version = fields.string("version");
        return f;
    }
};

struct SubjectField {
    std::string subject;
    JSONValue toJSON() const { return JSONValue::makeObject({{"subject", subject}}); }
    static SubjectField fromJSON(const JSONValue& value) {
        JSONFields fields(value, "");
        return {fields.string("subject")};
    }
};

Bytes utf8(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Turns a refused value into none, so drawn() treats a missing key or a wrong type like a topic
// without a subject.
template <class Record> std::optional<Record> read(const JSONValue& value) {
    try {
        return Record::fromJSON(value);
    } catch (const rovancore::JSONError&) {
        return std::nullopt;
    }
}

// Results and laps are read as whole messages, so a body lacking one of their required keys has no
// subject even though only the race or map is used. Texts may still be empty or too long here; the
// caller applies fits().
std::optional<Bytes> drawn(std::uint8_t topic, const JSONValue& body) {
    switch (topic) {
    case toRaw(GameTopic::result):
        if (auto m = read<ResultMsg>(body)) return LedgerWire::subject(m->race);
        return std::nullopt;
    case toRaw(GameTopic::lap):
        if (auto m = read<LapMsg>(body)) return utf8(m->map);
        return std::nullopt;
    case toRaw(GameTopic::rating):
        if (auto m = read<MapField>(body)) return utf8(m->map);
        return std::nullopt;
    case toRaw(GameTopic::ridden):
        if (auto m = read<CourseFields>(body))
            return utf8(LedgerWire::riddenKey(m->map, m->course, m->version));
        return std::nullopt;
    case toRaw(GameTopic::tally):
        if (auto m = read<SubjectField>(body)) return utf8(m->subject);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Bytes> LedgerWire::subject(std::uint8_t topic, ByteView body) {
    // Tested before parsing, so a long body costs no parse: 1024 bytes go on, 1025 do not.
    if (body.size() > maxBody) return std::nullopt;
    try {
        return subject(topic, JSONValue::parse(body, JSONWire::limits));
    } catch (const rovancore::JSONError&) {
        return std::nullopt;
    }
}

std::optional<Bytes> LedgerWire::subject(std::uint8_t topic, const JSONValue& body) {
    auto subject = drawn(topic, body);
    if (!subject || !fits(*subject)) return std::nullopt;
    return subject;
}

Bytes LedgerWire::subject(std::uint64_t race) {
    // Filled from the last byte backwards, the lowest eight bits first: race 258 gives six zero
    // bytes, then 1 and 2.
    Bytes out(8);
    for (int i = 7; i >= 0; --i, race >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(race & 0xFF);
    return out;
}

std::string LedgerWire::riddenKey(std::string_view map, std::string_view course, std::string_view version) {
    std::string key;
    key.reserve(map.size() + course.size() + version.size() + 2);
    riddenKey(key, map, course, version);
    return key;
}

void LedgerWire::riddenKey(std::string& into, std::string_view map, std::string_view course,
                           std::string_view version) {
    // assign() overwrites the buffer before course and version are read, so neither may be a view
    // into it.
    into.assign(map).append(":").append(course).append(":").append(version);
}

voveravu::ArchivePolicy LedgerWire::networkPolicy(const std::set<voveravu::Key32>& tallyKeys) {
    auto rule = [](std::uint8_t topic, ByteView body, ByteView writer) -> std::optional<Bytes> {
        if (writer.size() != voveravu::Key32{}.size()) return std::nullopt;
        // Laps and results must also qualify as ledger records; the other topics need only a
        // subject. These two are decoded here and parsed again in subject().
        if (topic == toRaw(GameTopic::lap)) {
            const auto lap = JSONWire::decode<LapMsg>(body);
            if (!lap || !lap->isLedgerRecord()) return std::nullopt;
        } else if (topic == toRaw(GameTopic::result)) {
            const auto result = JSONWire::decode<ResultMsg>(body);
            if (!result || !result->isLedgerRecord()) return std::nullopt;
        }
        return subject(topic, body);
    };
    voveravu::ArchivePolicy policy(std::set<std::uint8_t>(topics.begin(), topics.end()), std::move(rule));
    if (!tallyKeys.empty())
        policy.exempt = [keys = tallyKeys](ByteView writer) {
            voveravu::Key32 key{};
            // Must precede the copy, which would otherwise run past the end of key for a longer
            // writer.
            if (writer.size() != key.size()) return false;
            std::copy(writer.begin(), writer.end(), key.begin());
            return keys.count(key) > 0;
        };
    policy.limits.perWriter = perWriter;
    policy.limits.perExempt = perTallyKey;
    return policy;
}

} // namespace rovanwire
