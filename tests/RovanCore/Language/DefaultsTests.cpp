// Stored-property defaults of Language's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/PortableLocalization.hpp"

#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, Localizer) {
    rovantest::inFreshProcess([] {
        auto& localizer = Localizer::shared();
        EXPECT_EQ(localizer.language(), AppLanguage::english()); // current: english
        EXPECT_FALSE(localizer.chosen());                        // chosen: false
        EXPECT_EQ(localizer.formatLocale(), std::nullopt);
        EXPECT_EQ(localizer.stringsFolder(), std::nullopt); // folder: absent
        EXPECT_EQ(localizer.bundleFolder(), std::nullopt);
        EXPECT_EQ(localizer.ordinalFormattersMade(), 0u); // ordinals: absent
        EXPECT_EQ(localizer.portable("Race"), "Race");    // tables: empty, and no folder to fill them
    });
}

TEST(Defaults, PortableLocalizationValue) {
    PortableLocalizationValue::StringInterpolation interpolation;
    EXPECT_EQ(interpolation.key(), "");
    EXPECT_TRUE(interpolation.arguments().empty());
    PortableLocalizationValue value;
    EXPECT_EQ(value.key, "");
    EXPECT_TRUE(value.arguments.empty());
    EXPECT_TRUE(StringsTable{}.entries.empty());
}
