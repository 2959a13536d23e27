// The four levels at which the rider application draws its world, from most to least demanding,
// with their titles and descriptions, and the level advised for this machine from a probe of its
// graphics device. The advice is a pure function of five facts (GraphicsFacts) so it can be tested
// on any machine; the machine's own facts are probed once per process.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

enum class GraphicsQuality : std::uint8_t { ultra, spectacular, balanced, smooth };
inline constexpr std::array<GraphicsQuality, 4> allGraphicsQualities{
    GraphicsQuality::ultra, GraphicsQuality::spectacular, GraphicsQuality::balanced, GraphicsQuality::smooth};

// "ultra", "spectacular", "batterySaver", "smooth": stored settings carry "batterySaver" for
// balanced. Also the level's id.
std::string_view toRaw(GraphicsQuality level);
// Exactly the four raw texts; "balanced" gives none.
std::optional<GraphicsQuality> graphicsQualityFromRaw(std::string_view raw);
std::string title(GraphicsQuality level);
// What the level draws, written to follow the title and a colon.
std::string facts(GraphicsQuality level);
// The next less demanding level; smooth stays smooth.
GraphicsQuality lower(GraphicsQuality level);

// What the advice needs to know of the machine. The GPU families are those of the original
// platform's chips; no device on Linux belongs to them.
struct GraphicsFacts {
    struct Device {
        std::string name;
        bool family7 = false; // the A14 generation and newer
        bool family8 = false; // A15 and M2 and newer
        bool family9 = false; // A17 Pro, M3 and newer
        bool lowPower = false;
        bool operator==(const Device&) const = default;
    };
    std::optional<Device> device;  // the default graphics device, when there is one
    std::uint64_t memoryBytes = 0; // physical memory

    bool operator==(const GraphicsFacts&) const = default;
};

namespace graphicsQuality {

// This machine's facts: a device when the folder (normally /sys/class/drm) holds a card ("card0"),
// named after the card's driver (or the card itself when no driver is bound); no GPU family, not
// low-power; memory from sysconf. Probed afresh on every call.
GraphicsFacts probe(const std::filesystem::path& drm = "/sys/class/drm");

// The advice, first match wins: no device gives balanced; family 9 with at least 7,500,000,000
// bytes ultra; a name holding " M" (case-sensitive) or family 8 spectacular; family 7 balanced;
// a low-power device smooth; anything else balanced.
GraphicsQuality recommend(const GraphicsFacts& facts);
// A device of family 9.
bool ultraCapable(const GraphicsFacts& facts);
// The four levels when ultra capable, else the three without ultra, most demanding first.
std::vector<GraphicsQuality> offered(bool ultraCapable);
// The sentence that explains an advice.
std::string recommendationReason(GraphicsQuality level);
// "this computer", then " (name)" with every " GPU" removed when there is a device.
std::string deviceDescription(const GraphicsFacts& facts);

// This machine's, each worked out once per process on first use (safe when first read from
// several threads at once) and kept.
bool ultraCapable();
GraphicsQuality recommended();
// Read afresh: offered(ultraCapable()).
std::vector<GraphicsQuality> offered();
// recommendationReason(recommended()).
std::string recommendationReason();
// Probes the device on every read.
std::string deviceDescription();

} // namespace graphicsQuality
} // namespace rovancore
