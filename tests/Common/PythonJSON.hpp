// Runs a python script of the tree with a JSON value on its stdin and reads its stdout as JSON: the
// tests that check our numbers against an independent NumPy rendering of the same steps.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <optional>
#include <string>

namespace rovantest {

// `script` from the source root. None when the script fails (numpy missing, say); callers skip
// first when /usr/bin/python3 itself is missing.
inline std::optional<rovancore::JSONValue> pythonJSON(const std::string& script,
                                                      const rovancore::JSONValue& input) {
    const auto output = runWithInput(python + " " + rovantest::sourceDir() + "/" + script,
                                     rovancore::JSONEmit::orderedCompact(input));
    if (!output) return std::nullopt;
    return rovancore::JSONValue::parse(*output);
}

} // namespace rovantest
