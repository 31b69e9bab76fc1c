// Map parameters: defaults, derived values, the corner grid, the "Parameters" record and the
// checks that keep the map code from working with values it cannot handle.
#include "Common/GameComponents/Map/MapInfo.h"

#include <cmath>
#include <limits>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "MapTestSupport.h"

namespace {

using map::MapInfo;
using map::MapInfoData;
using map_test::ScopedMapParameters;

// SetData and UpdateDerived are separate steps, so a new MapInfo has usable parameters but zero
// derived values. Code that reads the vertex counts or the height scale before UpdateDerived works
// with those zeros.
TEST(MapInfo, StartsWithTheDefaultsAndNoDerivedValues) {
    const MapInfo fresh;
    EXPECT_EQ(fresh.GetData(), MapInfoData{});
    EXPECT_EQ(fresh.MinHeight(), -100.0f);
    EXPECT_EQ(fresh.MaxHeight(), 100.0f);
    EXPECT_EQ(fresh.MapSize(), 1024.0f);
    EXPECT_EQ(fresh.PatchSize(), 128.0f);
    EXPECT_EQ(fresh.ReliefDetail(), 4.0f);
    EXPECT_EQ(fresh.TerrainDetail(), 1.0f);
    EXPECT_EQ(fresh.SeaLevel(), 0.0f);
    EXPECT_EQ(fresh.DefGroundLevel(), 3.0f);
    EXPECT_EQ(fresh.NewPatchKind(), 0);
    EXPECT_EQ(fresh.ReliefVertsPerSide(), 0);
    EXPECT_EQ(fresh.HeightScale(), 0.0);
    EXPECT_EQ(fresh.CornerStride(), 0);
    EXPECT_EQ(fresh.Bounds().Size, math::vec3());
    EXPECT_EQ(fresh.MapTexTransform(), math::vec3());
    // The process-wide one is the same until a map is read.
    EXPECT_EQ(MapInfo::Instance().GetData(), MapInfoData{});
}

// Each expected number follows from the default parameters alone, so changing a default means
// working these out again.
TEST(MapInfo, DerivesTheGridsAndCodesFromTheDefaults) {
    MapInfo info;
    info.UpdateDerived();
    EXPECT_EQ(info.Bounds().Origin, math::vec3(0.0f, 0.0f, 0.0f));
    // The size is measured from the centre: 1024 / 2 = 512 to either side of the origin along x
    // and z.
    EXPECT_EQ(info.Bounds().Size, math::vec3(512.0f, 100.0f, 512.0f));
    // A patch of 128 with a relief detail of 4 has 32 steps, and three more vertices make 35 a
    // side. The fixture test below follows the same sum with 256 / 8 + 3.
    EXPECT_EQ(info.ReliefVertsPerSide(), 35);
    EXPECT_EQ(info.ReliefVertCount(), 35 * 35);
    EXPECT_EQ(info.ReliefBorder(), 1);
    EXPECT_EQ(info.ReliefStep(), 0.25f);
    // Heights are stored as 16-bit codes: the range from -100 to 100 is 200 high and is spread
    // over 65535 steps. HeightStep is the reciprocal, for the way back.
    EXPECT_DOUBLE_EQ(info.HeightScale(), 65535.0 / 200.0);
    EXPECT_DOUBLE_EQ(info.HeightStep(), 200.0 / 65535.0);
    // Sea level 0 lies 100 above the minimum, and 100 * 65535 / 200 = 32767.5. The fraction is
    // dropped, not rounded up.
    EXPECT_EQ(info.SeaLevelCode(), 32767);
    EXPECT_EQ(info.TerrainCellsPerPatch(), 128);
    EXPECT_FLOAT_EQ(info.TerrainCellStep(), 1.0f / 128.0f);
    // The texel values rest on 126, two less than the 128 cells along a patch side. TexelScaleInv
    // is the reciprocal of TexelScale.
    EXPECT_FLOAT_EQ(info.TexelScale(), 126.0f / (128.0f * 128.0f));
    EXPECT_FLOAT_EQ(info.TexelScaleInv(), 128.0f * 128.0f / 126.0f);
    EXPECT_FLOAT_EQ(info.TexelSpan(), 128.0f / 126.0f);
    // 129 corners enclose 128 cells, so the stride is one more than the cell count. Corners 8
    // units apart fit both this map, 1024 / 8 + 1 = 129, and the fixture's, 2048 / 8 + 1 = 257.
    EXPECT_EQ(info.CornerStride(), 129);
    EXPECT_EQ(info.MapTexTransform(), math::vec3(1.0f / 1024.0f, 512.0f, 0.5f));
}

// A sea level outside the height range takes the code of the nearer end instead of wrapping around
// in 16 bits. Inside the range the code is truncated: 50 is 150 above the minimum, and 150 *
// 327.675 = 49151.25 gives 49151.
TEST(MapInfo, SeaLevelCodeClampsToTheHeightRange) {
    const struct {
        float sea;
        std::uint16_t code;
    } cases[] = {{150.0f, 0xFFFF}, {100.0f, 0xFFFF}, {100.5f, 0xFFFF}, {-100.0f, 0},
                 {-100.5f, 0},     {-150.0f, 0},     {0.0f, 32767},    {50.0f, 49151}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sea);
        MapInfoData data;
        data.SeaLevel = c.sea;
        MapInfo info;
        info.SetData(data);
        info.UpdateDerived();
        EXPECT_EQ(info.SeaLevelCode(), c.code);
    }
}

