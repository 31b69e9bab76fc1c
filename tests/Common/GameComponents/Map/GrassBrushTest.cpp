// The grass brush of a relief patch: planting on the presentation generator, erasing and
// tinting.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainBrushes.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"

namespace {

using map::Grass;
using map::GrassBrush;
using map::GrassPatchContainer;
using map::ReliefPatch;

// The leaf over x, z 0 .. 8 on the map of TerrainPatches.
const math::box kGrassLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));

// Ground rising 1 m per 4 m along x.
std::unique_ptr<ReliefPatch> GrassSlope() {
    // The height runs from 0 at x = 0 to 2 m at x = 8, with 1 m under the usual brush centre at x
    // = 4. Because it differs from place to place, a tuft set at one fixed height would fail the
    // ground check.
    return map_test::MakeReliefPatch(kGrassLeaf, [](float x, float) { return x / 4.0f; });
}

// Built in memory, so these tests need neither a kind file nor the kind cache. Size 1 and
// Variation 0.25 together with the brush's ScaleFactor 2 bound the tuft sizes at 1.5 and 2.5.
map::GrassDescPtr Meadow() {
    map::GrassDescPtr desc = new map::GrassDesc();
    desc->Name = L"meadow";
    desc->Texture = L"Grass/meadow.dds";
    desc->Size = 1.0f;
    desc->Variation = 0.25f;
    return desc;
}

// Subtract and Tint keep their defaults, which is the planting mode. Density is the number of
// tufts wanted within the disc when planting, but a strength in percent when tinting.
GrassBrush PlantingBrush(const map::GrassDescPtr& desc, std::int32_t density) {
    GrassBrush brush;
    brush.Desc = desc;
    brush.Density = density;
    brush.ScaleFactor = 2.0f;
    return brush;
}

// Returns copies in the order of the kinds, so a caller has to ask again after each stroke to see
// its effect.
std::vector<Grass> AllTufts(const GrassPatchContainer& grass) {
    std::vector<Grass> out;
    for (const map::GrassContainer& kind : grass.GetContainers())
        out.insert(out.end(), kind.Elements.begin(), kind.Elements.end());
    return out;
}

// Leaves y out, since the tufts stand on a slope while the brush is a disc in x and z.
float PlanarDistance(const math::vec3& p, float x, float z) {
    return std::hypot(p.x - x, p.z - z);
}

class GrassBrushing : public ::testing::Test {
protected:
    // Declared first so that it is in force before patch_ is built and outlives it; members are
    // made in this order and destroyed in reverse.
    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
    map_test::LogCapture log_;
    std::unique_ptr<ReliefPatch> patch_ = GrassSlope();
    GrassPatchContainer grass_;
    map::GrassDescPtr meadow_ = Meadow();
};

