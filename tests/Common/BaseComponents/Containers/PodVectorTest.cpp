/*
 * Checks PodVector's capacity steps and the ownership of its storage after copies and moves.
 * Capacities are compared exactly, so a change of growth policy fails here even when the contents
 * survive.
 */
#include "Common/BaseComponents/Containers/PodVector.h"

#include <gtest/gtest.h>

namespace {

using common::PodVector;

TEST(PodVector, GrowsToEightThenDoublesKeepingTheContents) {
    PodVector<int> values;
    EXPECT_EQ(values.Capacity(), 0u);
    // Entry i is the capacity after push i + 1: the ninth push (i = 8) finds 8 full and doubles to
    // 16, the seventeenth doubles to 32.
    const std::size_t expected[] = {8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    for (int i = 0; i < 17; ++i) {
        values.PushBack(i * 3);
        EXPECT_EQ(values.Capacity(), expected[i]) << i;
    }
    ASSERT_EQ(values.Size(), 17u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(values[i], i * 3);
    EXPECT_EQ(values.Back(), 48);
}

TEST(PodVector, ReserveKeepsTheContentsAndClearKeepsTheStorage) {
    PodVector<double> values;
    values.PushBack(1.5);
    values.PushBack(-2.0);
    values.Reserve(100);
    EXPECT_EQ(values.Capacity(), 100u);
    EXPECT_EQ(values.Size(), 2u);
    EXPECT_EQ(values[1], -2.0);
    values.Reserve(10); // never shrinks
    EXPECT_EQ(values.Capacity(), 100u);
    values.PopBack();
    ASSERT_EQ(values.Size(), 1u);
    EXPECT_EQ(values.Back(), 1.5);
    EXPECT_EQ(values.Capacity(), 100u);

    // An equal address after the next push shows that Clear dropped the elements without giving up
    // the block.
    const double* storage = values.Data();
    values.Clear();
    EXPECT_TRUE(values.Empty());
    EXPECT_EQ(values.Capacity(), 100u);
    values.PushBack(4.0);
    EXPECT_EQ(values.Data(), storage);
    // A full array that was reserved doubles from its capacity, not from 8.
    PodVector<char> reserved;
    // Three elements fill the block and the fourth doubles 3 to 6.
    reserved.Reserve(3);
    for (char c : {'a', 'b', 'c', 'd'})
        reserved.PushBack(c);
    EXPECT_EQ(reserved.Capacity(), 6u);
}

TEST(PodVector, CopiesAndMovesOwnTheirStorage) {
    PodVector<int> a;
    for (int i = 0; i < 10; ++i)
        a.PushBack(i);
    PodVector<int> b = a;
    b[0] = 42;
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b.Size(), 10u);
    PodVector<int> c = std::move(b);
    EXPECT_EQ(c[0], 42);
    EXPECT_TRUE(b.Empty());
    a = c;
    EXPECT_EQ(a[0], 42);
    // Self-assignment through a reference: freeing the old storage before copying would lose the
    // ten elements.
    PodVector<int>& same = a;
    a = same;
    EXPECT_EQ(a.Size(), 10u);
}

} // namespace
