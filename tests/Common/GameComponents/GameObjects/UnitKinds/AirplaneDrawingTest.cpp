// How an airplane is seen: its visibility mode in the air and on its airfield, the draw passes
// at the interpolated placement (the shadow and lighting passes only inside the light's
// camera), its debug overlay, and its fall smoke carried along and shown with it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneWorld.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace {

namespace of = objects::object_flags;
namespace rf = objects::render_flags;

// Puts a fighter into the shared airplane world, sets its container, owner, flags, placement or
// path by hand, and reads back what a viewer would get: the mode of its visibility contour, the
// matrix left by a draw pass, the lines of a debug batch, or whether a smoke emitter is visible.
// Where rows of a table share one airplane, each row first clears the flags the row before it set.
// LinesOf turns a debug batch into plain point pairs so that the overlay can be checked line by
// line.
class AirplaneDrawing : public airplane_testing::AirplaneWorld {};

// Each row builds its own airplane, and both stand 30 above the same cell, so the container alone
// decides which mode is expected.
TEST_F(AirplaneDrawing, InTheAirItSeesOverEverythingAndOnItsAirfieldAsAGroundUnit) {
    const auto side = object_testing::ObjectWorld::AddPlayer(1, 3);
    const auto other = object_testing::ObjectWorld::AddPlayer(2, 4);
    const auto field = Field(CellPoint(1, 1));
    struct Case {
        const char* what;
        bool onField;
        std::uint32_t mode;
    };
    const Case cases[] = {{"in the air", false, Airplane::kVisibilityFlying},
                          {"rolling on its airfield", true, Airplane::kVisibilityParked}};
    map::VisibilityMap& visibility = map_.GetVisibilityMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter(CellPoint(1, 1) + math::vec3(0, 30, 0));
        if (c.onField) plane->SetContainer(field);
        plane->SetPlayer(side);
        plane->Activate();
        // The contour is read only after the pending visibility changes are applied, here and
        // again after the change of owner.
        visibility.ApplyChanges();
        ASSERT_NE(plane->GetVisibilityContour(), nullptr);
        EXPECT_EQ(plane->GetVisibilityContour()->GetMode(), c.mode);
        // A new owner's contour sees as ground units do; the airplane in the air sees on.
        plane->SetPlayer(other);
        visibility.ApplyChanges();
        ASSERT_NE(plane->GetVisibilityContour(), nullptr);
        EXPECT_EQ(plane->GetVisibilityContour()->GetMode(),
                  c.onField ? Airplane::kVisibilityParked : Airplane::kVisibilityFlying);
        // The airplane leaves the airfield before it is removed, so the field, which outlives the
        // row, no longer holds it.
        plane->SetContainer(nullptr);
        Remove(plane);
        plane->Deactivate();
    }
}

