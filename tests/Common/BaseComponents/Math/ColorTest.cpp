/*
 * Checks packing a float colour into a 32-bit value, alpha in the top byte, then red, green and
 * blue, and unpacking it again.
 */
#include "Common/BaseComponents/Math/Color.h"

#include <gtest/gtest.h>

namespace math {
namespace {

TEST(ColorTest, FromARGBTakesBytesTimesOneOver255) {
    // Alpha is 0x80 = 128, and 128 / 255 = 0.50196.
    const color4 c = color4::FromARGB(0x80FF0000u);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    EXPECT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(0.5019608f, c.a);
    const color4 d = color4::FromARGB(0x00102030u);
    EXPECT_FLOAT_EQ(16 * 0.003921569f, d.r);
    EXPECT_FLOAT_EQ(32 * 0.003921569f, d.g);
    EXPECT_FLOAT_EQ(48 * 0.003921569f, d.b);
    EXPECT_EQ(0.0f, d.a);
}

TEST(ColorTest, ToARGBTruncatesEachChannel) {
    EXPECT_EQ(0xFFFFFFFFu, color4(1, 1, 1, 1).ToARGB());
    EXPECT_EQ(0xFF7F3F00u, color4(0.5f, 0.25f, 0.0f, 1.0f).ToARGB()); // 127.5 and 63.75 truncate
    EXPECT_EQ(0x00000000u, color4(0, 0, 0, 0).ToARGB());
    // Since packing truncates, the unpacked alpha must not fall below 128 when scaled back.
    EXPECT_EQ(0x80FF0000u, color4::FromARGB(0x80FF0000u).ToARGB());
    // No clamping or masking: 2 x 255 = 510 spills into the next byte.
    EXPECT_EQ(0x01FE0000u, color4(2.0f, 0, 0, 0).ToARGB());
}

} // namespace
} // namespace math
