// The game-wire tests' independent forms, made by wire_vectors.py with python's struct and json.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/Subprocess.hpp"

#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace wire_test {

inline const std::string python = "/usr/bin/python3";

inline std::string script() {
    return python + " " + std::string(ROVAN_SOURCE_DIR) + "/tests/RovanWire/wire_vectors.py";
}

// Name to bytes; empty when python3 is missing or the script fails (callers skip then).
inline const std::map<std::string, voveravu::Bytes>& vectors() {
    static const std::map<std::string, voveravu::Bytes> cached = [] {
        std::map<std::string, voveravu::Bytes> out;
        if (!testing_support::hasProgram(python)) return out;
        const auto text = testing_support::runWithInput(script() + " vectors 2>/dev/null", "");
        if (!text) return out;
        std::istringstream in(*text);
        std::string name, hex;
        while (in >> name >> hex)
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
    return testing_support::runWithInput(script() + " check", input);
}

} // namespace wire_test
