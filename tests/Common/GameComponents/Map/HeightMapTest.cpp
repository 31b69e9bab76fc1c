// Height maps: coding of heights, normals, edges, resampling, and the "HeightMap" record.
#include "Common/GameComponents/Map/HeightMap.h"

#include <cmath>
#include <limits>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "MapTestSupport.h"

namespace {

using map::HeightMap;
using map_test::ScopedMapParameters;

// Codes 0 to 65535 span the default range of -100 to 100 m, and heights outside it are clamped to
// its ends. For 10 m, 110 / 200 * 65535 = 36044.25 is kept as 36044, which reads back as 9.99924,
// so a stored height may come back slightly lower. NaN takes code 0, like the lowest height.
TEST(HeightMap, QuantisesOverTheHeightRange) {
    ScopedMapParameters defaults;
    const map::MapInfo& info = map::MapInfo::Instance();
    const struct {
        float h;
        std::uint16_t code;
        float read;
    } cases[] = {
        {150.0f, 0xFFFF, 100.0f},
        {100.5f, 0xFFFF, 100.0f},
        {-100.5f, 0, -100.0f},
        {-1e30f, 0, -100.0f},
        {10.0f, 36044, 9.9992371f},
        {-100.0f, 0, -100.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0, -100.0f},
    };
    HeightMap heights;
    heights.Fill(0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(HeightMap::Quantise(c.h, info), c.code);
        heights.SetHeight(1, 2, c.h);
        EXPECT_EQ(heights.GetCode(1, 2), c.code);
        EXPECT_FLOAT_EQ(heights.GetHeight(1, 2), c.read);
        // The flag follows from the codes, and a sample whose code equals that of the sea level
        // counts as below the sea.
        EXPECT_EQ(heights.IsBelowSea(1, 2), c.code <= info.SeaLevelCode());
    }
}

// The 33 inner samples per side get one border sample at either end, indices -1 and 33, which
// makes 35 stored. Heights, water flags and split flags include the border, while the variance
// covers just the inner samples.
TEST(HeightMap, FillSizesFromTheMapAndMarksTheSea) {
    ScopedMapParameters defaults;
    HeightMap heights;
    EXPECT_TRUE(heights.Empty());
    heights.Fill(-5.0f);
    EXPECT_EQ(heights.GetStoredSide(), 35);
    EXPECT_EQ(heights.GetInnerSide(), 33);
    EXPECT_EQ(heights.GetHeights().Size(), 35u * 35u);
    EXPECT_EQ(heights.GetReliefVariance().Size(), 33u * 33u);
    EXPECT_EQ(heights.GetWater().waterMap.Size(), 35u * 35u);
    EXPECT_EQ(heights.GetWater().waterSplitInfo.Size(), 35u * 35u);
    for (int j = -1; j <= 33; ++j) {
        for (int i = -1; i <= 33; ++i)
            ASSERT_TRUE(heights.IsBelowSea(i, j));
    }
    heights.Fill(5.0f);
    EXPECT_FALSE(heights.IsBelowSea(-1, -1));
    // Depth is the sea level less 0.1 m less the ground, so it turns negative over land: 0 - 0.1 -
    // 5 = -5.1.
    EXPECT_NEAR(heights.GetWaterDepth(3, 3), 0.0f - 0.1f - 5.0f, 0.01f);
    // A position is the sample index times the 4 m step, with the ground as y: 3 * 4 = 12 and -1 *
    // 4 = -4.
    EXPECT_EQ(heights.GetPosition(3, -1), math::vec3(12.0f, heights.GetHeight(3, -1), -4.0f));
}

TEST(HeightMap, NormalsFollowTheGround) {
    ScopedMapParameters defaults;
    HeightMap heights;
    heights.Fill(20.0f);
    EXPECT_EQ(heights.GetNormal(0, 0), math::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(heights.GetNormal(32, 17), math::vec3(0.0f, 1.0f, 0.0f));

    // A plane rising 2 m per sample (4 m) along x, 1 m per sample down along z.
    for (int j = -1; j <= 33; ++j) {
        // The border is written too, so that the plane runs on past the inner edges where normals
        // are read. Its extremes, -35 and 67 m, lie inside the height range and are not clamped.
        for (int i = -1; i <= 33; ++i)
            heights.SetHeight(i, j, 2.0f * i - 1.0f * j);
    }
    // A slope s along an axis gives -s before normalising: 2 m over 4 m makes x -0.5, and -1 m
    // over 4 m makes z 0.25.
    const math::vec3 expected = math::Normalized(math::vec3(-0.5f, 1.0f, 0.25f));
    for (const auto& [i, j] : {std::pair{0, 0}, {16, 16}, {32, 5}}) {
        const math::vec3 n = heights.GetNormal(i, j);
        EXPECT_NEAR(n.x, expected.x, 1e-3f) << i << " " << j;
        EXPECT_NEAR(n.y, expected.y, 1e-3f);
        EXPECT_NEAR(n.z, expected.z, 1e-3f);
    }
}

// The low end is the lowest sample as it stands. The high end is the greater of the highest sample
// and the sea level, plus 5 m: first 0 + 5 = 5, then 40 + 5 = 45.
TEST(HeightMap, RangeReachesAtLeastTheSeaPlusFive) {
    ScopedMapParameters defaults;
    HeightMap heights;
    heights.Fill(-30.0f);
    heights.SetHeight(4, 4, -60.0f);
    float low = 0.0f, high = 0.0f;
    heights.GetRange(low, high);
    EXPECT_NEAR(low, -60.0f, 0.01f);
    EXPECT_EQ(high, 5.0f);            // the sea level 0 lies above every sample
    heights.SetHeight(-1, 33, 40.0f); // a border sample counts too
    heights.GetRange(low, high);
    EXPECT_NEAR(high, 45.0f, 0.01f);
}

// Heights of 10 * i + j name their sample: 12 is i = 1, j = 2. Side 0 is thus the row j = 2, side
// 1 the column i = 2, side 2 the row j = 0 and side 3 the column i = 0, read with rising index and
// without the border.
TEST(HeightMap, EdgeHeightsRunAlongTheInnerGrid) {
    ScopedMapParameters small(map_test::SmallPatches()); // inner samples 0 .. 2
    HeightMap heights;
    heights.Fill(0.0f);
    for (int j = -1; j <= 3; ++j) {
        for (int i = -1; i <= 3; ++i)
            heights.SetHeight(i, j, 10.0f * i + j);
    }
    const struct {
        int side;
        float first, second, third;
    } edges[] = {{0, 2, 12, 22}, {1, 20, 21, 22}, {2, 0, 10, 20}, {3, 0, 1, 2}};
    for (const auto& e : edges) {
        std::vector<float> read{-1.0f}; // appended to
        heights.GetEdgeHeights(e.side, read);
        ASSERT_EQ(read.size(), 4u) << e.side;
        EXPECT_NEAR(read[1], e.first, 0.01f);
        EXPECT_NEAR(read[2], e.second, 0.01f);
        EXPECT_NEAR(read[3], e.third, 0.01f);
    }
    // Written in the same order, stopping where the list ends; the sea flags follow.
    heights.SetEdgeHeights(1, {-7.0f, -8.0f});
    EXPECT_NEAR(heights.GetHeight(2, 0), -7.0f, 0.01f);
    EXPECT_NEAR(heights.GetHeight(2, 1), -8.0f, 0.01f);
    EXPECT_NEAR(heights.GetHeight(2, 2), 22.0f, 0.01f);
    EXPECT_TRUE(heights.IsBelowSea(2, 1));
    EXPECT_FALSE(heights.IsBelowSea(2, 2));
}

// The heights are linear in i but quadratic in j, so that an interpolation along z that is not
// linear between neighbouring samples gives a different result.
TEST(HeightMap, ResampleInterpolatesAndClampsAtTheLastOldSample) {
    map::MapInfoData fine = map_test::SmallPatches(); // 8 m patches, steps of 4 m
    fine.PatchSize = 16.0f;
    fine.MapSize = 32.0f;
    ScopedMapParameters current(fine); // samples -1 .. 5 at 4 m
    HeightMap heights;
    heights.Fill(0.0f);
    for (int j = -1; j <= 5; ++j) {
        for (int i = -1; i <= 5; ++i)
            heights.SetHeight(i, j, 4.0f * i + 0.5f * j * j);
    }
    // Same parameters: every height stays, within the one code that coding again may lose.
    HeightMap same = heights;
    same.Resample(map::MapInfo::Instance());
    for (std::uint32_t k = 0; k < heights.GetHeights().Size(); ++k)
        EXPECT_NEAR(same.GetHeights()[k], heights.GetHeights()[k], 1.0) << k;

    // Twice as fine: even samples keep their heights, odd ones interpolate.
    map::MapInfo finer;
    // The target parameters live in an object of their own and are passed to Resample, while the
    // current instance keeps the old ones.
    map::MapInfoData finerData = fine;
    finerData.ReliefDetail = 2.0f;
    finer.SetData(finerData);
    finer.UpdateDerived();
    HeightMap doubled = heights;
    doubled.Resample(finer);
    ASSERT_EQ(doubled.GetStoredSide(), 11); // -1 .. 9
    EXPECT_NEAR(doubled.GetHeight(4, 6), heights.GetHeight(2, 3), 0.01f);
    // Sample 3 of the finer grid lies at 6 m, halfway between the old samples 1 and 2 at 4 m and 8
    // m.
    EXPECT_NEAR(doubled.GetHeight(3, 6), (heights.GetHeight(1, 3) + heights.GetHeight(2, 3)) / 2,
                0.01f);
    // Row 5 lies at 10 m, between the old rows 2 and 3, whose heights here are 10 and 12.5 m. The
    // straight line gives 11.25; the curve itself would give 11.125, which is outside the
    // tolerance.
    EXPECT_NEAR(doubled.GetHeight(4, 5), (heights.GetHeight(2, 2) + heights.GetHeight(2, 3)) / 2,
                0.01f);
    // The border before the grid lies between the old border and the first sample.
    EXPECT_NEAR(doubled.GetHeight(-1, 0), (heights.GetHeight(-1, 0) + heights.GetHeight(0, 0)) / 2,
                0.01f);
    // The variance is sized anew as well: 16 m in steps of 2 m makes 9 inner samples per side, and
    // 9 * 9 = 81.
    EXPECT_EQ(doubled.GetReliefVariance().Size(), 81u);

    // Twice as coarse: the new border at 24 m lies past the old one at 20 m.
    map::MapInfo coarser;
    map::MapInfoData coarserData = fine;
    coarserData.ReliefDetail = 8.0f;
    coarser.SetData(coarserData);
    coarser.UpdateDerived();
    HeightMap halved = heights;
    halved.Resample(coarser);
    ASSERT_EQ(halved.GetStoredSide(), 5); // -1 .. 3
    EXPECT_NEAR(halved.GetHeight(1, 1), heights.GetHeight(2, 2), 0.01f);
    // Sample 3 at 24 m would be old sample 6, so it takes the old border sample 5 in both
    // directions. The near side clamps in the same way: -8 m would be old sample -2 and takes -1.
    EXPECT_NEAR(halved.GetHeight(3, 3), heights.GetHeight(5, 5), 0.01f);
    EXPECT_NEAR(halved.GetHeight(-1, 3), heights.GetHeight(-1, 5), 0.01f);

    // A new height range codes the same heights anew, with its own sea.
    map::MapInfo deeper;
    // The heights run from -4 to 32.5 m and fit the new range, so a difference after recoding
    // cannot come from clamping.
    map::MapInfoData deeperData = fine;
    deeperData.MinHeight = -20.0f;
    deeperData.MaxHeight = 60.0f;
    deeperData.SeaLevel = 5.0f;
    deeper.SetData(deeperData);
    deeper.UpdateDerived();
    HeightMap recoded = heights;
    recoded.Resample(deeper);
    EXPECT_NEAR(recoded.GetHeight(1, 2), heights.GetHeight(1, 2), 0.01f);
    // The flags use the new sea level of 5 m: the 0 m sample lies below it and the 8 m sample
    // above.
    EXPECT_TRUE(recoded.IsBelowSea(0, 0));
    EXPECT_FALSE(recoded.IsBelowSea(2, 0));
}

// The height map of the fixture, made through the operations.
HeightMap FixtureHeightMap() {
    HeightMap heights;
    // The layout comes from the current parameters, so the small patches must be in force before
    // this function is called.
    heights.Resize(map::MapInfo::Instance());
    heights.ClearVariance();
    heights.Fill(10.0f);
    heights.SetHeight(0, 0, -10.0f);
    heights.SetHeight(2, 2, 50.0f);
    heights.SetWaterSplit(1, 1, true);
    heights.RaiseVariance(1, 1, 37);
    heights.RaiseVariance(2, 0, 255);
    return heights;
}

std::string Write(const HeightMap& heights) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) {
        ar << boost::serialization::make_nvp("HeightMap", heights);
    });
}

