// The programs the tests here start, where the build put them.
#pragma once

#include <string>

namespace rovantest {

inline const std::string peerProgram = ROVAN_PEER_PROGRAM;
inline const std::string serverProgram = ROVAN_SERVER_PROGRAM;

} // namespace rovantest
