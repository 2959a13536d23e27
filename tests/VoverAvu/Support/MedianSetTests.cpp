/*
 * Applies the same random inserts and erases to a MedianSet and a sorted vector, comparing size
 * and median after each step. Both are then emptied one value at a time, and the set is used once
 * more. With an even count the median is the upper of the middle two: index 2 of 4.
 */
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/MedianSet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace voveravu;

// Random inserts and erases, with many equal values, against a sorted list: the median is always
// the list's element at size / 2.
TEST(MedianSet, FollowsASortedModel) {
    // The number is both the range of values and the seed; 3 allows only 0, 1 and 2, so equal
    // values pile up.
    for (const std::uint64_t spread : {3u, 40u, 1000u}) {
        SplitMix64 rng(spread);
        MedianSet<double> set;
        std::vector<double> model;
        for (int step = 0; step < 4000; ++step) {
            const double value = static_cast<double>(rng.nextBelow(spread));
            if (model.empty() || rng.nextBelow(100) < 55) {
                set.insert(value);
                model.insert(std::upper_bound(model.begin(), model.end(), value), value);
            } else {
                // The value is drawn without looking at the model, so it may be absent; erase must
                // then return false and change nothing. When present, one copy goes and its equals
                // stay.
                const auto at = std::lower_bound(model.begin(), model.end(), value);
                const bool held = at != model.end() && *at == value;
                ASSERT_EQ(set.erase(value), held) << "spread " << spread << " step " << step;
                if (held) model.erase(at);
            }
            ASSERT_EQ(set.size(), model.size());
            if (!model.empty())
                ASSERT_EQ(set.median(), model[model.size() / 2]) << "spread " << spread << " step " << step;
        }
        while (!model.empty()) {
            // Picked by index, so the value is held and erase has to succeed.
            const double value = model[rng.nextBelow(model.size())];
            ASSERT_TRUE(set.erase(value));
            model.erase(std::lower_bound(model.begin(), model.end(), value));
            if (!model.empty()) ASSERT_EQ(set.median(), model[model.size() / 2]);
        }
        EXPECT_TRUE(set.empty());
        set.insert(7);
        EXPECT_EQ(set.median(), 7) << "a set emptied takes values again";
    }
}
