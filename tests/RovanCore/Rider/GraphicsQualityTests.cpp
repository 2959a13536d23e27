/*
 * Checks how a graphics level is chosen from facts about the machine and what is said about it. A
 * GraphicsFacts value goes into recommend, ultraCapable and deviceDescription, and probe makes
 * such a value from a folder of cards. The first three tests hand in made facts or a temporary
 * folder, so their results don't hang on the machine they run on. The last one uses the calls
 * without arguments, whose answers are kept for the process, and therefore does its first reads
 * inside inFreshProcess.
 */
#include "RovanCore/Rider/GraphicsQuality.hpp"

#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace rovancore;

namespace {

using Device = GraphicsFacts::Device;
// 8 × 2^30 is 8,589,934,592 bytes, above the 7,500,000,000 that ultra needs, so memory never holds
// back a row that leaves it at this default.
constexpr std::uint64_t gb8 = 8ull << 30;

GraphicsFacts withDevice(Device device, std::uint64_t memory = gb8) {
    return GraphicsFacts{std::move(device), memory};
}

} // namespace

// The rows pin the order of the rule. Family 9 with at least 7.5e9 bytes gives ultra; then " M" in
// the name or family 8 gives spectacular; then a low-power device outside family 7 gets smooth;
// what is left gets balanced. A family 9 device with too little memory falls through to the later
// steps.
TEST(GraphicsQuality, RecommendationRule) {
    struct Case {
        const char* what;
        GraphicsFacts facts;
        GraphicsQuality expected;
    };
    // The four flags after the name are family 7, family 8, family 9 and low-power. "Acme M1"
    // marked low-power still gets spectacular because the name is looked at first, while "Radeon
    // 5500M" has no space before its M and is judged by its flags.
    const Case cases[] = {
        {"no device", GraphicsFacts{std::nullopt, gb8}, GraphicsQuality::balanced},
        {"family 9, 8 GB", withDevice({"Acme M4", true, true, true, false}), GraphicsQuality::ultra},
        {"family 9, 7.5e9 bytes", withDevice({"Acme A18", true, true, true, false}, 7'500'000'000),
         GraphicsQuality::ultra},
        {"family 9, one byte short, family 8",
         withDevice({"Acme A18", true, true, true, false}, 7'499'999'999), GraphicsQuality::spectacular},
        {"family 9, one byte short, low-power",
         withDevice({"Acme A18", false, false, true, true}, 7'499'999'999), GraphicsQuality::smooth},
        {"\" M\" in the name", withDevice({"Acme M1", true, false, false, false}),
         GraphicsQuality::spectacular},
        {"\" M\" without family 7", withDevice({"Acme M1", false, false, false, true}),
         GraphicsQuality::spectacular},
        {"M after a digit, low-power", withDevice({"Radeon 5500M", false, false, false, true}),
         GraphicsQuality::smooth},
        {"M after a digit", withDevice({"Radeon 5500M", false, false, false, false}),
         GraphicsQuality::balanced},
        {"lower-case m", withDevice({"Intel mesa", false, false, false, true}), GraphicsQuality::smooth},
        {"family 8", withDevice({"Acme A15", true, true, false, false}), GraphicsQuality::spectacular},
        {"family 7, low-power", withDevice({"Acme A14", true, false, false, true}),
         GraphicsQuality::balanced},
        {"low-power", withDevice({"Acme A12", false, false, false, true}), GraphicsQuality::smooth},
        {"not low-power", withDevice({"Acme A12", false, false, false, false}), GraphicsQuality::balanced},
        {"a Linux card", withDevice({"amdgpu"}), GraphicsQuality::balanced},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphicsQuality::recommend(c.facts), c.expected) << c.what;

    EXPECT_FALSE(graphicsQuality::ultraCapable(GraphicsFacts{}));
    // Memory plays no part here: with 0 bytes a family 9 device is still capable of ultra, though
    // recommend wouldn't pick it.
    EXPECT_TRUE(graphicsQuality::ultraCapable(withDevice({"Acme A18", false, false, true, false}, 0)));
    // Order matters as well as content: the best level comes first, and only ultra is left out.
    EXPECT_EQ(graphicsQuality::offered(false),
              (std::vector<GraphicsQuality>{GraphicsQuality::spectacular, GraphicsQuality::balanced,
                                            GraphicsQuality::smooth}));
    EXPECT_EQ(graphicsQuality::offered(true),
              std::vector<GraphicsQuality>(allGraphicsQualities.begin(), allGraphicsQualities.end()));
}

TEST(GraphicsQuality, LevelsAndTexts) {
    EXPECT_EQ(lower(GraphicsQuality::ultra), GraphicsQuality::spectacular);
    EXPECT_EQ(lower(GraphicsQuality::spectacular), GraphicsQuality::balanced);
    EXPECT_EQ(lower(GraphicsQuality::balanced), GraphicsQuality::smooth);
    // The lowest level answers itself, so stepping down repeatedly ends at smooth.
    EXPECT_EQ(lower(GraphicsQuality::smooth), GraphicsQuality::smooth);

    // The stored text for balanced is "batterySaver". Its own name isn't accepted, and case
    // counts, so "Ultra" is unknown too. Changing these texts would make values already stored
    // unreadable.
    EXPECT_EQ(graphicsQualityFromRaw("batterySaver"), GraphicsQuality::balanced);
    EXPECT_EQ(graphicsQualityFromRaw("balanced"), std::nullopt);
    EXPECT_EQ(graphicsQualityFromRaw("Ultra"), std::nullopt);
    for (const auto level : allGraphicsQualities)
        EXPECT_EQ(graphicsQualityFromRaw(toRaw(level)), level);
    EXPECT_EQ(toRaw(GraphicsQuality::balanced), "batterySaver");

    EXPECT_EQ(title(GraphicsQuality::spectacular), "Detailed");
    EXPECT_EQ(title(GraphicsQuality::balanced), "Moderate");
    // Only the first 15 characters are compared, so the rest of the sentence is free to change.
    EXPECT_EQ(facts(GraphicsQuality::smooth).substr(0, 15), "about a third o");
    // The reason given for a level can name the next one up by its title: balanced speaks of
    // "Detailed", which is spectacular.
    EXPECT_EQ(graphicsQuality::recommendationReason(GraphicsQuality::balanced),
              "Detailed needs a faster graphics chip to hold a steady frame rate.");

    EXPECT_EQ(graphicsQuality::deviceDescription(GraphicsFacts{}), "this computer");
    EXPECT_EQ(graphicsQuality::deviceDescription(withDevice({"Acme M2 Pro GPU"})),
              "this computer (Acme M2 Pro)");
    // The later "GPU" words are dropped but the first stays, so the brackets don't end up empty.
    EXPECT_EQ(graphicsQuality::deviceDescription(withDevice({"GPU GPU GPU"})), "this computer (GPU)");
    EXPECT_EQ(graphicsQuality::deviceDescription(withDevice({"i915"})), "this computer (i915)");
}

TEST(GraphicsQuality, ProbeOfACardFolder) {
    namespace fs = std::filesystem;
    const rovantest::TempDir drm;
    // An empty folder and a path that doesn't exist both give no device, and neither is an error.
    EXPECT_EQ(graphicsQuality::probe(drm.path).device, std::nullopt);
    EXPECT_EQ(graphicsQuality::probe(drm.path / "missing").device, std::nullopt);

    // Connectors and render nodes are no cards.
    fs::create_directories(drm.path / "card0-HDMI-A-1");
    fs::create_directories(drm.path / "renderD128");
    fs::create_directories(drm.path / "cardx");
    EXPECT_EQ(graphicsQuality::probe(drm.path).device, std::nullopt);

    // The lowest card; named after its driver, or itself when no driver is bound.
    fs::create_directories(drm.path / "card3" / "device");
    // card3 gets a driver below and card1 none, so the next check shows that the lower number wins
    // even over a card with a driver.
    fs::create_directories(drm.path / "card1" / "device");
    fs::create_directories(drm.path / "drivers" / "amdgpu");
    // The driver's name is the last part of the link's target, here "amdgpu".
    fs::create_symlink(drm.path / "drivers" / "amdgpu", drm.path / "card3" / "device" / "driver");
    auto facts = graphicsQuality::probe(drm.path);
    ASSERT_TRUE(facts.device);
    EXPECT_EQ(*facts.device, (Device{"card1"}));
    // The temporary folder holds no memory figure, so this number comes from elsewhere on the
    // machine.
    EXPECT_GT(facts.memoryBytes, 0u);
    fs::create_symlink(drm.path / "drivers" / "amdgpu", drm.path / "card1" / "device" / "driver");
    facts = graphicsQuality::probe(drm.path);
    // Comparing with a Device made from a name alone also checks that probe leaves the four flags
    // at their defaults.
    EXPECT_EQ(*facts.device, (Device{"amdgpu"}));
    EXPECT_EQ(graphicsQuality::recommend(facts), GraphicsQuality::balanced);
}

TEST(GraphicsQuality, ThisMachineOncePerProcess) {
    rovantest::inFreshProcess([] {
        // Concurrent first reads all see the one value made.
        std::vector<GraphicsQuality> levels(8);
        // Elements of char can be written by different threads at once. std::vector<bool> packs
        // several into one byte, and those writes would race.
        std::vector<char> capable(8);
        {
            // Leaving this block joins the threads, so the reads below come after all the writes.
            std::vector<std::jthread> threads;
            for (std::size_t i = 0; i < levels.size(); ++i)
                threads.emplace_back([&, i] {
                    levels[i] = graphicsQuality::recommended();
                    capable[i] = graphicsQuality::ultraCapable();
                });
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i], graphicsQuality::recommended());
            EXPECT_EQ(capable[i], graphicsQuality::ultraCapable());
        }
        // No Linux device belongs to the original platform's families.
        EXPECT_EQ(graphicsQuality::recommended(), GraphicsQuality::balanced);
        EXPECT_FALSE(graphicsQuality::ultraCapable());
        EXPECT_EQ(graphicsQuality::offered().size(), 3u);
        EXPECT_EQ(graphicsQuality::recommendationReason(),
                  graphicsQuality::recommendationReason(GraphicsQuality::balanced));
        EXPECT_EQ(graphicsQuality::deviceDescription(),
                  graphicsQuality::deviceDescription(graphicsQuality::probe()));
    });
}
