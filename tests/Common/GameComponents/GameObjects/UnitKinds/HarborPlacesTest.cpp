/*
 * Places a harbor with a made-up model on the map and checks its way point search, its choice of
 * an unload place and its editor drawing. The model's locators, named by number, become the harbor
 * desc's way points and unload places when the model is given, so a test that wants other locators
 * gives its model before making the harbor. Objects standing near the places are registered on the
 * map, where the harbor's search finds them. The drawing test swaps in a renderer that records
 * circles.
 */
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

// A harbor's side of docking: the way point a ship starts from, the free unload places among
// the objects standing on the map, and the circles the editor draws at its locators.
namespace {

using object_testing::ObjectWorld;
using objects::Harbor;
using sea_air_testing::SeaAirWorld;

// Way points 01 to 04 and 06 (06 is never reached), three unload places, the load place.
desc_testing::ModelShape PortShape() {
    desc_testing::ModelShape shape;
    // Positions are relative to the harbor. Way points 03 and 04 mirror each other at x 10 and -10
    // to allow a tie, and the second unload place is the harbor's own origin.
    shape.locators = {{L"locator_waypoint_01", -1, {0, 0, -30}},
                      {L"locator_waypoint_02", -1, {0, 0, -20}},
                      {L"locator_waypoint_03", -1, {10, 0, -10}},
                      {L"locator_waypoint_04", -1, {-10, 0, -10}},
                      {L"locator_waypoint_06", -1, {0, 0, 0}},
                      {L"locator_unload_01", -1, {2, 0, 0}},
                      {L"locator_unload_02", -1, {0, 0, 0}},
                      {L"locator_unload_03", -1, {-2, 0, 0}},
                      {L"locator_load", -1, {0, 0, 5}}};
    return shape;
}

class HarborPlaces : public ::testing::Test {
protected:
    HarborPlaces() {
        // The trees are built before anything is registered on the map.
        map::GameMap::Instance().BuildTrees();
        SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, PortShape());
        // Standers reach the search sphere with their boxes wherever they stand near the places.
        ObjectWorld::Desc(ObjectWorld::kTank).BoundingBox = math::box({}, {3, 3, 3});
    }
    // Takes the placed objects out of action before the map, a process-wide instance, is cleared
    // for the next test.
    ~HarborPlaces() override {
        for (const objects::GameObjectPtr& object : placed_)
            object->Deactivate();
        map::GameMap::Instance().Clear();
    }

    boost::intrusive_ptr<Harbor> PlaceHarbor(const math::vec3& at) {
        auto harbor = SeaAirWorld::Make<Harbor>(SeaAirWorld::kHarbor, at);
        OnMap(harbor);
        return harbor;
    }
    // Registers an object for the whole test and leaves the clean-up to the destructor. Objects
    // needed for one case only are registered and unregistered by that case.
    void OnMap(const objects::GameObjectPtr& object) {
        map::GameMap::Instance().RegisterObject(object);
        placed_.push_back(object);
    }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 256.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    map_test::ScopedMapParameters parameters_{Parameters()};
    SeaAirWorld world_;
    std::vector<objects::GameObjectPtr> placed_;
};

// With the harbor at (100, 0, 50) the way points lie at (x, z) = (100, 20), (100, 30), (110, 40)
// and (90, 40). The point (101, 28) is about 2.2 from the second and 8.1 from the first, so index
// 1 is returned. From (100, 42) the third and fourth are both about 10.2 away, and the lower index
// 2 wins.
TEST_F(HarborPlaces, TheNearestWayPointIsMeasuredOnTheWaterAndTheFirstWinsATie) {
    const auto harbor = PlaceHarbor({100, 0, 50});
    // Five way points are in the model, but the missing 05 ends the numbering, so 06 is not
    // counted. That is why a point right on 06 yields index 2 below.
    ASSERT_EQ(harbor->GetHarborDesc().WaypointCount, 4);
    struct Case {
        const char* what;
        math::vec3 point;
        int waypoint;
    };
    const Case cases[] = {
        {"far out at sea", {100, 0, -200}, 0},
        {"past the second", {101, 0, 28}, 1},
        {"high above the third", {111, 500, 40}, 2},
        {"beside the fourth", {88, 0, 41}, 3},
        {"as far from the third as from the fourth", {100, 0, 42}, 2},
        {"on the unreached sixth", {100, 0, 50}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harbor->FindNearestWaypoint(c.point), c.waypoint) << c.what;
}

TEST_F(HarborPlaces, AHarborWithoutWayPointsOrUnloadPlacesHasNone) {
    // An empty model replaces the port before the harbor is made, so no locators are found.
    SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, {});
    const auto bare = PlaceHarbor({});
    EXPECT_EQ(bare->FindNearestWaypoint({}), -1);
    // Even with true, which otherwise falls back on the first place, the answer is -1 when there
    // is no place to fall back on.
    EXPECT_EQ(bare->FindUnloadPlace(true), -1);
    EXPECT_EQ(bare->FindUnloadPlace(false), -1);
}

