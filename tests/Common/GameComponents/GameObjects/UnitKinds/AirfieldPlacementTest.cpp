// Where an airfield stands: upright on its cell's height whatever the slope, drawn upright on
// the precise ground (pending where there is none); and the runway and seat marks the editor
// draws over everything.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneWorld.h"
#include "Common/Engine/AuxBatch.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/Map/GroundFunctionPatch.h"

namespace {

namespace of = objects::object_flags;
namespace rf = objects::render_flags;

// Leans about 17 degrees from upright: its y is 1 / sqrt(1.09), or 0.958, far outside the 1e-6
// tolerance of the upright checks.
const math::vec3 kFieldSlope = math::Normalized(math::vec3(0.3f, 1.0f, 0.0f));

// Adds a sloping precise ground to the airplane world. It counts only in a test that puts it under
// the map's leaves; elsewhere the drawn placement finds no ground and stays pending.
class AirfieldPlacement : public airplane_testing::AirplaneWorld {
protected:
    map_test::GroundFunction ground_ = [](float x, float) { return 0.1f * x + 1.0f; };
};

// Each row puts a new airfield on the same cell, runs FixPlacement once and compares the state's
// height, up vector and heading, then whether the drawn placement still waits.
TEST_F(AirfieldPlacement, TheAirfieldStandsUprightOnTheCellsHeightWhateverTheSlope) {
    map::Cell& cell = CellAt(2, 2);
    cell.MinHeight = cell.MaxHeight = 100; // 1 m
    cell.Normal = kFieldSlope;
    const math::vec3 up = math::vec3::UNIT_Y;
    struct Case {
        const char* what;
        std::uint32_t flags;
        float startHeight;
        math::vec3 startUp;
        float height;
        math::vec3 endUp;
        bool pending; // the drawn placement still waits
    };
    // The cell's height is 1. A start at 0 is lifted to it, while 0.98 is close enough to be kept,
    // though the up vector is still straightened. Without the changed flag, or with the dead or
    // fixed flag, the state stays as it was, tilt included.
    const Case cases[] = {
        {"below the band, tilted", of::kTransformChanged, 0.0f, kFieldSlope, 1.0f, up, true},
        {"below the band, upright", of::kTransformChanged, 0.0f, up, 1.0f, up, true},
        {"within the band, tilted", of::kTransformChanged, 0.98f, kFieldSlope, 0.98f, up, true},
        {"not moved: nothing", 0, 0.0f, kFieldSlope, 0.0f, kFieldSlope, true},
        {"dead: only the drawn placement let go", of::kDead | of::kTransformChanged, 0.0f,
         kFieldSlope, 0.0f, kFieldSlope, false},
        {"placed by hand: drawn as it stands", of::kFixedPlacement | of::kTransformChanged, 0.0f,
         kFieldSlope, 0.0f, kFieldSlope, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto field = Field(CellPoint(2, 2));
        // A reference into the next state, so the checks below read what FixPlacement wrote there.
        objects::Transformation& place = field->NextStateRef().Transformation;
        place.Set(CellPoint(2, 2) + math::vec3(0, c.startHeight, 0), c.startUp, 0.4f);
        // The pending flag is raised in every row, so finding it cleared afterwards is the work of
        // FixPlacement. The changed and dead flags are cleared first, so that only the row decides
        // them.
        field->GameObjectFlags = (field->GameObjectFlags & ~(of::kTransformChanged | of::kDead)) |
                                 c.flags | of::kPlacementRenderPending;
        field->RenderFlags &= ~rf::kApplied;
        field->FixPlacement();
        EXPECT_FLOAT_EQ(place.GetPosition().y, c.height);
        EXPECT_NEAR(math::Dot(place.GetUp(), c.endUp), 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(place.GetHeading(), 0.4f);
        // No precise ground: drawn as the state, still pending.
        EXPECT_EQ((field->GameObjectFlags & of::kPlacementRenderPending) != 0, c.pending);
        // A fixed airfield is drawn with the state's own matrix, tilt included, instead of waiting
        // for precise ground.
        if (c.flags & of::kFixedPlacement) {
            EXPECT_EQ(field->NextUnitState().RenderTransform.GetMatrix(), place.GetMatrix());
        }
        field->GameObjectFlags &= ~(of::kDead | of::kFixedPlacement);
        Remove(field);
        field->Deactivate();
    }
}

TEST_F(AirfieldPlacement, TheDrawnAirfieldStandsUprightOnThePreciseGround) {
    map_test::PutGroundUnderEveryLeaf(map_, ground_);
    const math::vec3 here = CellPoint(2, 2);
    const auto field = Field(here);
    objects::Transformation& place = field->NextStateRef().Transformation;
    place.Set(here + math::vec3(0, 3, 0), kFieldSlope, 0.4f);
    // Only the drawn placement is asked for. FixPlacement is not run, so the state stays 3 up and
    // tilted, and the drawn one must find height and up vector by itself.
    field->GameObjectFlags |= of::kPlacementRenderPending;
    field->FixPlacementRender();
    const objects::RenderTransformation& drawn = field->NextUnitState().RenderTransform;
    EXPECT_FALSE(field->GameObjectFlags & of::kPlacementRenderPending);
    // The height comes from the ground function at the airfield's x, 0.1 * x + 1, and not from the
    // state's 3.
    EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, ground_(here.x, here.z));
    EXPECT_NEAR(math::Dot(drawn.GetUp(), math::vec3::UNIT_Y), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(drawn.GetHeading(), 0.4f);
    EXPECT_TRUE(field->RenderFlags & rf::kApplied);

    // Nothing pending: nothing drawn anew.
    place.Set(here + math::vec3(10, 3, 0), kFieldSlope, 0.4f);
    // The first call cleared the pending flag, so the state's shift of 10 along x must not reach
    // the drawn matrix.
    field->FixPlacementRender();
    EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().x, here.x);
}

// Airplanes parked on seats stand on the map as objects of their own, and a mission stores
// their current placement: seated outside a tick (as an editor leaves them, or carried along by
// the airfield set on the ground), they stand on their seats in both states at once.
TEST_F(AirfieldPlacement, AirplanesSeatedOutsideATickStandOnTheirSeatsInTheStateAMissionStores) {
    // Seat positions in the airfield's own space, in seat order.
    const math::vec3 seats[] = {{-5, 0, -10}, {5, 0, -10}};
    const math::vec3 here = CellPoint(2, 2);
    for (const bool setOnGround : {false, true}) {
        SCOPED_TRACE(setOnGround ? "the airfield set on the ground" : "seated by hand");
        const auto field = Field(here);
        std::vector<boost::intrusive_ptr<Airplane>> planes;
        for (int seat = 0; seat < 2; ++seat) {
            planes.push_back(SeaAirWorld::Make<Airplane>(kFighter, here));
            // With -1 the airfield picks the seat itself. The planes fill seats 0 and 1 in turn,
            // which lets the checks below use one index for plane and seat.
            field->AddPassenger(planes.back(), -1);
        }
        if (setOnGround) {
            // Starts the airfield raised and tilted, so that FixPlacement has to move it and take
            // the seated planes along.
            field->NextStateRef().Transformation.Set(here + math::vec3(0, 3, 0), kFieldSlope, 0.4f);
            field->GameObjectFlags |= of::kTransformChanged;
            field->FixPlacement();
        } else {
            field->PlaceCargo();
        }
        // Taken after the placement, since the seats must match where the airfield ended up and
        // not where it was put first.
        const math::mat4x4& frame = field->NextState().Transformation.GetMatrix();
        for (std::size_t seat = 0; seat < planes.size(); ++seat) {
            const math::vec3 expected = seats[seat].Transformed(frame);
            // No tick runs here to apply the next state to the current one, so seating has to
            // write both. A plane right only in its next state would be stored at its old place.
            for (const objects::GameObjectState* state :
                 {&planes[seat]->NextState(), &planes[seat]->CurrentState()}) {
                const math::vec3 at = state->Transformation.GetPosition();
                EXPECT_NEAR((at - expected).Length(), 0.0f, 1e-4f) << seat;
            }
        }
        for (const auto& plane : planes)
            plane->Deactivate();
        Remove(field);
        field->Deactivate();
    }
}

// The console back end keeping the lines and circles it is asked to draw, each with the second
// flag of the auxiliary state at that moment.
class MarkRecorder : public render::ConsoleRenderer {
public:
    struct Mark {
        bool line;
        math::vec3 a, b; // line ends, or centre and axis
        float radius;
        std::int32_t segments;
        math::color4 colour;
        math::mat4x4 world;
        std::uint8_t secondFlag;
    };
    void AuxDrawLine(const math::vec3& from, const math::vec3& to, const math::color4& colour,
                     const math::mat4x4& world) override {
        // The flag is copied at the moment of drawing, because RenderEditor switches it back
        // before it returns and a later look would find 1.
        Marks.push_back({true, from, to, 0.0f, 0, colour, world, GetAuxBatch().GetState().Flag1});
    }
    void AuxDrawCircle(const math::vec3& centre, const math::vec3& axis, float radius,
                       std::int32_t segments, const math::color4& colour,
                       const math::mat4x4& world) override {
        Marks.push_back(
            {false, centre, axis, radius, segments, colour, world, GetAuxBatch().GetState().Flag1});
    }
    std::vector<Mark> Marks;
};

TEST_F(AirfieldPlacement, TheEditorMarksTheRunwayAndTheSeatsOverEverything) {
    engine_test::ProcessRenderer process(new MarkRecorder);
    // The cast holds because the renderer in place is the recorder handed over on the line before.
    auto& recorder = static_cast<MarkRecorder&>(*::GetRenderer());
    const auto field = Field(CellPoint(3, 2));
    field->RenderFlags |= rf::kPickable;
    field->RenderEditor();

    const math::color4 colour(1.0f, 0.7f, 0.2f, 1.0f);
    // The runway runs 40 along x in the airfield's own space. Circles with the axis along it stand
    // upright across its ends, while the seats' circles, with the axis up, lie flat.
    const math::vec3 start(-20, 0, 0), end(20, 0, 0), along(-1, 0, 0), up(0, 1, 0);
    const struct {
        bool line;
        math::vec3 a, b;
        float radius;
    } expected[] = {{true, start, end, 0.0f},
                    {false, start, along, 0.7f},
                    {false, end, along, 0.7f},
                    {false, {-5, 0, -10}, up, 1.5f},
                    {false, {5, 0, -10}, up, 1.5f}};
    // Five marks: the runway's line, a circle at each end and one for each of two seats. An
    // assertion that stops the test is needed, as the loop indexes the recorded marks by the
    // expected count.
    ASSERT_EQ(recorder.Marks.size(), std::size(expected)) << "the seat without a locator: none";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const MarkRecorder::Mark& mark = recorder.Marks[i];
        EXPECT_EQ(mark.line, expected[i].line);
        EXPECT_EQ(mark.a, expected[i].a);
        EXPECT_EQ(mark.b, expected[i].b);
        EXPECT_EQ(mark.radius, expected[i].radius);
        EXPECT_EQ(mark.segments, mark.line ? 0 : 6);
        EXPECT_EQ(mark.colour, colour);
        // The points above stay local; the airfield's current matrix, passed with each mark,
        // carries them into the world.
        EXPECT_EQ(mark.world, field->GetCurrentMatrix());
        EXPECT_EQ(mark.secondFlag, 0) << "drawn over whatever stands in front";
    }
    EXPECT_EQ(recorder.GetAuxBatch().GetState().Flag1, 1) << "switched back";

    // Not pickable, or removed: no marks.
    recorder.Marks.clear();
    // The two conditions are tried one at a time: first not pickable but present, then pickable
    // but removed. Either alone must suppress all marks.
    field->RenderFlags &= ~rf::kPickable;
    field->RenderEditor();
    field->RenderFlags |= rf::kPickable;
    field->GameObjectFlags |= of::kRemoved;
    field->RenderEditor();
    field->GameObjectFlags &= ~of::kRemoved;
    EXPECT_TRUE(recorder.Marks.empty());
}

} // namespace
