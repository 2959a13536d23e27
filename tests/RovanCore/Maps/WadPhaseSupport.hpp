// The later phases of the folder package check, run one at a time: a package of a few files, the
// working state its paths give, and what the earlier phases would have left in the report set by
// hand, so a test shows exactly what one phase adds.
#pragma once

#include "RovanCore/Maps/MapValidationWad.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace maptest {

inline voveravu::Bytes bytesOf(std::string_view text) {
    return voveravu::Bytes(text.begin(), text.end());
}

// A PNG's signature and IHDR chunk: all that a size test reads.
inline voveravu::Bytes pngOf(std::uint32_t width, std::uint32_t height) {
    voveravu::Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(side >> shift));
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// One line per issue, for messages of failing comparisons.
inline std::string described(const Issues& issues) {
    std::string out;
    for (const rovancore::MapIssue& issue : issues)
        out += issue.description() + "\n";
    return out;
}

struct PhaseRun {
    rovancore::MapWad wad;
    rovancore::MapWadLimits wadLimits;
    rovancore::wadcheck::WadCheck check;

    explicit PhaseRun(rovancore::MapZip::Files files,
                      rovancore::MapWadLimits limits = rovancore::MapWadLimits::standard)
        : wad{std::move(files)}, wadLimits(limits),
          check(wad, rovancore::MapLimits::standard, wadLimits, {}) {
        check.report.file = rovancore::MapFile{};
        // The names the paths give, as the classification phase collects them.
        using Case = rovancore::MapWad::Kind::Case;
        for (const auto& [path, bytes] : wad.files) {
            const auto kind = rovancore::MapWad::kind(path);
            if (!kind) continue;
            if (kind->which == Case::texture) check.textureNames.insert(kind->name);
            if (kind->which == Case::skin) check.skinNames.insert(kind->name);
            if (kind->which == Case::scene) check.sceneNames.insert(kind->name);
            if (kind->which == Case::billboard) check.billboardNames.insert(kind->name);
        }
    }

    rovancore::MapReport& report() { return check.report; }
    const Issues& issues() const { return check.report.issues; }
};

} // namespace maptest