// A pass is recognised by its trace: one that draws leaves the row's matrix as the render
// placement, and one that skips leaves the stale matrix.
TEST_F(AirplaneDrawing, ThePassesDrawTheModelWhereTheInterpolationLeftIt) {
    engine_test::ProcessRenderer process;
    // The renderer is handed the address of this local light, so the test has to take the light
    // camera off again before it returns.
    render::DirLight sun;
    sun.Dir = math::vec3(0, -1, 0);
    sun.UpdateOrientation();
    // The shadow camera is centred on the origin, so the placement at x = 12 falls inside it and
    // the one at x = 500 outside.
    sun.UpdateShadowCamera(math::vec3::ZERO, 100, 100, 100);
    ::GetRenderer()->SetLightCamera(&sun);

    const auto plane = Fighter({10, 20, 10});
    math::mat4x4 interpolated;
    objects::MakeTransform(interpolated, {12, 21, 10}, math::vec3::UNIT_Y, 0.5f);
    math::mat4x4 aside;
    objects::MakeTransform(aside, {500, 21, 0}, math::vec3::UNIT_Y, 0.0f);
    // This is the placement from creation at (10, 20, 10); it differs from both matrices of the
    // table, so a skipped pass cannot be mistaken for a drawn one.
    const math::mat4x4 stale = plane->GetRenderPlacement();
    using Pass = void (Airplane::*)();
    struct Case {
        const char* what;
        Pass pass;
        math::mat4x4 render;
        std::uint32_t objectFlags, renderFlags;
        bool drawn;
    };
    // The editor rows draw without kShown, and the scene editor pass even with kRemoved. For the
    // shadow, kInContainer is enough without kShown, while kRemoved stops the lighting although
    // kShown is set.
    const Case cases[] = {
        {"scene", &Airplane::Render, interpolated, 0, rf::kShown, true},
        {"editor", &Airplane::RenderEditor, interpolated, of::kRemoved, 0, true},
        {"editor lighting", &Airplane::RenderEditorLighting, interpolated, 0, 0, true},
        {"shadow in the light", &Airplane::RenderShadow, interpolated, 0, rf::kShown, true},
        {"lighting in the light", &Airplane::RenderLighting, interpolated, 0, rf::kShown, true},
        {"shadow carried in a container", &Airplane::RenderShadow, interpolated, of::kInContainer,
         0, true},
        {"shadow outside the light", &Airplane::RenderShadow, aside, 0, rf::kShown, false},
        {"lighting outside the light", &Airplane::RenderLighting, aside, 0, rf::kShown, false},
        {"shadow of a hidden airplane", &Airplane::RenderShadow, interpolated, 0, 0, false},
        {"lighting of a removed airplane", &Airplane::RenderLighting, interpolated, of::kRemoved,
         rf::kShown, false},
    };
    // These are the object flags the rows vary; clearing both before each row keeps one row's
    // flags from leaking into the next, and the airplane's other flags stay untouched.
    const std::uint32_t look = of::kRemoved | of::kInContainer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plane->GameObjectFlags = (plane->GameObjectFlags & ~look) | c.objectFlags;
        plane->RenderFlags = (plane->RenderFlags & ~rf::kShown) | c.renderFlags;
        // The interpolation leaves the matrix; the model still stands where it was drawn.
        plane->SetRenderPlacement(c.render);
        // Without this reset the placement would already equal the row's matrix, and a pass that
        // drew nothing would look as if it had drawn.
        plane->GetModel().SetWorldTransform(stale);
        (plane.get()->*c.pass)();
        EXPECT_EQ(plane->GetRenderPlacement(), c.drawn ? c.render : stale);
    }
    plane->GameObjectFlags &= ~look;
    ::GetRenderer()->SetLightCamera(nullptr);
}

// The lines of the batch in the colour (vertex pairs of its line meshes), in drawing order.
std::vector<std::pair<math::vec3, math::vec3>> LinesOf(const map::DebugShapeBatch& batch,
                                                       std::uint32_t colour) {
    std::vector<std::pair<math::vec3, math::vec3>> lines;
    for (const geometry::Mesh& mesh : batch.GetLineMeshes()) {
        const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
        const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
        // Indices are taken two at a time; testing i + 1 keeps an odd last index from being read
        // as half a line.
        for (std::uint32_t i = 0; i + 1 < indices.GetSize(); i += 2) {
            const std::uint32_t a = indices[i], b = indices[i + 1];
            std::uint32_t colourOfA = 0;
            // The colour lies 12 bytes into the vertex, behind the three floats of the position.
            // Copying the bytes avoids reading them through a pointer of another type.
            std::memcpy(&colourOfA, vertices.GetVertex(a) + 12, 4);
            // The colour of the first end decides for the whole line.
            if (colourOfA != colour) continue;
            lines.emplace_back(vertices.GetPosition(a), vertices.GetPosition(b));
        }
    }
    return lines;
}

