// What an object's model holder hands to the renderer: its subsets' draws into the render
// queue, one by one or leaving out what a batch draws, its skin taken out of the batches, and
// its enabled damage zones as boxes; and the object's draw passes over it. On the console back
// end with a render queue of its own.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/InstanceMesh.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "ObjectWorld.h"
#include "UnitKinds/SeaAirWorld.h"
#include "Units/UnitWorld.h"

namespace {

using models::ModelState;
using object_testing::ObjectWorld;

// The console back end keeping a render queue and the filled boxes it is asked to draw.
class QueueingRenderer : public render::ConsoleRenderer {
public:
    // Holds copies of one AuxDrawBoxFilled call's arguments, so a test can compare them after the
    // draw has returned.
    struct FilledBox {
        math::box Box;
        math::color4 Fill, Line;
        math::mat4x4 World;
    };

    // The queue is made here because the fixtures dereference GetRenderQueue() without a null
    // check.
    QueueingRenderer() { renderQueue_ = std::make_unique<render::RenderQueue>(); }

    // The qualified call runs Renderer's own version directly, passing by the console class
    // between, and that version puts the draw in the queue the tests count.
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Renderer::QueueDraw(std::move(mesh), subset, instance);
    }
    // The call's second vector and its matrix are not kept, so tests can check a circle's centre,
    // radius, segments and colour but nothing more.
    struct Circle {
        math::vec3 Centre;
        float Radius;
        std::int32_t Segments;
        math::color4 Colour;
    };

    void AuxDrawBoxFilled(const math::box& box, const math::color4& fill, const math::color4& line,
                          const math::mat4x4& world) override {
        Boxes.push_back({box, fill, line, world});
    }
    void AuxDrawCircle(const math::vec3& centre, const math::vec3&, float radius,
                       std::int32_t segments, const math::color4& colour,
                       const math::mat4x4&) override {
        Circles.push_back({centre, radius, segments, colour});
    }

    // Both lists grow until a test clears them. A test that renders twice must either call clear()
    // or count on the earlier entries still being there.
    std::vector<FilledBox> Boxes;
    std::vector<Circle> Circles;
};

// One triangle mesh drawn by two subsets of different materials, the first instanced; two
// damage zones.
boost::intrusive_ptr<models::Model> TwoSubsetModel() {
    // A fresh model is built on each call, so objects given one don't share subsets, groups or
    // damage zones.
    boost::intrusive_ptr<models::Model> model(new models::Model(L"drawn"));
    model->RootBone = std::make_unique<models::Bone>();
    model->BoneCount = 1;
    model->Frames.resize(2);
    geometry::Mesh triangles;
    triangles.GetVertexBuffer().Create(geometry::fvf::Xyz, 6);
    // Eighteen floats make six vertices of x, y, z: the first three form the triangle at y = 0,
    // the last three the one at y = 1.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1};
    triangles.GetVertexBuffer().AppendVertices(positions, 0, 6);
    triangles.GetIndexBuffer().AddTriangle(0, 1, 2);
    triangles.GetIndexBuffer().AddTriangle(3, 4, 5);
    triangles.UpdateSubset();
    // The mesh is handed over once its vertices, indices and subset are complete; the render mesh
    // is then made from the model's own copy, not from the local one.
    model->Meshes.push_back(std::make_unique<render::Mesh>(triangles));
    model->Meshes[0]->CreateRenderMesh(0);
    for (int i = 0; i < 2; ++i) {
        models::Subset subset;
        // The first index is 3 * i: subset 0 starts at index 0 and draws triangle 0, 1, 2, while
        // subset 1 starts at 3 and draws 3, 4, 5. Both range over all six vertices.
        subset.GeometryMeshSubset = {geometry::TriangleList, 3 * i, 1, 0, 6};
        // Subset i takes frame i alone, which is why Frames was sized to two above.
        subset.StartFrame = i;
        subset.FrameCount = 1;
        // A palette of one rigid bone makes the subset instanced.
        subset.BonePalette =
            i == 0 ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{0, 0};
        // Gives (1, 0, 0) for the first subset and (1, 0.5, 0) for the second. The colours are
        // packed after Diffuse is set, so the packed form matches it.
        subset.Material.Diffuse = math::color4(1.0f, 0.5f * i, 0.0f, 1.0f);
        subset.Material.PackColors();
        model->Subsets.push_back(subset);
    }
    // Runs once the subsets are in place; a subset added later would miss this preparation.
    model->PrepareModel();
    // This is group 0, the index the group tests pass to the holder.
    model->Groups.push_back({L"second", {1}});
    model->DamageZones.resize(2);
    // The two zones differ in height alone, 1 against 3, so the box that gets drawn tells which
    // zone it came from.
    model->DamageZones[0].Box = math::box({0, 1, 0}, {1, 1, 1});
    model->DamageZones[1].Box = math::box({0, 3, 0}, {1, 1, 1});
    return model;
}

