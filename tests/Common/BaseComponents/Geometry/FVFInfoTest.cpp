/*
 * Checks how a vertex format word is decoded into component counts and a byte stride. The
 * parameterised cases compare strides only, while the separate tests look at the single counts, at
 * the cached entries and at words that name no position layout. Counts are in four-byte
 * components, so the stride is four times their sum.
 */
#include "Common/BaseComponents/Geometry/FVFInfo.h"

#include <gtest/gtest.h>

namespace geometry {
namespace {

// The expected stride is in bytes, with the name shown in place of the raw format word when a case
// fails.
struct StrideCase {
    const char* name;
    std::uint32_t fvf;
    std::uint32_t stride;
};

std::ostream& operator<<(std::ostream& out, const StrideCase& c) {
    return out << c.name;
}

class FVFStrideTest : public testing::TestWithParam<StrideCase> {};

TEST_P(FVFStrideTest, StrideIsFourBytesPerComponent) {
    EXPECT_EQ(GetFVFInfo(GetParam().fvf).Stride, GetParam().stride);
}

// Each stride can be added up by hand. Position and colour with one texture pair is 12 + 4 + 8 =
// 24, and sets of three and four floats give 12 + 12 + 16 = 40. A last blend value stored as bytes
// or as a colour still takes four bytes, so five blend values give 12 + 20 = 32 either way.
INSTANTIATE_TEST_SUITE_P(
    Formats, FVFStrideTest,
    testing::Values(
        StrideCase{"position", fvf::Xyz, 12},
        StrideCase{"position, colour, one 2D texture set",
                   fvf::Xyz | fvf::Diffuse | fvf::TexCount(1), 24},
        StrideCase{"transformed position and colour", fvf::XyzRhw | fvf::Diffuse, 20},
        StrideCase{"position with w", fvf::XyzW, 16},
        StrideCase{"two blend values, the last one bytes", fvf::XyzB2 | fvf::LastBetaUByte4, 20},
        StrideCase{"five blend weights", fvf::XyzB5, 32},
        StrideCase{"five blend values, the last one a colour", fvf::XyzB5 | fvf::LastBetaD3DColor,
                   32},
        StrideCase{"one-float texture set", fvf::Xyz | fvf::TexCount(1) | fvf::TexCoordSize(0, 3),
                   16},
        StrideCase{"terrain vertex: position, normal, one texture set",
                   fvf::Xyz | fvf::Normal | fvf::TexCount(1), 32},
        StrideCase{"sets of three and four floats",
                   fvf::Xyz | fvf::TexCount(2) | fvf::TexCoordSize(0, 1) | fvf::TexCoordSize(1, 2),
                   40},
        StrideCase{"point size and specular", fvf::Xyz | fvf::PointSize | fvf::Specular, 20},
        // Size bits of sets beyond the count are not read.
        StrideCase{"size bits past the set count", fvf::Xyz | fvf::TexCoordSize(1, 2), 12}));

// Of the two blend values the last holds the indices, which leaves one weight. Texture set 0 has
// no size bits and gets the default two floats, while set 1 is given one. The sum is 12
// components, or 48 bytes.
TEST(FVFInfoTest, ElementsAreDecodedInVertexOrder) {
    const FVFInfo& info = GetFVFInfo(fvf::XyzB2 | fvf::LastBetaUByte4 | fvf::Normal | fvf::Diffuse |
                                     fvf::TexCount(2) | fvf::TexCoordSize(1, 3));
    EXPECT_EQ(info.Position, 3u);
    EXPECT_EQ(info.BlendWeights, 1u);
    EXPECT_EQ(info.BlendIndices, 1u);
    EXPECT_EQ(info.Normal, 3u);
    EXPECT_EQ(info.PointSize, 0u);
    EXPECT_EQ(info.Diffuse, 1u);
    EXPECT_EQ(info.Specular, 0u);
    EXPECT_EQ(info.TexCoordSetCount, 2u);
    EXPECT_EQ(info.TexCoords[0], 2u);
    EXPECT_EQ(info.TexCoords[1], 1u);
    EXPECT_EQ(info.TexCoords[2], 0u);
    EXPECT_EQ(info.Stride, 4u * (3 + 1 + 1 + 3 + 1 + 2 + 1));
}

// Asks for another format in between, then compares addresses: the first reference must stay valid
// and the same format must lead back to the same entry.
TEST(FVFInfoTest, TheCacheHandsOutOneEntryPerFormat) {
    const FVFInfo& first = GetFVFInfo(fvf::Xyz | fvf::Specular);
    GetFVFInfo(fvf::XyzRhw | fvf::TexCount(3));
    EXPECT_EQ(&GetFVFInfo(fvf::Xyz | fvf::Specular), &first);
    EXPECT_EQ(first.FVF, fvf::Xyz | fvf::Specular);
}

// Such words are still accepted and give an entry without position or weights. Failures print the
// word in hexadecimal.
TEST(FVFInfoTest, AWordWithoutAPositionLayoutHasNoPosition) {
    for (std::uint32_t fvf : {0u, fvf::Diffuse, 0x4000u | fvf::Diffuse, 0x4004u}) {
        EXPECT_EQ(GetFVFInfo(fvf).Position, 0u) << std::hex << fvf;
        EXPECT_EQ(GetFVFInfo(fvf).BlendWeights, 0u) << std::hex << fvf;
    }
}

} // namespace
} // namespace geometry