TEST_F(GrassBrushing, PlantsDensityLessTheTuftsAlreadyThereOnTheGround) {
    const math::vec3 centre(4, 0, 4);
    // A vector of planar length 6 gives a disc of a third of that; (0, 0, 6) and (0, 5, 6) in the
    // tests below give the same R.
    const math::vec3 radius(6, 0, 0); // R = 2
    math::RandomGenerator& random = math::GetPresentationRandom();
    // The presentation generator is shared by the process, so it is set to a known state, and
    // replay starts from the same seed to follow it draw by draw.
    random.SetState(12345);
    math::RandomGenerator replay(12345);
    GrassBrush brush = PlantingBrush(meadow_, 20);
    EXPECT_TRUE(patch_->PlantGrass(centre, radius, brush, grass_));
    ASSERT_EQ(grass_.GetContainers().size(), 1u);
    EXPECT_EQ(grass_.GetContainers()[0].Desc, meadow_);
    std::vector<Grass> tufts = AllTufts(grass_);
    ASSERT_EQ(tufts.size(), 20u);
    // Four draws a tuft, the first tuft from the first four.
    const auto draw = [&replay] { return static_cast<float>(replay.Next(0x7FFF)) / 32767.0f; };
    // The root spreads the points evenly over the area: a draw of 0.25 gives rho 1, half the
    // radius, and that inner disc holds a quarter of the area. Each draw stands in its own
    // statement because the order, distance, direction, angle, size, is part of what is checked.
    const float rho = std::sqrt(draw()) * 2.0f;
    const float theta = (2.0f * draw() - 1.0f) * math::PI;
    const float angle = (2.0f * draw() - 1.0f) * math::PI / 2.0f;
    // A draw of 0 gives (-0.25 + 1) * 2 = 1.5 and a draw of 1 gives 2.5, the limits checked for
    // every tuft below.
    const float size = ((2.0f * draw() - 1.0f) * 0.25f + 1.0f) * 2.0f;
    // Theta is measured from +z, hence the sine for x and the cosine for z.
    EXPECT_FLOAT_EQ(tufts[0].Pos.x, 4.0f + std::sin(theta) * rho);
    EXPECT_FLOAT_EQ(tufts[0].Pos.z, 4.0f + std::cos(theta) * rho);
    EXPECT_FLOAT_EQ(tufts[0].Angle, angle);
    EXPECT_FLOAT_EQ(tufts[0].Size, size);
    // Twenty tufts take 80 draws and the first tuft used four. Equal states after the other 76
    // show that planting drew nothing more and nothing less.
    for (int k = 4; k < 80; ++k)
        replay.Next(0x7FFF);
    EXPECT_EQ(random.GetState(), replay.GetState());
    for (const Grass& tuft : tufts) {
        EXPECT_LE(PlanarDistance(tuft.Pos, 4, 4), 2.0f + 1e-5f);
        float ground = 0.0f;
        ASSERT_TRUE(patch_->GetGroundHeight(tuft.Pos, ground));
        // Tufts sit 0.2 m above the ground under their own point: at x = 4 the ground is 1 m and
        // the tuft is at 1.2.
        EXPECT_NEAR(tuft.Pos.y, ground + 0.2f, 1e-5f);
        EXPECT_LE(std::fabs(tuft.Angle), math::PI / 2.0f);
        EXPECT_GE(tuft.Size, 1.5f);
        EXPECT_LE(tuft.Size, 2.5f);
        EXPECT_EQ(tuft.Color, 0x80808080u);
    }

    // Again with 25: five more, into the same kind.
    brush.Density = 25;
    EXPECT_TRUE(patch_->PlantGrass(centre, radius, brush, grass_));
    ASSERT_EQ(grass_.GetContainers().size(), 1u);
    EXPECT_EQ(grass_.GetContainers()[0].Elements.size(), 25u);
    // Nothing wanted: nothing drawn, no kind made.
    GrassPatchContainer none;
    // Taken after the second planting, so the refusals that follow can be shown to leave the
    // generator untouched.
    const std::uint32_t state = random.GetState();
    // The disc already holds the 25 tufts the brush asks for, so the difference is zero and the
    // answer is false.
    EXPECT_FALSE(patch_->PlantGrass(centre, radius, brush, grass_));
    GrassBrush idle = PlantingBrush(meadow_, 0);
    EXPECT_FALSE(patch_->PlantGrass(centre, radius, idle, none));
    EXPECT_EQ(random.GetState(), state);
    EXPECT_TRUE(none.GetContainers().empty());
    // Without a kind there is nothing to plant, even though ten tufts are asked for.
    GrassBrush noKind = PlantingBrush(nullptr, 10);
    EXPECT_FALSE(patch_->PlantGrass(centre, radius, noKind, none));
}

