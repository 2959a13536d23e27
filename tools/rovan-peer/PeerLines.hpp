// rovan-peer's output: each network event and each snapshot as plain lines of "name=value" fields
// after a leading word. Whatever a peer wrote (names, bodies) is escaped so that it stays on its
// line and its field: bytes up to 0x20 (the space included), 0x7f and "\" come out as \xNN.
#pragma once

#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <string>
#include <string_view>

namespace rovanpeer {

// Peer-written bytes as one line's worth of text.
std::string escaped(voveravu::ByteView bytes);
std::string escaped(std::string_view text);

// "event KIND ...": joined/left with the key; a message kind (crossing, thumbs, report, hideList,
// result, lap, start, rating) with its writer and its body as compact JSON; archived with the topic
// number and name, the writer and the body; delivered with the server and the record ids.
std::string eventLine(const rovancore::NetEvent& event);

// "snapshot ..." for the node, then "peer ..." for each peer, each line ending in a newline; a
// bot's peer line carries "bot=" and the short id of the server that runs it.
std::string snapshotLines(const rovancore::NetSnapshot& snapshot);

} // namespace rovanpeer