// Gives each test a unit at (5, 0, 0) wearing the two-subset model, over a renderer that records
// what it is asked to draw.
class ObjectModelDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        unit_ = ObjectWorld::MakeUnit({5, 0, 0});
        unit_->GetModel().SetModel(TwoSubsetModel());
    }
    // The debug flags outlive the fixture, so they are zeroed here, or a test that sets them would
    // change what later tests draw. The unit is released while the world and the renderer still
    // stand.
    void TearDown() override {
        objects::DebugFlags() = 0;
        unit_.reset();
    }

    objects::ObjectModel& Holder() { return unit_->GetModel(); }
    // The cast holds because renderer_ is constructed with a QueueingRenderer; a fixture using
    // another renderer could not use it.
    QueueingRenderer& Renderer() { return static_cast<QueueingRenderer&>(*renderer_); }
    render::RenderQueue& Queue() { return *renderer_->GetRenderQueue(); }
    // Draws queued since the last call.
    std::size_t TakeQueued() {
        // The count is read before Clear empties the queue, so a pass measured next starts from
        // zero.
        const std::size_t items = Queue().GetDrawItemCount();
        Queue().Clear();
        return items;
    }

    // Made before the object world and deleted after it: the objects' effect instances go
    // before the renderer they were made on.
    engine_test::ProcessRenderer renderer_{new QueueingRenderer};
    ObjectWorld world_;
    boost::intrusive_ptr<object_testing::TestUnit> unit_;
};

TEST_F(ObjectModelDrawing, AllOrTheUnbatchedSubsetsAreQueued) {
    // The counts below rest on exactly one subset being instanced. With two or none, leaving out
    // the batched draws would not give 1.
    ASSERT_TRUE(Holder().GetModel()->Subsets[0].IsInstanced());
    ASSERT_FALSE(Holder().GetModel()->Subsets[1].IsInstanced());
    Holder().QueueSubsets();
    EXPECT_EQ(2u, TakeQueued());
    Holder().QueueSubsetsFiltered();
    EXPECT_EQ(2u, TakeQueued()) << "nothing batched";

    // The first subset drawn by a batch this frame.
    boost::intrusive_ptr<managers::InstanceMesh> batch(new managers::InstanceMesh);
    // Marking one effect instance is enough to raise Batched on the whole model state, as the next
    // line checks.
    Holder().GetState().GetEffectInstance(0)->SetBatched(batch.get());
    ASSERT_EQ(ModelState::Batched, Holder().GetState().Flags & ModelState::Batched);
    // Two subsets less the batched one leaves 1 draw. QueueSubsets below ignores batching and
    // still gives 2.
    Holder().QueueSubsetsFiltered();
    EXPECT_EQ(1u, TakeQueued());
    Holder().QueueSubsets();
    EXPECT_EQ(2u, TakeQueued());

    // Its skin updated: out of the batch, the batches marked for rebuilding, drawn singly.
    EXPECT_FALSE(renderer_->GetInstancingMark());
    Holder().UpdateSkin();
    EXPECT_TRUE(renderer_->GetInstancingMark());
    // Compares the whole flag word, so this also proves that Batched was dropped when DrawnSingly
    // was set.
    EXPECT_EQ(ModelState::DrawnSingly, Holder().GetState().Flags);
    EXPECT_FALSE(Holder().GetState().GetEffectInstance(0)->IsBatched());
    // The batch learns of the loss through its own flag, while the renderer's mark covers the
    // batches as a whole.
    EXPECT_EQ(managers::InstanceMesh::InstanceLeft, batch->GetFlags());
    Holder().QueueSubsetsFiltered();
    EXPECT_EQ(2u, TakeQueued());
    // Once more changes nothing: the state is no longer batched.
    renderer_->SetInstancingMark(false);
    Holder().UpdateSkin();
    EXPECT_FALSE(renderer_->GetInstancingMark());
    // Takes DrawnSingly away again, which leaves no flag set; while it stays, the holder is kept
    // out of instance batches.
    Holder().ClearSkinUpdated();
    EXPECT_EQ(0u, Holder().GetState().Flags);
}

