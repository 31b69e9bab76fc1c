/*
 * Places hulls on made-up ground and checks two results apart: the state, which follows the cell's
 * height and slope, and the drawn transform, which follows the precise ground under the pivots.
 * Tests set the cell, the ground function or a desc field first, then place the unit through
 * FixPlacement, FixPlacementRender or PlaceRenderTransform, and read the next unit state back. The
 * pending flag links the steps: tests raise it by hand, and a finished drawing clears it. Descs
 * are shared between units, so most changes to them are put back before the unit goes.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "HullWorld.h"

#include <gtest/gtest.h>

// Where tanks and vehicles stand: the state on the cell's height and slope within the bands
// 0.03 and 0.0001, an amphibian in water at its waterline; the drawn hull across the ground
// under its four pivots, off the map left pending, on a carrier's deck; the vehicle's pivots
// shaken by the terrain through the presentation generator; a hull without pivots drawn as its
// placement stands.
namespace {

namespace of = objects::object_flags;

class HullPlacement : public hull_testing::HullWorld {
protected:
    // The flag lives in the desc and not in the unit, so a test that sets it puts it back to false
    // before removing the unit.
    static void SetAmphibian(objects::Unit& unit, bool amphibian) {
        static_cast<objects::UnitDesc&>(*unit.GetDescPtr()).IsAmphibian = amphibian;
    }
};

// Leans towards +x; normalized it is about (0.287, 0.958, 0), far enough from upright to lie
// outside the slope band.
const math::vec3 kHullSlope = math::Normalized(math::vec3(0.3f, 1.0f, 0.0f));

// The start values are what the state holds before FixPlacement; height and up are what it must
// hold afterwards.
struct GroundCase {
    const char* what;
    float startHeight;
    math::vec3 startUp;
    math::vec3 cellNormal;
    bool amphibian;
    std::int32_t terrain;
    float height;
    math::vec3 up;
};

TEST_F(HullPlacement, TheHullTakesTheCellsHeightAndSlopeBeyondTheBands) {
    constexpr float kWaterline = 0.5f;
    map::Cell& cell = CellAt(2, 2);
    // Minimum and maximum are equal, so the expected height does not depend on how the two are
    // combined.
    cell.MinHeight = cell.MaxHeight = 100; // 1 m
    const math::vec3 flat = math::vec3::UNIT_Y;
    // The bands work separately. At 0.98 the height is 0.02 off the cell's 1.0 and stays, yet the
    // up vector is still replaced on a slope; at 0.0 the height is 1.0 off and is set anew. The
    // amphibian ignores both the cell's height and its slope: it ends level, its waterline below
    // zero.
    const GroundCase cases[] = {
        {"within both bands: kept", 0.98f, flat, flat, false, 0, 0.98f, flat},
        {"within the height band, on a slope", 0.98f, flat, kHullSlope, false, 0, 0.98f,
         kHullSlope},
        {"beyond the band, up kept", 0.0f, kHullSlope, kHullSlope, false, 0, 1.0f, kHullSlope},
        {"beyond the band, on a slope", 0.0f, flat, kHullSlope, false, 0, 1.0f, kHullSlope},
        {"amphibian in water floats at its waterline", 0.0f, kHullSlope, kHullSlope, true, 9,
         -kWaterline, flat},
        {"no amphibian: water is ground", 0.0f, flat, kHullSlope, false, 9, 1.0f, kHullSlope},
    };
    for (const bool tank : {true, false}) {
        for (const GroundCase& c : cases) {
            SCOPED_TRACE(std::string(tank ? "tank: " : "vehicle: ") + c.what);
            cell.Normal = c.cellNormal;
            cell.TerrainTypeDecalCount = static_cast<std::uint8_t>(c.terrain);
            auto unit = Hull(tank, CellPoint(2, 2));
            SetAmphibian(*unit, c.amphibian);
            unit->WaterlineHeight = kWaterline;
            objects::Transformation& place = unit->NextStateRef().Transformation;
            // Written after Hull has made the unit, so that the case starts from exactly these
            // values, whatever creation did with the cell.
            place.Set(CellPoint(2, 2) + math::vec3(0, c.startHeight, 0), c.startUp, 0.4f);
            unit->MarkTransformChanged();
            unit->FixPlacement();
            EXPECT_FLOAT_EQ(place.GetPosition().y, c.height);
            EXPECT_NEAR(math::Dot(place.GetUp(), c.up), 1.0f, 1e-6f);
            // Changing height and up must leave the heading alone.
            EXPECT_FLOAT_EQ(place.GetHeading(), 0.4f);
            EXPECT_FALSE(unit->GameObjectFlags & of::kPlacementRenderPending) << "drawn as well";
            SetAmphibian(*unit, false);
            Remove(unit);
        }
    }
}

TEST_F(HullPlacement, TheDrawnHullLiesAcrossTheGroundUnderItsPivots) {
    // Read from the map, so the floating heights are expected relative to its sea level and not to
    // a fixed number.
    const float sea = map::MapInfo::Instance().SeaLevel();
    struct Case {
        const char* what;
        hull_testing::Ground ground;
        bool amphibian;
        float x;
        bool placed;
        float height; // of the drawn hull
        math::vec3 up;
    };
    const float x0 = CellPoint(2, 2).x;
    // The pivots lie 2 m ahead and behind and 1 m to each side. On the ridge each therefore stands
    // at |±2| = 2, while the ground below the centre is 0, so a drawn height of 2 proves the mean
    // is used. On the slope the 2 m cancel out and leave 0.1 * x0 + 1. At x = 119 the front pivots
    // fall beyond the map's edge, and the drawn height stays at the state's 0 instead of the
    // ground's 5.
    const Case cases[] = {
        {"on a slope: the mean height, the slope's normal",
         [](float x, float) { return 0.1f * x + 1.0f; }, false, x0, true, 0.1f * x0 + 1.0f,
         math::Normalized({-0.1f, 1.0f, 0.0f})},
        {"on a ridge: the pivots' mean, not the ground below the centre",
         [x0](float x, float) { return std::fabs(x - x0); }, false, x0, true, 2.0f,
         math::vec3::UNIT_Y},
        {"an amphibian over deep water floats at its waterline",
         [sea](float, float) { return sea - 3.0f; }, true, x0, true, sea - 0.5f,
         math::vec3::UNIT_Y},
        {"an amphibian on dry ground stands on it", [](float, float) { return 2.0f; }, true, x0,
         true, 2.0f, math::vec3::UNIT_Y},
        {"a pivot off the map: pending, drawn as the state", [](float, float) { return 5.0f; },
         false, 119.0f, false, 0.0f, math::vec3::UNIT_Y},
    };
    // Water under the hulls: vehicles do not shake there, and lie as tanks do.
    for (int column = 0; column < kDimension; ++column) {
        for (int row = 0; row < kDimension; ++row)
            CellAt(column, row).TerrainTypeDecalCount = 9;
    }
    for (const bool tank : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tank ? "tank: " : "vehicle: ") + c.what);
            ground_ = c.ground;
            auto unit = Hull(tank, {c.x, 0.0f, CellPoint(2, 2).z});
            SetAmphibian(*unit, c.amphibian);
            unit->WaterlineHeight = 0.5f;
            // Raised by hand, so that finding it clear afterwards means the drawing was done, and
            // finding it still set means it was put off.
            unit->GameObjectFlags |= of::kPlacementRenderPending;
            unit->FixPlacementRender();
            const objects::RenderTransformation& drawn = unit->NextUnitState().RenderTransform;
            EXPECT_EQ((unit->GameObjectFlags & of::kPlacementRenderPending) == 0, c.placed);
            EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, c.height);
            EXPECT_NEAR(math::Dot(drawn.GetUp(), c.up), 1.0f, 1e-6f);
            EXPECT_EQ(drawn.GetMatrix().GetTranslation().x, c.x);
            SetAmphibian(*unit, false);
            Remove(unit);
        }
    }
}

TEST_F(HullPlacement, AHullWithoutPivotsIsDrawnAsItsPlacementStands) {
    ground_ = [](float x, float) { return 0.1f * x + 1.0f; };
    const math::vec3 at = CellPoint(2, 2);
    CellAt(2, 2).TerrainTypeDecalCount = 9; // no shake
    struct Case {
        const char* what;
        math::vec3 up;
    };
    const Case cases[] = {{"standing upright", math::vec3::UNIT_Y},
                          {"standing on the cell's slope", kHullSlope}};
    for (const bool tank : {true, false}) {
        for (const auto& [what, up] : cases) {
            SCOPED_TRACE(std::string(tank ? "tank " : "vehicle ") + what);
            auto unit = Hull(tank, at);
            // No locator for any pivot. This changes the shared desc, so the loop at the end of
            // the case restores the mapping of pivot n to locator n.
            for (int pivot = 0; pivot < 4; ++pivot)
                unit->GetDescPtr()->PivotLocators[pivot] = -1;
            unit->NextStateRef().Transformation.Set(at, up, 0.4f);
            unit->GameObjectFlags |= of::kPlacementRenderPending;
            unit->FixPlacementRender();
            const objects::RenderTransformation& drawn = unit->NextUnitState().RenderTransform;
            // Without pivots there is no plane to fit: the up vector comes from the state, even
            // though the ground slopes the other way, and only the height comes from the ground
            // below the centre.
            EXPECT_NEAR(math::Dot(drawn.GetUp(), up), 1.0f, 1e-6f);
            EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, 0.1f * at.x + 1.0f);
            EXPECT_FLOAT_EQ(drawn.GetHeading(), 0.4f);
            EXPECT_FALSE(unit->GameObjectFlags & of::kPlacementRenderPending);
            for (int pivot = 0; pivot < 4; ++pivot)
                unit->GetDescPtr()->PivotLocators[pivot] = pivot;
            Remove(unit);
        }
    }
}

TEST_F(HullPlacement, ADrivenHullIsDrawnOnTheReliefEveryTick) {
    ground_ = [](float x, float) { return 0.1f * x + 1.0f; };
    const math::vec3 slope = math::Normalized({-0.1f, 1.0f, 0.0f});
    for (const bool tank : {true, false}) {
        SCOPED_TRACE(tank ? "tank" : "vehicle");
        const math::vec3 here = CellPoint(1, 2);
        auto unit = Hull(tank, here);
        // The shake is scaled by RockPower, so zero leaves the vehicle on the bare ground and lets
        // both kinds share the same expected values.
        static_cast<objects::UnitDesc&>(*unit->GetDescPtr()).RockPower = 0.0f; // no shake
        // Far enough ahead that the hull is still driving when the ten ticks are over.
        const math::vec3 goal = here + math::vec3(100.0f, 0, 0);
        unit->StartMoving(goal, 0.0f, false);
        const map::PathPtr path = PathThrough({goal});
        unit->SetPath(path);
        unit->StartAlongPath(unit->NextUnitStateRef(), path, true);
        int moves = 0;
        for (int tick = 0; tick < 10; ++tick) {
            const float before = unit->CurrentState().Transformation.GetPosition().x;
            driver_.Step();
            const float x = unit->CurrentState().Transformation.GetPosition().x;
            if (x == before) continue; // placed again only when it moved
            ++moves;
            const objects::RenderTransformation& drawn = unit->CurrentUnitState().RenderTransform;
            // Compared at the x reached in this very tick: a drawing left over from the tick
            // before would be too low by a tenth of the step.
            EXPECT_NEAR(drawn.GetMatrix().GetTranslation().y, 0.1f * x + 1.0f, 1e-4f) << tick;
            EXPECT_NEAR(math::Dot(drawn.GetUp(), slope), 1.0f, 1e-6f) << tick;
            // The relief affects the drawn hull alone; the state keeps the height of the flat
            // cells.
            EXPECT_EQ(unit->CurrentState().Transformation.GetPosition().y, 0.0f) << "the grid's";
        }
        // Ticks without movement are skipped above, so this makes sure that the checks in the loop
        // have run at all.
        EXPECT_GE(moves, 5);
        EXPECT_GT(unit->CurrentState().Transformation.GetPosition().x, here.x) << "under way";
        Remove(unit);
    }
}

TEST_F(HullPlacement, OnACarriersDeckTheHullStandsOnTheHigherOfDeckAndGround) {
    const float x0 = CellPoint(2, 2).x;
    ground_ = [x0](float x, float) { return std::fabs(x - x0); }; // a ridge under the hull
    math::mat4x4 offset;
    offset.SetTranslation({0.0f, 0.0f, 5.0f});
    struct Case {
        const char* what;
        bool tank;
        float deck;
        float state;
        float drawn;
    };
    // The ridge puts the pivots' ground at 2 and the cells give the state 0. With the deck at -5
    // the state takes the higher of 0 and -5, but the kinds then differ: the tank is drawn at the
    // pivots' 2, the vehicle at the state's 0.
    const Case cases[] = {
        {"tank on a deck above the ground", true, 3.0f, 3.0f, 3.0f},
        {"vehicle on a deck above the ground", false, 3.0f, 3.0f, 3.0f},
        {"tank, deck below: the pivots' ground", true, -5.0f, 0.0f, 2.0f},
        {"vehicle, deck below: the state's height", false, -5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at height 1, which no case expects, so a state that was never placed would fail.
        auto unit = Hull(c.tank, CellPoint(2, 2) + math::vec3(0, 1.0f, 0));
        unit->MarkTransformChanged();
        unit->PlaceRenderTransform(math::plane({0, c.deck, 0}, math::vec3::UNIT_Y), offset);
        EXPECT_FLOAT_EQ(unit->NextState().Transformation.GetPosition().y, c.state);
        EXPECT_FLOAT_EQ(unit->NextUnitState().RenderTransform.GetMatrix().GetTranslation().y,
                        c.drawn);
        EXPECT_FLOAT_EQ(unit->NextUnitState().RenderTransform.GetMatrix().GetTranslation().z,
                        CellPoint(2, 2).z + 5.0f)
            << "carried by the offset";
        EXPECT_FALSE(unit->GameObjectFlags & of::kPlacementRenderPending);
        Remove(unit);
    }
    // Off the map the drawn hull is the state carried by the offset.
    auto unit = Hull(true, {119.0f, 0.0f, 0.0f});
    // The front pivots are beyond the map's edge, so the deck at 3 plays no part in the drawn
    // matrix.
    unit->PlaceRenderTransform(math::plane({0, 3.0f, 0}, math::vec3::UNIT_Y), offset);
    EXPECT_EQ(unit->NextUnitState().RenderTransform.GetMatrix(),
              math::Multiply(unit->NextState().Transformation.GetMatrix(), offset));
}

// Any other object on a deck: the state on the higher of the cell's height and the deck, drawn
// upright on the higher of the precise ground and the deck.
TEST_F(HullPlacement, AnObjectOnADeckStandsUprightOnTheHigherOfDeckAndGround) {
    ground_ = [](float, float) { return 1.5f; };
    map::Cell& cell = CellAt(2, 2);
    cell.MinHeight = cell.MaxHeight = 100; // 1 m
    math::mat4x4 offset;
    offset.SetTranslation({0.0f, 0.0f, 5.0f});
    struct Case {
        const char* what;
        float deck;
        float state;
        float drawn;
    };
    // The middle case tells the two grounds apart: the state takes max(1.0, 1.2) = 1.2 from cell
    // and deck, the drawing max(1.5, 1.2) = 1.5 from precise ground and deck.
    const Case cases[] = {{"deck above both", 3.0f, 3.0f, 3.0f},
                          {"deck between the cell and the ground", 1.2f, 1.2f, 1.5f},
                          {"deck below both", -2.0f, 1.0f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto truck = Truck(CellPoint(2, 2));
        // Starts tilted, so that the upright drawing below is a result and not just the start
        // value.
        truck->NextStateRef().Transformation.Set(CellPoint(2, 2), kHullSlope, 0.3f);
        truck->GameObjectFlags |= of::kPlacementRenderPending;
        truck->PlaceRenderTransform(math::plane({0, c.deck, 0}, math::vec3::UNIT_Y), offset);
        EXPECT_FLOAT_EQ(truck->NextState().Transformation.GetPosition().y, c.state);
        const objects::RenderTransformation& drawn = truck->NextUnitState().RenderTransform;
        EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, c.drawn);
        EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().z, CellPoint(2, 2).z + 5.0f);
        EXPECT_NEAR(drawn.GetUp().y, 1.0f, 1e-6f) << "upright";
        EXPECT_NEAR(drawn.GetHeading(), 0.3f, 1e-5f);
        EXPECT_FALSE(truck->GameObjectFlags & of::kPlacementRenderPending);
        EXPECT_TRUE(truck->GameObjectFlags & of::kStateChanged);
        Remove(truck);
    }
}

// The vehicle's pivots, each raised by a draw in [-1, 1) of the presentation generator times
// RockPower times the terrain's factor.
TEST_F(HullPlacement, AVehicleShakesMostOnStonesHardlyOnAsphaltNotOnWater) {
    struct Case {
        const char* what;
        std::int32_t terrain;
        float factor;
        bool lowDetail;
    };
    // Low detail comes last because it stays on. Its factor of 0 stands for no shake at all,
    // although the cell is stones.
    const Case cases[] = {{"stones", 8, 2.0f, false},
                          {"asphalt", 2, 0.2f, false},
                          {"water", 9, 0.0f, false},
                          {"stones at low detail", 8, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lowDetail) SetLowDetail();
        CellAt(2, 2).TerrainTypeDecalCount = static_cast<std::uint8_t>(c.terrain);
        auto vehicle = Hull(false, CellPoint(2, 2));
        // Seeded after the vehicle exists, so that draws made during creation cannot shift the
        // sequence. The local generator starts at the same 77 and yields the same numbers.
        math::GetPresentationRandom().SetState(77);
        math::RandomGenerator draws(77);
        float heights[4];
        // Draws are taken in pivot order, 0 to 3. On water they are taken too and then multiplied
        // by 0, so the generator still moves on by four.
        for (float& height : heights)
            height = c.lowDetail ? 0.0f : draws.NextSignedFloat(1.0f) * kRockPower * c.factor;
        vehicle->GameObjectFlags |= of::kPlacementRenderPending;
        vehicle->FixPlacementRender();
        const objects::RenderTransformation& drawn = vehicle->NextUnitState().RenderTransform;
        EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y,
                        (heights[0] + heights[1] + heights[2] + heights[3]) * 0.25f);
        // The normal comes from the two diagonals, pivot 0 to 2 and pivot 1 to 3. With equal
        // heights the cross product is (0, 16, 0), straight up; swapping the operands would point
        // it down.
        const math::vec3 across =
            math::Normalized(math::Cross(math::vec3(-4, heights[2] - heights[0], -2),
                                         math::vec3(-4, heights[3] - heights[1], 2)));
        EXPECT_NEAR(math::Dot(drawn.GetUp(), across), 1.0f, 1e-6f);
        // Equal states prove the number of draws as well as their values: four with the shake,
        // none at low detail, where both generators still stand at 77.
        EXPECT_EQ(math::GetPresentationRandom().GetState(), draws.GetState())
            << "one draw a pivot, none at low detail";
        if (c.factor > 0.0f) { EXPECT_LT(drawn.GetUp().y, 0.9999f) << "tilted"; }
        Remove(vehicle);
    }
}

TEST_F(HullPlacement, ATanksEffectsComeFromItsTurretOrBodyByOneDraw) {
    auto tank = Hull(true, CellPoint(2, 2));
    int turret = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        // The choice is drawn from the game generator, not the presentation one, so each call
        // moves the state that game logic draws from. A second generator with the same seed
        // foretells it: 1 picks the turret, 0 the body.
        math::GetGameRandom().SetState(seed);
        math::RandomGenerator draw(seed);
        const int expected = draw.Next(2) == 1 ? kTurretLocator : kBodyLocator;
        EXPECT_EQ(tank->GetEffectLocator(), expected) << seed;
        turret += expected == kTurretLocator;
    }
    // Both outcomes must turn up among the eight seeds; otherwise the loop would have tested one
    // branch alone.
    EXPECT_GT(turret, 0);
    EXPECT_LT(turret, 8);
    tank->GetModel().SetModel(desc_testing::MakeModel({}));
    EXPECT_EQ(tank->GetEffectLocator(), -1) << "a model without those locators";
}

} // namespace
