/*
 * Describes the four graphics levels and picks one for the machine. probe gathers the memory size
 * and the lowest-numbered graphics card into GraphicsFacts, and recommend, ultraCapable and
 * deviceDescription work from those facts alone. The overloads without parameters at the end join
 * the two halves for the running machine. The advised level and the ultra answer are kept after
 * first use, while the description probes again, so a card that changes during a run can alter the
 * description but not the level.
 */
#include "RovanCore/Rider/GraphicsQuality.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/RawTexts.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace rovancore {
namespace {

// Follows the order of the enumerators, so the third text belongs to balanced. Renaming a text
// would leave settings already stored under it unreadable.
constexpr std::array<std::string_view, 4> rawTexts{"ultra", "spectacular", "batterySaver", "smooth"};

// 7.5 × 10^9 bytes, so a machine sold with 8 GB qualifies.
constexpr std::uint64_t ultraMemoryBytes = 7'500'000'000;

// "card0", "card12": a card itself, not one of its connectors ("card0-HDMI-A-1").
std::optional<unsigned long> cardNumber(std::string_view name) {
    constexpr std::string_view prefix = "card";
    // At least one character must follow the prefix. Without this test a plain "card" would skip
    // the loop and count as card 0.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    unsigned long number = 0;
    for (const char c : name.substr(prefix.size())) {
        // The limit is tested before the multiplication: number is at most 1,000,000 there, so the
        // next value is at most 10,000,009 and cannot overflow. In "card0-HDMI-A-1" the "-" ends
        // the reading with none.
        if (c < '0' || c > '9' || number > 1'000'000) return std::nullopt;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return number;
}

// sysconf answers -1 when it cannot tell; the 0 returned then stays below the memory limit for
// ultra. Both factors are widened first, so the product is formed in 64 bits even where long has
// 32.
std::uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace

std::string_view toRaw(GraphicsQuality level) {
    return textOf(rawTexts, level);
}

std::optional<GraphicsQuality> graphicsQualityFromRaw(std::string_view raw) {
    return fromTexts<GraphicsQuality>(rawTexts, raw);
}

// The shown names differ from the enumerators: spectacular reads "Detailed", balanced "Moderate"
// and smooth "Basic". facts and recommendationReason mention "Detailed" and "Basic" inside their
// sentences, so a renamed title has to be changed there as well.
std::string title(GraphicsQuality level) {
    constexpr std::string_view note = "A graphics quality level. Short.";
    switch (level) {
    case GraphicsQuality::ultra:
        return tr("Ultra", note);
    case GraphicsQuality::spectacular:
        return tr("Detailed", note);
    case GraphicsQuality::balanced:
        return tr("Moderate", note);
    case GraphicsQuality::smooth:
        return tr("Basic", note);
    }
    return {};
}

std::string facts(GraphicsQuality level) {
    constexpr std::string_view note = "What a graphics quality level draws; follows its title and a colon.";
    switch (level) {
    case GraphicsQuality::ultra:
        return tr("Detailed's look with more pixels, sharper edges, scenery out to 4 km, trees further out "
                  "and the most detailed models",
                  note);
    case GraphicsQuality::spectacular:
        return tr("full resolution, anti-aliasing, sun shadows, glow and film effects, scenery out to 2.7 km",
                  note);
    case GraphicsQuality::balanced:
        return tr("about half the pixels, glow and lighter sun shadows kept, no anti-aliasing or film "
                  "effects, scenery to 1.9 km, two-thirds of the trees and roadside extras",
                  note);
    case GraphicsQuality::smooth:
        return tr("about a third of the pixels, no glow or effects, scenery to 1.4 km with fog beyond, under "
                  "half the trees and roadside extras",
                  note);
    }
    return {};
}

// From ultra, three steps reach smooth, which then returns itself. A caller that steps down in a
// loop must stop when the level no longer changes.
GraphicsQuality lower(GraphicsQuality level) {
    switch (level) {
    case GraphicsQuality::ultra:
        return GraphicsQuality::spectacular;
    case GraphicsQuality::spectacular:
        return GraphicsQuality::balanced;
    case GraphicsQuality::balanced:
    case GraphicsQuality::smooth:
        return GraphicsQuality::smooth;
    }
    return GraphicsQuality::smooth;
}

namespace graphicsQuality {

// A folder that is absent or unreadable sets the error code instead of throwing, and the result is
// facts without a device. Memory is filled in first, so it is present in that case too.
GraphicsFacts probe(const std::filesystem::path& drm) {
    namespace fs = std::filesystem;
    GraphicsFacts facts;
    facts.memoryBytes = physicalMemory();
    std::error_code error;
    std::optional<std::pair<unsigned long, fs::path>> first;
    // A failed increment also sets the error, which ends the loop with whatever card was found so
    // far.
    for (fs::directory_iterator it(drm, error), end; !error && it != end; it.increment(error)) {
        const auto number = cardNumber(it->path().filename().native());
        // Directory entries come in no set order, so the lowest number is kept. Numbers are
        // compared, not texts: card2 wins over card10.
        if (number && (!first || *number < first->first)) first.emplace(*number, it->path());
    }
    if (!first) return facts;
    GraphicsFacts::Device device;
    // The link's target ends in the driver's name, and only that last part is used. A successful
    // read clears the error code, so a failure left over from the loop does not count here.
    const fs::path driver = fs::read_symlink(first->second / "device" / "driver", error);
    device.name =
        !error && !driver.filename().empty() ? driver.filename().string() : first->second.filename().string();
    // The family and low-power flags stay false, so for facts made here recommend gives
    // spectacular if the name holds " M" and balanced otherwise.
    facts.device = std::move(device);
    return facts;
}

// The order of the tests matters. A device with families 8 and 9 and 7,000,000,000 bytes misses
// the memory limit, falls through to the second test and gets spectacular.
GraphicsQuality recommend(const GraphicsFacts& facts) {
    if (!facts.device) return GraphicsQuality::balanced;
    const auto& device = *facts.device;
    if (device.family9 && facts.memoryBytes >= ultraMemoryBytes) return GraphicsQuality::ultra;
    // The space is part of the match, so a name that merely starts with "M" does not count.
    if (device.name.find(" M") != std::string::npos || device.family8) return GraphicsQuality::spectacular;
    // Stands before the low-power test, so a low-power device of family 7 still gets balanced.
    if (device.family7) return GraphicsQuality::balanced;
    if (device.lowPower) return GraphicsQuality::smooth;
    return GraphicsQuality::balanced;
}

// Memory is left out on purpose of the test: a family 9 device with little memory can be offered
// ultra although recommend does not advise it.
bool ultraCapable(const GraphicsFacts& facts) {
    return facts.device && facts.device->family9;
}

// The shorter list is written out by hand, so a level added to allGraphicsQualities does not
// appear in it by itself.
std::vector<GraphicsQuality> offered(bool ultraCapable) {
    if (ultraCapable) return {allGraphicsQualities.begin(), allGraphicsQualities.end()};
    return {GraphicsQuality::spectacular, GraphicsQuality::balanced, GraphicsQuality::smooth};
}

// Chosen by the level alone: balanced gets the same sentence whether it came from a missing device
// or from family 7.
std::string recommendationReason(GraphicsQuality level) {
    constexpr std::string_view note = "Why a graphics quality level is recommended for this computer.";
    switch (level) {
    case GraphicsQuality::ultra:
        return tr("Its chip is one of the newest: it draws the most detail at a steady frame rate.", note);
    case GraphicsQuality::spectacular:
        return tr("Its chip draws everything at a steady frame rate.", note);
    case GraphicsQuality::balanced:
        return tr("Detailed needs a faster graphics chip to hold a steady frame rate.", note);
    case GraphicsQuality::smooth:
        return tr("Its graphics chip is an older one: Basic keeps the frame rate steady.", note);
    }
    return {};
}

std::string deviceDescription(const GraphicsFacts& facts) {
    std::string text = tr("this computer", "The machine a graphics quality level is recommended for.");
    if (!facts.device) return text;
    std::string name = facts.device->name;
    constexpr std::string_view gpu = " GPU";
    // The search resumes at the place just erased, where the following text has moved up, so "X
    // GPU GPU" becomes "X".
    for (auto at = name.find(gpu); at != std::string::npos; at = name.find(gpu, at))
        name.erase(at, gpu.size());
    return text + " (" + name + ")";
}

// Runs a probe of its own, separate from the one in recommended(), so first use of both reads the
// folder twice.
bool ultraCapable() {
    static const bool capable = ultraCapable(probe());
    return capable;
}

GraphicsQuality recommended() {
    static const GraphicsQuality level = recommend(probe());
    return level;
}

std::vector<GraphicsQuality> offered() {
    return offered(ultraCapable());
}

std::string recommendationReason() {
    return recommendationReason(recommended());
}

std::string deviceDescription() {
    return deviceDescription(probe());
}

} // namespace graphicsQuality
} // namespace rovancore