TEST_F(ObjectModelDrawing, GroupChangesOfABatchedStateMarkTheBatchesForRebuilding) {
    // Not batched: the batches are not concerned.
    Holder().SetGroupVisible(0, false);
    // The mark is tested once after both changes, so either of them setting it would fail the
    // test.
    Holder().SetGroupDamage(0, 0.5f);
    EXPECT_FALSE(renderer_->GetInstancingMark());

    boost::intrusive_ptr<managers::InstanceMesh> batch(new managers::InstanceMesh);
    Holder().GetState().GetEffectInstance(0)->SetBatched(batch.get());
    // The group was hidden and its damage set to 0.5 above, so showing it and going to 0.25 are
    // real changes. Switching group 0 with itself must set the mark too.
    const std::function<void()> changes[] = {
        [&] { Holder().SetGroupVisible(0, true); },
        [&] { Holder().SwitchGroups(0, 0); },
        [&] { Holder().SetGroupDamage(0, 0.25f); },
    };
    for (const auto& change : changes) {
        // The mark is cleared before each change; otherwise the first one to set it would hide a
        // later one that does not.
        renderer_->SetInstancingMark(false);
        change();
        EXPECT_TRUE(renderer_->GetInstancingMark());
    }
    // The batch is released when this body ends but the unit lives until TearDown, so the instance
    // is detached from it first.
    Holder().GetState().GetEffectInstance(0)->ResetBatch();
}

TEST_F(ObjectModelDrawing, TheHolderAddsItsInstancedSubsetsToABatch) {
    managers::InstancingManager manager;
    manager.BeginFrame();
    Holder().AddToInstanceBatch(manager);
    ASSERT_EQ(1u, manager.GetActiveMeshCount()) << "the instanced subset only";
    // The batch refers to the state's own effect instance, not to a copy, so what the batch does
    // to it shows in the model's state.
    EXPECT_EQ(Holder().GetState().GetEffectInstance(0), manager.GetActiveMesh(0).GetInstances()[0]);
    // Alone, and on a back end without instance streams: drawn singly.
    manager.Flush();
    // Flush empties the active list and also takes Batched off the state, so the holder is free to
    // be added again next frame.
    EXPECT_EQ(0u, manager.GetActiveMeshCount());
    EXPECT_EQ(0u, Holder().GetState().Flags & ModelState::Batched);

    // Drawn singly after its skin changed: not added.
    Holder().GetStateRef().Flags |= ModelState::DrawnSingly;
    manager.BeginFrame();
    Holder().AddToInstanceBatch(manager);
    EXPECT_EQ(0u, manager.GetActiveMeshCount());
}

TEST_F(ObjectModelDrawing, EnabledDamageZonesAreDrawnAsTranslucentGreyBoxes) {
    math::mat4x4 world;
    world.SetTranslation({5, 0, 0});
    Holder().SetWorldTransform(world);
    // State 0 switches off zone 1, which leaves zone 0, the box at height 1 expected below.
    Holder().SetDamageZoneState(1, 0);
    Holder().RenderDamageZones();
    ASSERT_EQ(1u, Renderer().Boxes.size());
    const QueueingRenderer::FilledBox& box = Renderer().Boxes[0];
    EXPECT_EQ(math::box({0, 1, 0}, {1, 1, 1}), box.Box);
    EXPECT_EQ(math::color4(0.7f, 0.7f, 0.7f, 0.2f), box.Fill);
    EXPECT_EQ(box.Fill, box.Line);
    EXPECT_EQ(world, box.World);
    // The instances draw through the same world matrix.
    EXPECT_EQ(world, Holder().GetState().GetEffectInstance(1)->GetWorldMatrix());

    // Without a model there is nothing to draw and no instance left.
    Holder().SetModel(nullptr);
    EXPECT_TRUE(Holder().GetState().EffectInstances.empty());
    Holder().RenderDamageZones();
    Holder().QueueSubsets();
    // The box list was not cleared, so the count staying at 1 means the second RenderDamageZones
    // added nothing.
    EXPECT_EQ(1u, Renderer().Boxes.size());
    EXPECT_EQ(0u, TakeQueued());
}

