/*
 * Checks a token bucket that refills with time, and a table of such buckets by key with a limit on
 * how many it holds. Times are passed in as plain numbers, so each refill can be worked out by
 * hand. The table tests fill it to its limit and check which buckets give way to a new key, since
 * dropping a drained one would hand its owner a fresh budget.
 */
#include "VoverAvu/Support/RateLimit.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace voveravu;

TEST(TokenBucket, RefillsAtItsRateUpToBurst) {
    TokenBucket t(1, 2, 0);
    EXPECT_TRUE(t.isFull(0));
    EXPECT_TRUE(t.take(1, 0));
    EXPECT_FALSE(t.isFull(0));
    EXPECT_TRUE(t.take(1, 0));
    EXPECT_FALSE(t.take(1, 0));
    // Half a token has come back, too little for a cost of 1; the refusal must not lose it, or the
    // take at 1.0 would fail.
    EXPECT_FALSE(t.take(1, 0.5));
    EXPECT_TRUE(t.take(1, 1.0));
    EXPECT_DOUBLE_EQ(t.available(100), 2.0);
}

TEST(TokenBucket, CostAboveBurstNeverPasses) {
    TokenBucket t(10, 3, 0);
    EXPECT_FALSE(t.take(4, 1e6));
    EXPECT_TRUE(t.take(3, 1e6));
}

TEST(TokenBucket, TimeRunningBackwardsAddsNothing) {
    TokenBucket t(1, 5, 10);
    EXPECT_TRUE(t.take(5, 10));
    EXPECT_FALSE(t.take(1, 4));
    // The bucket's clock follows the caller back to 4, so by 5 one token has been earned. Had it
    // stayed at 10, the next take would be refused.
    EXPECT_DOUBLE_EQ(t.at, 4);
    EXPECT_DOUBLE_EQ(t.tokens, 0);
    EXPECT_TRUE(t.take(1, 5));
}

TEST(TokenBucket, IsFullAgainAfterOneOverRate) {
    TokenBucket t(4, 2, 0);
    // Full at 3, the bucket drops to 1 of 2; at 4 a second the missing token needs 0.25, so 3.2
    // finds 1.8.
    t.take(1, 3);
    EXPECT_FALSE(t.isFull(3.2));
    EXPECT_TRUE(t.isFull(3.25));
}

TEST(RateTable, PeekCreatesNothing) {
    RateTable<std::string> table(1, 1, 10);
    EXPECT_TRUE(table.peek("a", 0));
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.take("a", 1, 0));
    EXPECT_FALSE(table.peek("a", 0.5));
    EXPECT_TRUE(table.peek("a", 1.0));
}

TEST(RateTable, FullTableDropsRefilledBucketsFirst) {
    RateTable<std::string> table(1, 2, 2);
    table.take("A", 1, 0);
    table.take("B", 1, 0);
    EXPECT_TRUE(table.take("C", 1, 10)); // A and B have refilled by now
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.buckets.count("C"));
}

TEST(RateTable, FullTableEvictsTheFullestNotTheDrained) {
    RateTable<std::string> table(1, 4, 2);
    table.take("A", 4, 0); // drained
    table.take("B", 1, 0); // still holds 3
    EXPECT_TRUE(table.take("C", 1, 0.1));
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.buckets.count("A"));
    EXPECT_FALSE(table.buckets.count("B"));
    EXPECT_FALSE(table.take("A", 1, 0.2)); // A's spent budget was not reset
}

TEST(RateTable, FloodOfFreshKeysKeepsAnEstablishedKeyLimited) {
    // An established key spends its budget; then 20,000 fresh keys arrive within a few seconds.
    RateTable<std::string> table(0.1, 5, 1000);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(table.take("victim", 1, 0));
    EXPECT_FALSE(table.take("victim", 1, 0));
    // The last key comes at about 2.0, when the oldest fresh bucket has regained 0.2 of its spent
    // token, so none is full. Each still holds at least 4, far more than the drained key, so
    // eviction must pick among the fresh ones.
    for (int i = 0; i < 20000; ++i)
        table.take("flood-" + std::to_string(i), 1, 0.0001 * i);
    EXPECT_LE(table.count(), 1000);
    EXPECT_FALSE(table.take("victim", 1, 2.5)); // only 0.25 tokens back
    EXPECT_TRUE(table.take("victim", 1, 10.0));
}