// The transform holds 1 / MapSize, which has no finite value for a size of 0, so UpdateDerived
// leaves the earlier one in place. The first update with the defaults supplies the transform to be
// kept. The bounds have no such exception and shrink to 0.
TEST(MapInfo, MapSizeZeroKeepsTheTextureTransform) {
    MapInfo info;
    info.UpdateDerived();
    MapInfoData data = info.GetData();
    data.MapSize = 0.0f;
    info.SetData(data);
    info.UpdateDerived();
    EXPECT_EQ(info.MapTexTransform(), math::vec3(1.0f / 1024.0f, 512.0f, 0.5f));
    EXPECT_EQ(info.Bounds().Size.x, 0.0f);
}

// The positions are in corner units, not world units: the whole part picks the corner and the rest
// is the blend weight. Converting 1e30 or NaN to int is undefined in C++, so those cases need the
// clamping decided before the conversion.
TEST(MapInfo, CellCornersClampToTheCornerGrid) {
    MapInfo info;
    info.UpdateDerived(); // stride 129, last corner 128
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, z;
        int x0, x1, z0, z1;
        // A weight is 0 wherever both corners of an axis clamp to the same one. At -0.5 the two
        // corners still differ, so the weight stays negative.
        float fx, fz;
    } cases[] = {
        {0.5f, 0.25f, 0, 1, 0, 1, 0.5f, 0.25f},           // inside the first cell
        {127.5f, 3.0f, 127, 128, 3, 4, 0.5f, 0.0f},       // the last cell
        {128.0f, 128.0f, 128, 128, 128, 128, 0.0f, 0.0f}, // the far corner itself
        {200.0f, 3.5f, 128, 128, 3, 4, 0.0f, 0.5f},       // beyond the far edge
        {-0.5f, 2.0f, 0, 1, 2, 3, -0.5f, 0.0f},           // trunc(x) + 1 still inside
        {-1.5f, 2.0f, 0, 0, 2, 3, 0.0f, 0.0f},            // both clamp to the first
        {1e30f, -1e30f, 128, 128, 0, 0, 0.0f, 0.0f},      // far outside
        {nan, nan, 0, 0, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        const MapInfo::CellCorners corners = info.GetCellCorners(c.x, c.z);
        // Corners are numbered along x first, then by rows of 129 along z. For (127.5, 3) I00 is
        // 127 + 3 * 129 = 514 and I11 is 128 + 4 * 129 = 644.
        EXPECT_EQ(corners.I00, c.x0 + c.z0 * 129);
        EXPECT_EQ(corners.I10, c.x1 + c.z0 * 129);
        EXPECT_EQ(corners.I01, c.x0 + c.z1 * 129);
        EXPECT_EQ(corners.I11, c.x1 + c.z1 * 129);
        EXPECT_EQ(corners.Fx, c.fx);
        EXPECT_EQ(corners.Fz, c.fz);
    }
}