// Draws queued, instanced meshes batched and markers drawn by the game's passes.
struct PassCounts {
    // The first three count queued draws, the last counts active instanced meshes. The case table
    // fills them by position, so the order matters.
    std::size_t Render, Shadow, Lighting, Batched;
};

TEST_F(ObjectModelDrawing, APassDrawsTheModelOnlyWhileTheObjectIsOnTheMapAndShown) {
    managers::InstancingManager manager;
    // The queue is emptied after each pass, so a count belongs to that pass alone. Flush at the
    // end releases the lone batched instance, so the next case does not start with a batched
    // state.
    auto passes = [&] {
        PassCounts counts{};
        unit_->Render();
        counts.Render = TakeQueued();
        unit_->RenderShadow();
        counts.Shadow = TakeQueued();
        unit_->RenderLighting();
        counts.Lighting = TakeQueued();
        manager.BeginFrame();
        unit_->RenderToBatch(manager);
        counts.Batched = manager.GetActiveMeshCount();
        manager.Flush();
        return counts;
    };
    struct Case {
        const char* what;
        std::uint32_t objectFlags, renderFlags;
        PassCounts expected;
    };
    using namespace objects;
    // A drawn object gives 2 draws per pass, one for each subset, and 1 batched mesh, for the
    // instanced subset. Being in a container draws the object without kShown, while kRemoved stops
    // it even with kShown.
    const Case cases[] = {
        {"shown", 0, render_flags::kShown, {2, 2, 2, 1}},
        {"hidden", 0, 0, {0, 0, 0, 0}},
        {"hidden inside a container", object_flags::kInContainer, 0, {2, 2, 2, 1}},
        {"removed", object_flags::kRemoved, render_flags::kShown, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Both flag words are assigned rather than or-ed, so no bit is carried over from the case
        // before.
        unit_->GameObjectFlags = c.objectFlags;
        unit_->RenderFlags = c.renderFlags;
        const PassCounts counts = passes();
        EXPECT_EQ(c.expected.Render, counts.Render) << c.what;
        EXPECT_EQ(c.expected.Shadow, counts.Shadow) << c.what;
        EXPECT_EQ(c.expected.Lighting, counts.Lighting) << c.what;
        EXPECT_EQ(c.expected.Batched, counts.Batched) << c.what;
        EXPECT_TRUE(Renderer().Circles.empty()) << c.what;
    }
}

TEST_F(ObjectModelDrawing, AnObjectWithoutAModelDrawsOnlyAWhiteEditorMarker) {
    unit_->RenderFlags = objects::render_flags::kShown;
    // The two editor calls together queue 2 draws, as many as one pass over the two subsets, not
    // 4.
    unit_->RenderEditor();
    unit_->RenderEditorLighting();
    EXPECT_EQ(2u, TakeQueued()) << "the editor's passes draw the model";

    Holder().SetModel(nullptr);
    managers::InstancingManager manager;
    manager.BeginFrame();
    unit_->Render();
    unit_->RenderShadow();
    unit_->RenderLighting();
    unit_->RenderToBatch(manager);
    EXPECT_EQ(0u, TakeQueued());
    EXPECT_EQ(0u, manager.GetActiveMeshCount());
    EXPECT_TRUE(Renderer().Circles.empty());

    unit_->RenderEditor();
    unit_->RenderEditorLighting();
    // The four game passes above left no circle, so these two come from the two editor calls. They
    // are centred where SetUp placed the unit.
    ASSERT_EQ(2u, Renderer().Circles.size());
    for (const QueueingRenderer::Circle& circle : Renderer().Circles) {
        EXPECT_EQ(math::vec3(5, 0, 0), circle.Centre);
        EXPECT_EQ(0.5f, circle.Radius);
        EXPECT_EQ(8, circle.Segments);
        EXPECT_EQ(math::color4(1.0f, 1.0f, 1.0f, 1.0f), circle.Colour);
    }
}

TEST_F(ObjectModelDrawing, EachDebugFlagAddsItsOverlay) {
    using namespace objects;
    unit_->RenderFlags = render_flags::kShown;
    Holder().SetWorldTransform(unit_->GetCurrentMatrix());
    struct Case {
        const char* what;
        std::uint32_t debugFlags, objectFlags;
        std::size_t queued, lineVertices, boxes;
    };
    // A box needs both the debug flag and the object's kShowBox: the first and fourth cases have
    // one of them and draw nothing. Both damage zones start enabled, hence 2 boxes in the last
    // case.
    const Case cases[] = {
        {"none", 0, object_flags::kShowBox, 0, 0, 0},
        {"model pass", debug_flags::kDebugModelPass, 0, 2, 0, 0},
        {"radius circle", debug_flags::kDrawRadius, 0, 0, 16, 0},
        {"box not asked for by the object", debug_flags::kDrawBoxes, 0, 0, 0, 0},
        {"box", debug_flags::kDrawBoxes, object_flags::kShowBox, 0, 8, 0},
        {"damage zones", debug_flags::kDrawDamageZones, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        DebugFlags() = c.debugFlags;
        unit_->GameObjectFlags = c.objectFlags;
        map::DebugShapeBatch batch;
        // The shape batch is new for each case but the renderer lives through them all, so its
        // boxes have to be cleared by hand.
        Renderer().Boxes.clear();
        unit_->RenderDebugInfo(batch);
        EXPECT_EQ(c.queued, TakeQueued()) << c.what;
        // With no lines drawn there may be no mesh at all, so the list is checked before its first
        // element is read.
        const std::size_t lines = batch.GetLineMeshes().empty()
                                      ? 0
                                      : batch.GetLineMeshes()[0].GetVertexBuffer().GetSize();
        EXPECT_EQ(c.lineVertices, lines) << c.what;
        EXPECT_EQ(c.boxes, Renderer().Boxes.size()) << c.what;
    }
    // The debug pass of its own draws the model under the same flag only.
    DebugFlags() = debug_flags::kDrawRadius;
    unit_->RenderDebugPass();
    EXPECT_EQ(0u, TakeQueued());
    DebugFlags() = debug_flags::kDebugModelPass;
    unit_->RenderDebugPass();
    EXPECT_EQ(2u, TakeQueued());
}

// A unit's passes over its crew and passengers on seen seats and an object on its way out.
class UnitDrawing : public ::testing::Test {
protected:
    // The truck description is shared beyond one test, so the seat goes back to having no locator.
    // Done here, it happens even when an assertion ends the test early.
    void TearDown() override {
        unit_testing::UnitWorld::TruckDesc().CrewDescriptors[0].Locator = -1;
    }

    // Shown, with the two-subset model.
    template <class Object>
    static void Dress(Object& object) {
        object.GetModel().SetModel(TwoSubsetModel());
        // The flag is or-ed in, so whatever else the object was created with stays set.
        object.RenderFlags |= objects::render_flags::kShown;
    }

    // Declared before the world so that it is constructed first and destroyed last.
    engine_test::ProcessRenderer renderer_{new QueueingRenderer};
    unit_testing::UnitWorld world_;
};

TEST_F(UnitDrawing, CrewOnSeenSeatsAndALeavingObjectAreDrawnWithTheUnit) {
    // Locator 0 makes the crew seat a seen one, where -1 would hide its occupant as it does the
    // passenger below.
    unit_testing::UnitWorld::TruckDesc().CrewDescriptors[0].Locator = 0;
    auto truck = unit_testing::UnitWorld::MakeTruck();
    ASSERT_EQ(1u, truck->Crew.Members.size());
    auto passenger = unit_testing::UnitWorld::MakeSoldier();
    auto leaving = unit_testing::UnitWorld::MakeSoldier();
    truck->Passengers.Add(passenger, -1); // a seat without a locator: not seen
    // The object on its way out is found through the truck's towed slot, and clearing that slot
    // lets it go again.
    truck->SetTowed(leaving);
    Dress(*truck);
    Dress(*truck->Crew.Members[0]);
    Dress(*passenger);
    Dress(*leaving);
    render::RenderQueue& queue = *renderer_->GetRenderQueue();

    truck->Render();
    // Three objects of two subsets give 6 draws. The passenger is dressed too, so drawing it by
    // mistake would give 8.
    EXPECT_EQ(6u, queue.GetDrawItemCount()) << "the truck, its crew member, the leaving one";
    queue.Clear();
    truck->RenderShadow();
    EXPECT_EQ(6u, queue.GetDrawItemCount());
    queue.Clear();
    // The flag goes on the truck alone. The crew member and the leaving object are still shown, so
    // 0 draws proves that the truck's pass stops before reaching them.
    truck->GameObjectFlags |= objects::object_flags::kRemoved;
    truck->Render();
    EXPECT_EQ(0u, queue.GetDrawItemCount()) << "off the map, nothing of it";

    // The links between the truck and the others are undone while the world they were made in
    // still stands.
    truck->SetTowed(nullptr);
    truck->Passengers.Remove(passenger.get());
    truck->Crew.Clear();
}

class ShipDrawing : public ::testing::Test {
protected:
    engine_test::ProcessRenderer renderer_{new QueueingRenderer};
    sea_air_testing::SeaAirWorld world_;
};

TEST_F(ShipDrawing, TheTurretsAreDrawnWithTheShipUnlessItIsOffTheMap) {
    const auto ship =
        sea_air_testing::SeaAirWorld::Make<objects::Ship>(sea_air_testing::SeaAirWorld::kShip);
    // Stops the test here if the count is wrong, since both turrets are indexed below.
    ASSERT_EQ(ship->Turrets.Members.size(), 2u);
    // The ship's pointer is cast because a braced list in a range-for needs all its elements to be
    // of one type.
    for (objects::GameObject* object :
         {static_cast<objects::GameObject*>(ship.get()), ship->Turrets.Members[0].get(),
          ship->Turrets.Members[1].get()}) {
        object->GetModel().SetModel(TwoSubsetModel());
        object->RenderFlags |= objects::render_flags::kShown;
    }
    render::RenderQueue& queue = *renderer_->GetRenderQueue();

    ship->Render();
    // The ship and two turrets with two subsets each make 6 draws, though Render is called on the
    // ship alone.
    EXPECT_EQ(6u, queue.GetDrawItemCount()) << "the ship and its two turrets";
    queue.Clear();
    ship->RenderShadow();
    EXPECT_EQ(6u, queue.GetDrawItemCount());
    queue.Clear();
    ship->GameObjectFlags |= objects::object_flags::kRemoved;
    ship->Render();
    ship->RenderShadow();
    // One check covers both passes: the queue is not cleared between them, so a draw from either
    // would show.
    EXPECT_EQ(0u, queue.GetDrawItemCount()) << "off the map, nothing of it";
    ship->Turrets.Clear();
}

// The same world: a rail car is drawn only while it stands on the map (of 32 m round the
// origin).
class RailDrawing : public ShipDrawing {};

TEST_F(RailDrawing, ARailCarIsDrawnOnlyInsideTheMap) {
    // The small map lasts for this scope. The trees are built after it takes effect, so they fit
    // the reduced size.
    const map_test::ScopedMapParameters small(map_test::SmallPatches());
    map::GameMap::Instance().BuildTrees();
    const auto wagon =
        sea_air_testing::SeaAirWorld::Make<objects::Train>(sea_air_testing::SeaAirWorld::kWagon);
    wagon->GetModel().SetModel(TwoSubsetModel());
    wagon->RenderFlags |= objects::render_flags::kShown;
    render::RenderQueue& queue = *renderer_->GetRenderQueue();
    // A map of 32 m round the origin reaches 16 m each way, so 15 lies inside and 17 outside. The
    // edge itself is not tested.
    for (const float x : {15.0f, 17.0f}) {
        // The position is written straight into the current state, so the wagon is moved without
        // running any movement. It stays shown throughout, which leaves its place as the sole
        // difference between the two rounds.
        wagon->CurrentStateRef().Transformation.SetPosition({x, 0.0f, 0.0f});
        wagon->Render();
        EXPECT_EQ(queue.GetDrawItemCount(), x < 16.0f ? 2u : 0u) << x;
        queue.Clear();
    }
}

} // namespace
