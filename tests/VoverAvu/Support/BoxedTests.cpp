/*
 * Walks a string-holding Boxed through construction, copy, assignment, conversion, move and reset,
 * checking each step against std::optional or a plain string. The steps share their boxes, so
 * order matters: b must hold "fourth" before it is copied out and moved from, and empty has to
 * stay without a value to the end.
 */
#include "VoverAvu/Support/Boxed.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace voveravu;

// Reads and writes as std::optional does, and a copy never shares its value with the original.
TEST(Boxed, BehavesAsAnOptionalAndCopiesItsValue) {
    Boxed<std::string> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == std::optional<std::string>());
    EXPECT_FALSE(static_cast<std::optional<std::string>>(empty));

    Boxed<std::string> a = std::string("first");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, "first");
    EXPECT_EQ(a->size(), 5u);
    EXPECT_TRUE(a == std::string("first"));
    EXPECT_FALSE(empty == std::string("first"));

    Boxed<std::string> b = a;
    *b = "second";
    EXPECT_EQ(*a, "first") << "a copy has a value of its own";
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    *b = "third";
    EXPECT_EQ(*a, "first") << "so does one assigned over";

    b = std::optional<std::string>();
    EXPECT_FALSE(b);
    b = std::optional<std::string>("fourth");
    EXPECT_TRUE(b == std::optional<std::string>("fourth"));
    EXPECT_FALSE(b == std::optional<std::string>());
    EXPECT_EQ(static_cast<std::optional<std::string>>(b), std::optional<std::string>("fourth"));

    std::optional<std::string> out("old");
    b.copyTo(out);
    EXPECT_EQ(out, std::optional<std::string>("fourth"));
    // An empty source must clear the target, which still holds "fourth" from the copy before.
    empty.copyTo(out);
    EXPECT_FALSE(out);

    Boxed<std::string> moved = std::move(b);
    EXPECT_EQ(*moved, "fourth");
    moved.reset();
    EXPECT_FALSE(moved);
    // The arguments go on to std::string's constructor, giving three times 'x'; the box was just
    // reset, so emplace has to create a value, not change one.
    moved.emplace(3, 'x');
    EXPECT_EQ(*moved, "xxx");
    EXPECT_FALSE(moved == std::nullopt);
    moved = std::nullopt;
    EXPECT_TRUE(moved == empty);
    EXPECT_EQ(moved, std::nullopt);
}