TEST_F(GrassBrushing, OnlyPointsInsideThePatchAreKept) {
    // A fixed seed makes the number of kept tufts the same on each run.
    math::GetPresentationRandom().SetState(99);
    // A brush of R = 2 over the +x edge: about half its points lie beyond the patch.
    GrassBrush brush = PlantingBrush(meadow_, 40);
    EXPECT_TRUE(patch_->PlantGrass(math::vec3(8, 0, 4), math::vec3(0, 0, 6), brush, grass_));
    // About 20 of the 40 points are expected. The wide bounds check only that points beyond the
    // edge are dropped and not replaced by new ones inside.
    const std::vector<Grass> tufts = AllTufts(grass_);
    EXPECT_GT(tufts.size(), 5u);
    EXPECT_LT(tufts.size(), 35u);
    for (const Grass& tuft : tufts) {
        EXPECT_LE(tuft.Pos.x, 8.0f);
        // The disc reaches from x = 6 to x = 10, and the patch ends at 8.
        EXPECT_GE(tuft.Pos.x, 6.0f - 1e-5f);
    }
    // A brush wholly beside the patch plants nothing.
    GrassPatchContainer beside;
    EXPECT_FALSE(patch_->PlantGrass(math::vec3(20, 0, 4), math::vec3(6, 0, 0), brush, beside));
    EXPECT_TRUE(beside.GetContainers().empty());
}

TEST_F(GrassBrushing, EraseLightenDarkenAndUnknownModes) {
    map::GrassContainer& kind = grass_.Add(meadow_);
    // From the centre at x = 4 the tufts are 1, 0.5 and 3.5 away, so with R = 2 the first two are
    // reached and the third must stay as it is.
    for (const float x : {3.0f, 4.5f, 7.5f}) {
        Grass tuft;
        tuft.Pos = math::vec3(x, 1.0f, 4.0f);
        kind.Elements.push_back(tuft);
    }
    const math::vec3 centre(4, 0, 4);
    const math::vec3 radius(0, 5, 6); // R = 2: the vertical part does not count
    GrassBrush brush = PlantingBrush(meadow_, 100);
    brush.Colour = math::color4(1.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        std::int32_t subtract;
        std::int32_t tint;
        bool answer;
        std::uint32_t colour; // of the tufts within R
    };
    // The cases run in turn on the same tufts, so each starts from the colours the last one left,
    // and a refused mode must keep them. At full strength lightening ends halfway between the
    // brush colour and white, so red gives FF, FF, 7F, 7F; darkening ends at half the brush
    // colour, alpha included, giving 7F, 7F, 0, 0.
    const Case cases[] = {
        {0, 1, true, 0xFFFF7F7F},  // lighten
        {1, 1, true, 0x7F7F0000},  // darken
        {2, 0, false, 0x7F7F0000}, // no such mode
        {0, 2, false, 0x7F7F0000}, {1, 2, false, 0x7F7F0000}, {-1, 1, false, 0x7F7F0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subtract << ", " << c.tint);
        brush.Subtract = c.subtract;
        brush.Tint = c.tint;
        EXPECT_EQ(patch_->PlantGrass(centre, radius, brush, grass_), c.answer);
        // Tinting and refused modes neither add nor remove tufts.
        ASSERT_EQ(AllTufts(grass_).size(), 3u);
        EXPECT_EQ(AllTufts(grass_)[0].Color, c.colour);
        EXPECT_EQ(AllTufts(grass_)[1].Color, c.colour);
        EXPECT_EQ(AllTufts(grass_)[2].Color, 0x80808080u);
    }
    // Half strength darkens halfway.
    brush.Subtract = 1;
    brush.Density = 50;
    brush.Colour = math::color4(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(patch_->PlantGrass(centre, radius, brush, grass_));
    // Half of white is 0.5 in each channel. Green goes halfway from 0 to it, 0.25 * 255 = 63.75,
    // cut to 3F; alpha and red are already at 7F and stay there.
    EXPECT_EQ(AllTufts(grass_)[0].Color, 0x7F7F3F3Fu);

    // With Subtract still 1, no tint means erase. Density is still 50, yet both tufts within R go,
    // so erasing is not done by halves.
    brush.Tint = 0;
    EXPECT_TRUE(patch_->PlantGrass(centre, radius, brush, grass_));
    const std::vector<Grass> left = AllTufts(grass_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Pos.x, 7.5f);
    // A second erase finds nothing within R and answers false.
    EXPECT_FALSE(patch_->PlantGrass(centre, radius, brush, grass_));
}

} // namespace