// Distance is measured without height, and exactly 1 is still free. A stander at (2.6, 2, 0.6) is
// 0.6 off the first place in both x and z, about 0.85, and takes it although it stands 2 higher.
// Categories 1 and 3 are passed over, while 0 and 2 take a place.
TEST_F(HarborPlaces, AnUnloadPlaceIsTakenByAnyObjectButEffectsAndBridgesWithinOne) {
    const auto harbor = PlaceHarbor({});
    // The list holds locator indices of the model, not 0, 1, 2. The cases count places from 0 and
    // are translated through it.
    const std::vector<int>& places = harbor->GetHarborDesc().UnloadLocators;
    ASSERT_EQ(places.size(), 3u);
    struct Stander {
        math::vec3 at;
        std::int32_t category;
    };
    struct Case {
        const char* what;
        std::vector<Stander> standers;
        // Expected from FindUnloadPlace(false), which gives up when every place is taken.
        int freeWithout; // index of the free place, -1 for none
        // Expected from FindUnloadPlace(true), which then answers with the first place; the two
        // differ only in the last case.
        int freeWith;
    };
    // The harbor stands on the second place itself and does not take it.
    const Case cases[] = {
        {"nobody", {}, 0, 0},
        {"one at 1.0 beside the first", {{{3, 0, 0}, 0}}, 0, 0},
        {"one at 0.9 beside the first", {{{2.9f, 0, 0}, 0}}, 1, 1},
        {"0.85 off diagonally and higher up", {{{2.6f, 2, 0.6f}, 0}}, 1, 1},
        {"an effect on the first", {{{2, 0, 0}, 1}}, 0, 0},
        {"a bridge on the first", {{{2, 0, 0}, 3}}, 0, 0},
        {"a mine on the first", {{{2, 0, 0}, 2}}, 1, 1},
        {"the first two taken", {{{2, 0, 0}, 0}, {{0, 0, 0.5f}, 0}}, 2, 2},
        {"all taken", {{{2, 0, 0}, 0}, {{0, 0, 0.5f}, 0}, {{-2, 0, -0.5f}, 0}}, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<objects::GameObjectPtr> standers;
        for (const Stander& stander : c.standers) {
            standers.push_back(ObjectWorld::MakeUnit(stander.at));
            // The category is set before the stander goes on the map, so it is registered as the
            // kind the case describes.
            standers.back()->Category = stander.category;
            map::GameMap::Instance().RegisterObject(standers.back());
        }
        const auto place = [&](int index) { return index < 0 ? -1 : places[index]; };
        EXPECT_EQ(harbor->FindUnloadPlace(false), place(c.freeWithout)) << c.what;
        EXPECT_EQ(harbor->FindUnloadPlace(true), place(c.freeWith)) << c.what;
        // Without this the standers would still take their places in the next case.
        for (const objects::GameObjectPtr& stander : standers)
            map::GameMap::Instance().UnregisterObject(*stander);
    }
}

// The console back end keeping the circles it is asked to draw.
class CircleRecorder : public render::ConsoleRenderer {
public:
    struct Circle {
        math::vec3 Centre, Axis;
        float Radius;
        std::int32_t Segments;
        math::color4 Colour;
        math::mat4x4 World;
    };
    // Keeps the arguments in call order and draws nothing, so the test can check the order as well
    // as the values.
    void AuxDrawCircle(const math::vec3& centre, const math::vec3& axis, float radius,
                       std::int32_t segments, const math::color4& colour,
                       const math::mat4x4& world) override {
        Circles.push_back({centre, axis, radius, segments, colour, world});
    }
    std::vector<Circle> Circles;
};

TEST_F(HarborPlaces, TheEditorCirclesEveryLocatorOfAShownHarbor) {
    engine_test::ProcessRenderer process(new CircleRecorder);
    // The cast holds because the renderer installed on the line before is a CircleRecorder.
    auto& recorder = static_cast<CircleRecorder&>(*::GetRenderer());
    const auto harbor = PlaceHarbor({40, 0, -40});
    harbor->RenderFlags |= objects::render_flags::kPickable;
    harbor->RenderEditor();

    const math::color4 waypoint(1.0f, 0.2f, 0.7f, 1.0f), unload(1.0f, 0.7f, 0.2f, 1.0f),
        load(0.2f, 1.0f, 0.2f, 1.0f);
    // Centres are in the harbor's own space and do not contain its position (40, 0, -40); that
    // comes in through the world matrix checked below. The order is way points, unload places,
    // load place, and way point 06 gets no circle.
    const struct {
        math::vec3 centre;
        float radius;
        math::color4 colour;
    } expected[] = {{{0, 0, -30}, 2.5f, waypoint},  {{0, 0, -20}, 2.5f, waypoint},
                    {{10, 0, -10}, 2.5f, waypoint}, {{-10, 0, -10}, 2.5f, waypoint},
                    {{2, 0, 0}, 2.5f, unload},      {{0, 0, 0}, 2.5f, unload},
                    {{-2, 0, 0}, 2.5f, unload},     {{0, 0, 5}, 3.5f, load}};
    // Stops the test on a wrong count, as the loop reads the recorded circles by the index of the
    // expected ones.
    ASSERT_EQ(recorder.Circles.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const CircleRecorder::Circle& circle = recorder.Circles[i];
        EXPECT_EQ(circle.Centre, expected[i].centre) << i;
        EXPECT_EQ(circle.Axis, math::vec3(0, 1, 0)) << i;
        EXPECT_EQ(circle.Radius, expected[i].radius) << i;
        EXPECT_EQ(circle.Segments, 6) << i;
        EXPECT_EQ(circle.Colour, expected[i].colour) << i;
        EXPECT_EQ(circle.World, harbor->GetCurrentMatrix()) << i;
    }

    // Not pickable, or removed: no circles.
    recorder.Circles.clear();
    harbor->RenderFlags &= ~objects::render_flags::kPickable;
    harbor->RenderEditor();
    // Pickable again, so that only the removed flag can keep the second call from drawing.
    harbor->RenderFlags |= objects::render_flags::kPickable;
    harbor->GameObjectFlags |= objects::object_flags::kRemoved;
    harbor->RenderEditor();
    EXPECT_TRUE(recorder.Circles.empty());
}

} // namespace
