// The handle table counts every look-up or close of a handle that was closed before, so
// tests can tell a program that talks to a closed handle; numbers it never handed out
// (zero, the invalid handle) are not counted.
#include "platform/machine/KernelObjects.h"

#include <gtest/gtest.h>

namespace {

using machine::EventObject;
using machine::KernelObjects;

TEST(KernelObjects, UsesOfClosedHandlesAreCounted) {
    KernelObjects objects;
    const auto first = objects.Add(std::make_unique<EventObject>(false, false));
    const auto second = objects.Add(std::make_unique<EventObject>(false, false));
    EXPECT_NE(objects.Get(first), nullptr);
    EXPECT_TRUE(objects.Close(first));
    EXPECT_EQ(objects.ClosedHandleUses(), 0u);

    EXPECT_EQ(objects.Get(first), nullptr);
    EXPECT_FALSE(objects.Close(first)); // closed twice
    EXPECT_EQ(objects.ClosedHandleUses(), 2u);

    // Never handed out: not a closed handle.
    EXPECT_EQ(objects.Get(0), nullptr);
    EXPECT_EQ(objects.Get(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(objects.Get(second + 1), nullptr);
    EXPECT_EQ(objects.Get(second + 4), nullptr);
    EXPECT_EQ(objects.ClosedHandleUses(), 2u);
    EXPECT_NE(objects.Get(second), nullptr);
}

} // namespace
