// The game-wire tests' independent forms, made by wire_vectors.py with python's struct and json.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <map>
#include <optional>
#include <string>

namespace wire_test {

inline const char* const script = "tests/RovanWire/wire_vectors.py";

// Name to bytes; empty when python3 is missing or the script fails (callers skip then).
inline const std::map<std::string, voveravu::Bytes>& vectors() {
    static const std::map<std::string, voveravu::Bytes> cached = [] {
        std::map<std::string, voveravu::Bytes> out;
        for (const auto& [name, hex] : rovantest::pythonVectors(script, "vectors"))
            if (auto bytes = voveravu::fromHex(hex)) out[name] = std::move(*bytes);
        return out;
    }();
    return cached;
}

// For each named body, whether python's json.loads reads it as the script's values: "name ok".
inline std::optional<std::string> pythonVerdicts(const std::map<std::string, voveravu::Bytes>& bodies) {
    std::string input;
    for (const auto& [name, body] : bodies)
        input += name + " " + voveravu::hex(body) + "\n";
    return rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() + "/" + script + " check",
                                   input);
}

} // namespace wire_test
