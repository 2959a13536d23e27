// The checkout that tests read their fixtures and scripts from: ROVAN_SOURCE_DIR in the environment
// (CTest sets it), or else the folder the program was built from. Only SourceDir.cpp holds that
// folder, so every other test object is the same in any checkout and a compiler cache serves it to
// a fresh clone.
#pragma once

#include <string>

namespace rovantest {

std::string sourceDir();

} // namespace rovantest
