#include "tools/rovan-peer/PeerLines.hpp"

#include "RovanWire/GameTopic.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <variant>

namespace rovanpeer {

using rovancore::NetEvent;
using rovanwire::JSONWire;

namespace {

std::string_view topicName(std::uint8_t raw) {
    const auto topic = rovanwire::gameTopicFromRaw(raw);
    if (!topic) return "none";
    switch (*topic) {
    case rovanwire::GameTopic::crossing:
        return "crossing";
    case rovanwire::GameTopic::thumbs:
        return "thumbs";
    case rovanwire::GameTopic::report:
        return "report";
    case rovanwire::GameTopic::hideList:
        return "hideList";
    case rovanwire::GameTopic::result:
        return "result";
    case rovanwire::GameTopic::lap:
        return "lap";
    case rovanwire::GameTopic::start:
        return "start";
    case rovanwire::GameTopic::rating:
        return "rating";
    case rovanwire::GameTopic::ridden:
        return "ridden";
    case rovanwire::GameTopic::tally:
        return "tally";
    }
    return "none";
}

template <class Message>
std::string messageLine(std::string_view kind, const voveravu::Bytes& from, const Message& msg) {
    return "event " + std::string(kind) + " from=" + voveravu::hex(from) +
           " body=" + escaped(JSONWire::encode(msg));
}

std::string yesNo(bool value) {
    return value ? "1" : "0";
}

} // namespace

std::string escaped(voveravu::ByteView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        if (byte <= 0x20 || byte == 0x7f || byte == '\\') {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string escaped(std::string_view text) {
    return escaped(voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string eventLine(const NetEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, NetEvent::Joined>) {
                return "event joined key=" + voveravu::hex(e.key);
            } else if constexpr (std::is_same_v<E, NetEvent::Left>) {
                return "event left key=" + voveravu::hex(e.key);
            } else if constexpr (std::is_same_v<E, NetEvent::Crossing>) {
                return messageLine("crossing", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Thumbs>) {
                return messageLine("thumbs", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Report>) {
                return messageLine("report", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::HideList>) {
                return "event hideList maintainer=" + escaped(e.list.maintainer) +
                       " body=" + escaped(JSONWire::encode(e.list));
            } else if constexpr (std::is_same_v<E, NetEvent::Result>) {
                return messageLine("result", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Lap>) {
                return messageLine("lap", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Start>) {
                return messageLine("start", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Rating>) {
                return messageLine("rating", e.from, e.msg);
            } else if constexpr (std::is_same_v<E, NetEvent::Archived>) {
                std::string line = "event archived topic=";
                voveravu::appendInteger(line, std::int64_t{e.item.topic});
                line += " name=" + std::string(topicName(e.item.topic));
                line += " writer=" + voveravu::hex(e.writer);
                line += " body=" + escaped(e.item.body);
                return line;
            } else {
                static_assert(std::is_same_v<E, NetEvent::Delivered>);
                std::string line = "event delivered by=" + voveravu::hex(e.by) + " ids=";
                for (std::size_t i = 0; i < e.ids.size(); ++i)
                    line += (i ? "," : "") + voveravu::hex(e.ids[i]);
                return line;
            }
        },
        event.value);
}

std::string snapshotLines(const rovancore::NetSnapshot& snapshot) {
    std::string out = "snapshot running=" + yesNo(snapshot.running);
    out += " port=";
    voveravu::appendInteger(out, std::int64_t{snapshot.localPort});
    out += " network=" + escaped(snapshot.network);
    out += " peers=";
    voveravu::appendInteger(out, static_cast<std::int64_t>(snapshot.peers.size()));
    out += " connected=";
    voveravu::appendInteger(out, snapshot.connected);
    out += " packetsIn=";
    voveravu::appendInteger(out, snapshot.packetsInPerSec);
    out += " packetsOut=";
    voveravu::appendInteger(out, snapshot.packetsOutPerSec);
    out += " dht=" + yesNo(snapshot.dhtEnabled);
    out += '\n';
    for (const auto& peer : snapshot.peers) {
        out += "peer key=" + voveravu::hex(peer.key);
        out += " connected=" + yesNo(peer.connected);
        out += " endpoint=" + (peer.endpoint ? peer.endpoint->description() : std::string("-"));
        out += " relayed=" + yesNo(peer.viaRelay);
        out += " archives=" + yesNo(peer.archives);
        if (peer.card) out += " name=" + escaped(peer.card->name);
        if (peer.card && peer.card->bot == true)
            out += " bot=" + escaped(peer.card->botOperator.value_or(""));
        if (peer.state) {
            out += " map=";
            voveravu::appendInteger(out, std::int64_t{peer.state->map});
            out += " progress=" + voveravu::shortestText(peer.state->progress);
        }
        out += '\n';
    }
    return out;
}

} // namespace rovanpeer