void Read(const std::string& bytes, HeightMap& heights) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("HeightMap", heights);
    });
}

// Writing is compared with the fixture twice, once for a map made by the operations and once for
// the map just read. The second comparison shows that reading keeps what the record holds.
TEST(HeightMapRecord, WritesTheFixtureAndReadsItBack) {
    ScopedMapParameters small(map_test::SmallPatches());
    const std::string fixture = map_test::ReadHexFixture("height-map.hex");
    EXPECT_EQ(Write(FixtureHeightMap()), fixture);

    HeightMap read;
    Read(fixture, read);
    const HeightMap expected = FixtureHeightMap();
    EXPECT_EQ(read.GetHeights(), expected.GetHeights());
    EXPECT_EQ(read.GetWater().waterMap, expected.GetWater().waterMap);
    EXPECT_EQ(read.GetWater().waterSplitInfo, expected.GetWater().waterSplitInfo);
    EXPECT_EQ(read.GetReliefVariance(), expected.GetReliefVariance());
    EXPECT_NEAR(read.GetHeight(2, 2), 50.0f, 0.01f);
    EXPECT_TRUE(read.IsBelowSea(0, 0));
    EXPECT_EQ(read.GetVariance(2, 0), 255);
    EXPECT_EQ(Write(read), fixture);
}