TEST_F(AirplaneDrawing, TheOverlayShowsThePatrolAndInFlightTheTurnAndTheLinesItFlies) {
    constexpr std::uint32_t kColour = 0xFF8080FF;
    const auto plane = Fighter({0, 50, 0});
    plane->PatrolCentre = {40, 0, 40};
    plane->PatrolRadius = 30.0f;
    objects::AirplaneState& flight = Flight(*plane);
    flight.Waypoint = {100, 50, 40};
    // Speed over turn speed gives the radius of the turn circle: 2.0 / 0.1 = 20.
    flight.CurrentSpeed = 2.0f;
    flight.MaxTurnSpeed = 0.1f;

    map::DebugShapeBatch patrolOnly;
    plane->RenderDebugInfo(patrolOnly);
    // The number of lines in one circle is measured here, and the later counts and offsets are
    // built on it.
    const std::size_t circle = LinesOf(patrolOnly, kColour).size();
    EXPECT_EQ(circle, 16u) << "the patrol circle alone: no path yet";

    plane->SetPath(PathThrough({{100, 50, 40}, {200, 50, 40}}));
    flight.DesiredDirection = {1, 0, 0};
    map::DebugShapeBatch flying;
    plane->RenderDebugInfo(flying);
    const auto lines = LinesOf(flying, kColour);
    ASSERT_EQ(lines.size(), 2 * circle + 2) << "patrol, turn, two lines";
    // The line it lines up with through the way point, 100 each way; 20 ahead of it.
    const std::size_t along = 2 * circle;
    EXPECT_EQ(lines[along].first, (math::vec3{0, 50, 40}));
    EXPECT_EQ(lines[along].second, (math::vec3{200, 50, 40}));
    EXPECT_EQ(lines[along + 1].first, (math::vec3{0, 50, 0}));
    EXPECT_EQ(lines[along + 1].second, (math::vec3{20, 50, 0}));
    // The turn circle of radius 20 lies on the way point's side (+z).
    float far = 0.0f;
    // The turn circle's centre is 20 to the side of the airplane at z = 0, so its far edge is at z
    // = 40. A circle on the wrong side would leave the maximum at 0.
    for (std::size_t i = circle; i < along; ++i)
        far = std::max(far, lines[i].first.z);
    EXPECT_NEAR(far, 40.0f, 1e-3f);

    // Parked, it draws no turn.
    flight.ActionState = objects::AAS_Parked;
    map::DebugShapeBatch parked;
    plane->RenderDebugInfo(parked);
    // The path is still set here, so it is the parked state that drops the turn and both lines.
    EXPECT_EQ(LinesOf(parked, kColour).size(), circle);
    plane->SetPath(nullptr);
}

TEST_F(AirplaneDrawing, TheFallSmokeFollowsItsLocatorAndShowsWithTheAirplane) {
    const auto plane = Fighter({0, 50, 0});
    GiveSmoke(*plane);
    math::mat4x4 drawn;
    objects::MakeTransform(drawn, {10, 40, 5}, math::vec3::UNIT_Y, 0.0f);
    plane->UpdateAttachedParticles(drawn);
    // The locator sits 2 behind the airplane's origin, so a placement at x = 10 puts the smoke at
    // x = 8.
    EXPECT_EQ(plane->FallSmoke->GetTransform().GetTranslation(), (math::vec3{8, 40, 5}));

    // A locator the model lacks leaves the smoke where it is.
    FighterDesc().FallSmokeDesc.Locator = 9;
    math::mat4x4 moved;
    objects::MakeTransform(moved, {50, 40, 5}, math::vec3::UNIT_Y, 0.0f);
    plane->UpdateAttachedParticles(moved);
    // Had the smoke followed, it would now be at x = 48.
    EXPECT_EQ(plane->FallSmoke->GetTransform().GetTranslation(), (math::vec3{8, 40, 5}));
    // The desc is looked up by name and not held by this airplane alone, so the real locator is
    // put back.
    FighterDesc().FallSmokeDesc.Locator = kSmokeLocator;

    const partsys::EmitterPtr trail = plane->FallSmoke->GetEmitter(0);
    struct Case {
        const char* what;
        std::uint32_t objectFlags, renderFlags;
        bool visible;
    };
    // The smoke needs kShown and kInView together and no kRemoved; each failing row breaks just
    // one of these conditions.
    const Case cases[] = {{"shown in a view", 0, rf::kShown | rf::kInView, true},
                          {"out of every view", 0, rf::kShown, false},
                          {"hidden", 0, rf::kInView, false},
                          {"removed", of::kRemoved, rf::kShown | rf::kInView, false}};
    for (const Case& c : cases) {
        plane->GameObjectFlags = (plane->GameObjectFlags & ~of::kRemoved) | c.objectFlags;
        // The render flags are replaced as a whole, so a row has exactly the flags it names.
        plane->RenderFlags = c.renderFlags;
        plane->UpdateParticleSystems();
        EXPECT_EQ(trail->IsVisible(), c.visible) << c.what;
    }
    plane->GameObjectFlags &= ~of::kRemoved;
}

} // namespace
