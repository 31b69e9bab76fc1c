/*
 * Checks that ResizeArray leaves an array of the wanted size alone and otherwise gives it zeroed
 * elements in storage of exactly that size.
 */
#include "Common/BaseComponents/Common/ResizeArray.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(ResizeArrayTest, SameSizeKeepsEverythingOtherSizesGetExactFreshStorage) {
    std::vector<std::int32_t> array;
    array.reserve(10);
    array.assign({1, 2, 3});
    const std::int32_t* storage = array.data();

    common::ResizeArray(array, 3);
    EXPECT_EQ(array, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(array.data(), storage);
    EXPECT_EQ(array.capacity(), 10u);

    common::ResizeArray(array, 5);
    EXPECT_EQ(array.size(), 5u);
    EXPECT_EQ(array.capacity(), 5u);

    // Storage of exactly n is reused, its contents not kept.
    array[0] = 7;
    // The shrunken array keeps its capacity of 5, so the next call can reuse the storage, but the
    // 7 must come back as 0.
    array.resize(2);
    storage = array.data();
    common::ResizeArray(array, 5);
    EXPECT_EQ(array.data(), storage);
    EXPECT_EQ(array, (std::vector<std::int32_t>(5, 0)));

    common::ResizeArray(array, 0);
    EXPECT_EQ(array.capacity(), 0u);
}

} // namespace
