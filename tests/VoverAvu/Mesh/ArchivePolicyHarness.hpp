// The archive policy the node's archive tests share: one kept topic whose slot subject is the
// body's first byte, so bodies starting alike share a slot.
#pragma once

#include "VoverAvu/Archive/ArchivePolicy.hpp"

#include <optional>

namespace mesh_test {

constexpr std::uint8_t kept = 9;

inline voveravu::ArchivePolicy testPolicy() {
    using namespace voveravu;
    return ArchivePolicy({kept}, [](std::uint8_t, ByteView body, ByteView) -> std::optional<Bytes> {
        if (body.empty()) return std::nullopt;
        return Bytes{body[0]};
    });
}

} // namespace mesh_test