// Faces come in pairs, the even one through the corner at (512, 100, 512) and the odd one through
// the opposite corner. An index outside 0 to 5 gives the upward plane through the origin instead
// of failing.
TEST(MapInfo, FacePlanesPointIntoTheMapVolume) {
    MapInfo info;
    info.UpdateDerived();
    const struct {
        int face;
        math::vec3 point, normal;
    } cases[] = {
        {0, {512, 100, 512}, {-1, 0, 0}}, {1, {-512, -100, -512}, {1, 0, 0}},
        {2, {512, 100, 512}, {0, 0, -1}}, {3, {-512, -100, -512}, {0, 0, 1}},
        {4, {512, 100, 512}, {0, -1, 0}}, {5, {-512, -100, -512}, {0, 1, 0}},
        {6, {0, 0, 0}, {0, 1, 0}},        {-1, {0, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const math::plane p = info.GetFacePlane(c.face);
        EXPECT_EQ(p.Normal, c.normal);
        EXPECT_EQ(p.Distance(c.point), 0.0f);
        // The map's centre lies on the inner side of every face.
        if (c.face >= 0 && c.face < 6) { EXPECT_GT(p.Distance(math::vec3()), 0.0f); }
    }
}

struct ValidationCase {
    // Used as the last part of the test's name, so it must be unique and made of letters and
    // digits, as GoogleTest requires.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It edits a
    // copy of the defaults.
    void (*change)(MapInfoData&);
    const wchar_t* parameter; // null: accepted
};

// GoogleTest prints the parameter of a failed case with this; without it the output would be the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ValidationCase& c) {
    return out << c.name;
}

// NaN compares false with every number, so a range check alone can let it through, depending on
// how it is written.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case starts from valid defaults and breaks one rule, so the parameter named in the refusal
// shows which check fired. That need not be the field edited: a MinHeight raised to 200 is
// reported as MaxHeight.
const ValidationCase kValidation[] = {
    {"Defaults", [](MapInfoData&) {}, nullptr},
    {"OceanForNewPatches", [](MapInfoData& d) { d.NewPatchKind = 1; }, nullptr},
    {"OnePatch", [](MapInfoData& d) { d.MapSize = d.PatchSize = 64.0f; }, nullptr},
    {"LargestMap", [](MapInfoData& d) { d.MapSize = 32768.0f; }, nullptr},
    {"FinestDetails",
     [](MapInfoData& d) {
         // 128 / 0.125 = 1024 steps along a patch are accepted, while 128 / 0.1 = 1280 terrain
         // cells are refused further down.
         d.ReliefDetail = 0.125f;
         d.TerrainDetail = 0.125f;
     },
     nullptr},
    {"MinHeightNotANumber", [](MapInfoData& d) { d.MinHeight = kNan; }, L"MinHeight"},
    {"MaxHeightInfinite", [](MapInfoData& d) { d.MaxHeight = kInf; }, L"MaxHeight"},
    {"SeaLevelNotANumber", [](MapInfoData& d) { d.SeaLevel = kNan; }, L"SeaLevel"},
    {"DefGroundLevelInfinite", [](MapInfoData& d) { d.DefGroundLevel = -kInf; }, L"DefGroundLevel"},
    {"EmptyHeightRange", [](MapInfoData& d) { d.MinHeight = d.MaxHeight; }, L"MaxHeight"},
    {"UpsideDownHeightRange", [](MapInfoData& d) { d.MinHeight = 200.0f; }, L"MaxHeight"},
    {"HeightRangeBeyondFloats",
     [](MapInfoData& d) {
         // Both ends are finite, but their difference of 6e38 exceeds the largest float, about
         // 3.4e38.
         d.MinHeight = -3e38f;
         d.MaxHeight = 3e38f;
     },
     L"MaxHeight"},
    {"NoMap", [](MapInfoData& d) { d.MapSize = 0.0f; }, L"MapSize"},
    {"NegativePatchSize", [](MapInfoData& d) { d.PatchSize = -128.0f; }, L"PatchSize"},
    {"NoReliefDetail", [](MapInfoData& d) { d.ReliefDetail = 0.0f; }, L"ReliefDetail"},
    {"NegativeTerrainDetail", [](MapInfoData& d) { d.TerrainDetail = -1.0f; }, L"TerrainDetail"},
    {"MapNotPatchesSquared", [](MapInfoData& d) { d.MapSize = 1000.0f; }, L"MapSize"},
    {"PatchNotAPowerOfTwoPart", [](MapInfoData& d) { d.PatchSize = 96.0f; }, L"MapSize"},
    {"MapSmallerThanAPatch", [](MapInfoData& d) { d.PatchSize = 2048.0f; }, L"MapSize"},
    {"MapNotObjectLeavesSquared",
     [](MapInfoData& d) {
         // 96 / 48 = 2 patches a side meets the rule for patches, so the refusal has to come from
         // the grid of object leaves.
         d.MapSize = 96.0f;
         d.PatchSize = 48.0f;
     },
     L"MapSize"},
    {"MapSmallerThanAnObjectLeaf", [](MapInfoData& d) { d.MapSize = d.PatchSize = 16.0f; },
     L"MapSize"},
    {"TooManyPatches",
     [](MapInfoData& d) {
         // This makes 65536 / 128 = 512 patches a side; LargestMap, with 256, is accepted.
         d.MapSize = 65536.0f;
         d.PatchSize = 128.0f;
     },
     L"MapSize"},
    {"TwoTerrainCells", [](MapInfoData& d) { d.TerrainDetail = 50.0f; }, L"TerrainDetail"},
    {"TooManyTerrainCells", [](MapInfoData& d) { d.TerrainDetail = 0.1f; }, L"TerrainDetail"},
    {"TooManyReliefSteps", [](MapInfoData& d) { d.ReliefDetail = 0.01f; }, L"ReliefDetail"},
    {"UnknownPatchKind", [](MapInfoData& d) { d.NewPatchKind = 3; }, L"NewPatchKind"},
    {"NegativePatchKind", [](MapInfoData& d) { d.NewPatchKind = -1; }, L"NewPatchKind"},
};

class MapInfoValidation : public testing::TestWithParam<ValidationCase> {};

// Writing must not validate: the refused cases need their bad values in the bytes, so that reading
// is what rejects them. UpdateDerived is not called, as the record does not depend on it.
std::string Written(const MapInfoData& data) {
    MapInfo info;
    info.SetData(data);
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) { map::WriteParameters(ar, info); });
}

