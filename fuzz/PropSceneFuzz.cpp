// Reads untrusted bytes as a scene file and runs its check. Nothing may crash and the only failure
// is a MapDecodeError with a message; a scene that reads keeps the reader's promises (1 to 2,000
// pieces, valid model references, each piece within its bounds, tint materials only), and the
// check agrees with the reader.
#include "RovanCore/Models/PropScene.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<PropScene> read;
    try {
        read = PropScene::read(bytes);
        if (read->pieces.empty() || read->pieces.size() > PropScene::limits.pieces) std::abort();
        for (const PropScene::Piece& piece : read->pieces) {
            if (!MapProps::validRef(piece.model)) std::abort();
            if (!(std::fabs(piece.at.x) <= 2000 && std::fabs(piece.at.y) <= 2000 &&
                  std::fabs(piece.yaw) <= 3600 && piece.scale >= 0.01 && piece.scale <= 100 &&
                  std::fabs(piece.lift) <= 500))
                std::abort();
            for (const auto& [material, colour] : piece.tint)
                if (!ModelMaterials::isTint(material)) std::abort();
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const PropScene::Checked checked = PropScene::check(bytes, "inn", {"bench"});
    if (checked.scene != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    return 0;
}
