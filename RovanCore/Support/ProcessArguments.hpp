// The running process's command line as the kernel keeps it in /proc/self/cmdline: every argument,
// the program's own first, each ended by a NUL. Unlike a GUI toolkit's argument list, nothing is
// taken out, so positions stay as the user typed them. Stateless; any thread may call these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// The arguments of a command line laid out as /proc/self/cmdline lays it out: split at every NUL,
// the NUL after the last argument optional (a process that rewrote its arguments may leave it
// out). An empty argument is kept; empty bytes are no arguments at all.
std::vector<std::string> splitCommandLine(std::string_view bytes);

// This process's arguments, read afresh; empty when /proc/self/cmdline can't be read.
std::vector<std::string> processArguments();

} // namespace rovancore