// The fixture with one array's count changed to count, its bytes cut or padded to match.
// sizeOffset is where the array's "Size" lies.
std::string Resized(std::string bytes, std::size_t sizeOffset, std::uint32_t oldCount,
                    std::uint32_t count, std::size_t elementSize) {
    // The count is stored with its low byte first.
    for (int k = 0; k < 4; ++k)
        bytes[sizeOffset + k] = static_cast<char>((count >> (8 * k)) & 0xFF);
    const std::size_t end = sizeOffset + 4 + oldCount * elementSize;
    if (count < oldCount) {
        // Elements go from the tail of the array, so the next field still follows directly and the
        // count is the one thing that is wrong.
        bytes.erase(end - (oldCount - count) * elementSize, (oldCount - count) * elementSize);
    } else {
        bytes.insert(end, std::string((count - oldCount) * elementSize, '\0'));
    }
    return bytes;
}

// Where the counts of the fixture lie: after the header and the class information.
constexpr std::size_t kHeightsSize = 35 + 4;
// With 5 * 5 stored samples the heights take 25 * 2 = 50 bytes, and four more bytes come before
// the next count. The counts therefore lie at 39, 97, 126 and 155.
constexpr std::size_t kWaterMapSize = kHeightsSize + 4 + 50 + 4;
constexpr std::size_t kSplitSize = kWaterMapSize + 4 + 25;
constexpr std::size_t kVarianceSize = kSplitSize + 4 + 25;

