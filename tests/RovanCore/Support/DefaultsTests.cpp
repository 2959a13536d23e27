// Stored-property defaults of Support's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Support/LockedBox.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, LockedBoxHasALockOfItsOwn) {
    LockedBox<int> a;
    LockedBox<int> b(5);
    EXPECT_EQ(a.withLock([](int& value) { return value; }), 0);
    // Holding one box's lock, the other's is free: a shared lock would never return here.
    EXPECT_EQ(a.withLock([&](int&) { return b.withLock([](int& value) { return value; }); }), 5);
}