TEST_P(MapInfoValidation, ReadingAcceptsOrRefusesNamingTheParameter) {
    MapInfoData data;
    GetParam().change(data);
    const std::string bytes = Written(data);

    ScopedMapParameters current;
    // A copy, since a reference would compare the singleton with itself after the failed read.
    const MapInfo before = MapInfo::Instance();
    try {
        map_test::ReadBinary(
            bytes, [](poly::BinaryIArchive& ar) { map::ReadParameters(ar, MapInfo::Instance()); });
        // Reached only when nothing was thrown, so a case that names a parameter fails here.
        EXPECT_EQ(GetParam().parameter, nullptr) << "accepted";
        EXPECT_EQ(MapInfo::Instance().GetData(), data);
    } catch (const common::failure& e) {
        // This has to be an ASSERT, because the next check appends the parameter to a string and
        // must not be given null.
        ASSERT_NE(GetParam().parameter, nullptr) << "refused: " << e.what();
        EXPECT_NE(
            e.GetText().find(std::wstring(L"Invalid map parameter ") + GetParam().parameter + L":"),
            std::wstring::npos)
            << e.what();
        // The singleton keeps what it had, derived values included.
        EXPECT_EQ(MapInfo::Instance().GetData(), before.GetData());
        EXPECT_EQ(MapInfo::Instance().ReliefVertsPerSide(), before.ReliefVertsPerSide());
        EXPECT_EQ(MapInfo::Instance().SeaLevelCode(), before.SeaLevelCode());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MapInfoValidation, testing::ValuesIn(kValidation),
                         [](const testing::TestParamInfo<ValidationCase>& info) {
                             return info.param.name;
                         });

// Every value differs from its default and from the other values, so a field that is skipped or
// swapped with another shows up. The set is also valid, with 2048 / 256 = 8 patches a side.
MapInfoData FixtureParameters() {
    MapInfoData data;
    data.MinHeight = -50.0f;
    data.MaxHeight = 250.0f;
    data.MapSize = 2048.0f;
    data.PatchSize = 256.0f;
    data.ReliefDetail = 8.0f;
    data.TerrainDetail = 2.0f;
    data.SeaLevel = 12.5f;
    data.DefGroundLevel = 20.0f;
    data.NewPatchKind = 1;
    return data;
}

// Comparing with stored bytes catches a change of format that writer and reader make together,
// which a round trip alone would miss.
TEST(MapParametersRecord, WritesTheFixtureAndReadsItBackDerived) {
    const std::string fixture = map_test::ReadHexFixture("parameters.hex");
    EXPECT_EQ(Written(FixtureParameters()), fixture);

    ScopedMapParameters current;
    map_test::ReadBinary(
        fixture, [](poly::BinaryIArchive& ar) { map::ReadParameters(ar, MapInfo::Instance()); });
    const MapInfo& info = MapInfo::Instance();
    EXPECT_EQ(info.GetData(), FixtureParameters());
    EXPECT_EQ(info.ReliefVertsPerSide(), 35);    // 256 / 8 + 3
    EXPECT_EQ(info.TerrainCellsPerPatch(), 128); // 256 / 2
    EXPECT_EQ(info.CornerStride(), 257);
    EXPECT_EQ(Written(info.GetData()), fixture);
}

TEST(MapParametersRecord, EveryTruncationIsRefusedAndChangesNothing) {
    const std::string fixture = map_test::ReadHexFixture("parameters.hex");
    ScopedMapParameters current;
    for (const std::string& cut : map_test::Truncations(fixture)) {
        SCOPED_TRACE(cut.size());
        // Running out of bytes surfaces as the archive's own exception, unlike a complete record
        // with a bad value, which raises common::failure.
        EXPECT_THROW(map_test::ReadBinary(cut,
                                          [](poly::BinaryIArchive& ar) {
                                              map::ReadParameters(ar, MapInfo::Instance());
                                          }),
                     boost::archive::archive_exception);
        // Checked after each cut, so a read that stores the fields it got before the data ran out
        // is caught at that length.
        EXPECT_EQ(MapInfo::Instance().GetData(), MapInfoData{});
    }
}

} // namespace