// These records are readable as a stream but their counts do not match the patch size, which gives
// common::failure and not the archive's own exception. The target must keep its former content, so
// the new arrays may not replace the old ones before the counts are checked.
TEST(HeightMapRecord, ArraysThatDoNotFitThePatchesAreRefusedWithoutChange) {
    ScopedMapParameters small(map_test::SmallPatches());
    const std::string fixture = map_test::ReadHexFixture("height-map.hex");
    // The 16 zero bytes are the four between the first two arrays and three counts of zero. The
    // explicit length is needed because a string built from the literal alone would end at its
    // first zero byte.
    const std::string empty = fixture.substr(0, kHeightsSize) + std::string(4, '\0') +
                              std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"heights 24", Resized(fixture, kHeightsSize, 25, 24, 2)},
        {"heights 26", Resized(fixture, kHeightsSize, 25, 26, 2)},
        {"water map 9", Resized(fixture, kWaterMapSize, 25, 9, 1)},
        {"split flags 24", Resized(fixture, kSplitSize, 25, 24, 1)},
        {"variance 25", Resized(fixture, kVarianceSize, 9, 25, 1)},
        {"variance 4", Resized(fixture, kVarianceSize, 9, 4, 1)},
        {"all empty", empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeightMap heights;
        heights.Fill(3.0f);
        const HeightMap before = heights;
        EXPECT_THROW(Read(c.bytes, heights), common::failure);
        EXPECT_EQ(heights.GetHeights(), before.GetHeights());
        EXPECT_EQ(heights.GetStoredSide(), 5);
    }
    // The fixture itself under other parameters.
    ScopedMapParameters defaults;
    // The default patches need 35 * 35 samples, so the 25 of the fixture do not fit, and a map
    // that was empty stays empty.
    HeightMap heights;
    EXPECT_THROW(Read(fixture, heights), common::failure);
    EXPECT_TRUE(heights.Empty());
}

TEST(HeightMapRecord, DamagedRecordsGiveTheArchiveError) {
    ScopedMapParameters small(map_test::SmallPatches());
    const std::string fixture = map_test::ReadHexFixture("height-map.hex");
    for (const std::string& cut : map_test::Truncations(fixture)) {
        HeightMap heights;
        EXPECT_THROW(Read(cut, heights), boost::archive::archive_exception) << cut.size();
    }
    // The bytes make a count of 2147483647, far more than the record holds. The archive error is
    // expected here, so reading must fail on the missing data before the count is compared with
    // the patch size.
    for (const std::size_t at : {kHeightsSize, kWaterMapSize, kSplitSize, kVarianceSize}) {
        std::string huge = fixture;
        huge.replace(at, 4, "\xff\xff\xff\x7f");
        HeightMap heights;
        EXPECT_THROW(Read(huge, heights), boost::archive::archive_exception) << at;
    }
}

} // namespace
