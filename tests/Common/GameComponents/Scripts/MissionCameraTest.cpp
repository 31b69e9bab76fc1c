// The mission's camera over a map: placed above the ground under the origin, kept at a
// distance from the ground it looks at and with its looked-at point inside the map.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../Map/FlatTestPatch.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Scripts/Mission.h"

namespace {

// A map of 256 m in one leaf, and a 32 x 32 grid of 8 m cells at 2 m.
class MissionCameraTest : public ::testing::Test {
protected:
    MissionCameraTest() : saved_(map::MapInfo::Instance()) {
        map::MapInfoData data;
        data.MapSize = 256.0f;
        data.PatchSize = 256.0f;
        map::MapInfo::Instance().SetData(data);
        map::MapInfo::Instance().UpdateDerived();
        renderer_ = CreateRenderer(render::ConsoleRendererKind);
        mission_ = std::make_unique<Mission>();
        map::GameMap& map = map::GameMap::Instance();
        map.Clear();
        map.BuildTrees();
        map::GridMap& grid = map.GetGridMap();
        grid.SetMapSize(256);
        map::GridMap::Grid& g = grid.GetGrid();
        g.Dimension = 32;
        g.CellSize = 8;
        g.PatchCount = 1;
        g.PatchSize = 32;
        g.Cells.assign(1, std::vector<map::Cell>(32 * 32));
        for (map::Cell& cell : g.Cells[0])
            cell.MinHeight = cell.MaxHeight = 200;
    }
    ~MissionCameraTest() override {
        mission_.reset();
        map::GameMap::Instance().Clear();
        map::GameMap::Instance().GetGridMap().Clear();
        map::GameMap::Instance().ClearFlags(map::MapLoaded);
        DeleteRenderer();
        map::MapInfo::Instance() = saved_;
    }
    void PutGround(float height) {
        map::MapLeaf& leaf = map::GameMap::Instance().GetPatchTree().GetLeaf(0);
        leaf.Patch = std::make_unique<map_test::FlatTestPatch>(height);
        leaf.State = map::StateResident;
        leaf.Temporary = 0;
    }
    map::MapCamera& Camera() { return mission_->GetCamera(); }
    void LookDownFrom(const math::vec3& eye, const math::vec3& dir) {
        Camera().SetView(eye, math::Normalized(dir), math::vec3(0, 0, 1));
        Camera().Update();
    }

    map::MapInfo saved_;
    render::Renderer* renderer_ = nullptr;
    std::unique_ptr<Mission> mission_;
};

TEST_F(MissionCameraTest, DistanceToTheGroundIsBroughtIntoTheZoomRange) {
    // Straight down onto the grid's ground at 2 m: the zoom range is 60..110.
    struct Case {
        const char* name;
        float eyeHeight;
        Mission::CameraDistance mode;
        float expectedDistance;
    };
    const Case cases[] = {
        {"too near", 50.0f, Mission::CameraDistance::KeepInside, 60.0f},
        {"too far", 300.0f, Mission::CameraDistance::KeepInside, 110.0f},
        {"within, kept", 82.0f, Mission::CameraDistance::KeepInside, 80.0f},
        // The zoom position 0.5 aims at 85: 40 % of the way from 80.
        {"within, drawn toward the aim", 82.0f, Mission::CameraDistance::Smooth, 82.0f},
    };
    Camera().SetZoomPosition(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookDownFrom(math::vec3(3, c.eyeHeight, -5), math::vec3(0, -1, 0));
        EXPECT_FALSE(mission_->KeepCameraDistance(c.mode));
        EXPECT_NEAR(Camera().Eye.y - 2.0f, c.expectedDistance, 1e-3f);
        EXPECT_NEAR(Camera().Eye.x, 3.0f, 1e-4f);
        EXPECT_NEAR(Camera().Dir.y, -1.0f, 1e-6f);
    }
    // Looking up meets no ground.
    LookDownFrom(math::vec3(3, 50, -5), math::vec3(0, 1, 0.1f));
    EXPECT_TRUE(mission_->KeepCameraDistance(Mission::CameraDistance::KeepInside));
    EXPECT_NEAR(Camera().Eye.y, 50.0f, 1e-4f);
}

TEST_F(MissionCameraTest, LookedAtPointIsKeptInsideTheMapLessTheBorder) {
    PutGround(5.0f);
    // Looking at (120, 5, 0): 2 m beyond the border of 10 at x 118.
    LookDownFrom(math::vec3(120, 65, -40), math::vec3(0, -60, 40));
    mission_->SetCameraChanged(false);
    EXPECT_FALSE(mission_->KeepCameraInsideMap());
    EXPECT_NEAR(Camera().Eye.x, 118.0f, 1e-3f);
    EXPECT_NEAR(Camera().Eye.z, -40.0f, 1e-3f);
    EXPECT_TRUE(mission_->IsCameraChanged());
    // Inside: nothing moves.
    mission_->SetCameraChanged(false);
    EXPECT_FALSE(mission_->KeepCameraInsideMap());
    EXPECT_NEAR(Camera().Eye.x, 118.0f, 1e-3f);
    EXPECT_FALSE(mission_->IsCameraChanged());
}

TEST_F(MissionCameraTest, ConstrainCameraAppliesTheStepsItsBoundsSelect) {
    namespace cb = map::camera_bounds;
    PutGround(5.0f);
    // Looking at (120, 5, 0), 2 m beyond the border at x 118, from 216 m away along
    // (0, -3, 2); or straight down from 87 m over (0, 5, 0), within the zoom range 60..110.
    const math::vec3 slantEye(120, 185, -120);
    const math::vec3 slantDir = math::Normalized(math::vec3(0, -180, 120));
    struct Case {
        const char* name;
        std::int32_t bounds;
        bool slant;
        bool expected;
        float lookedAtX;
        float distance;
    };
    const Case cases[] = {
        {"free: nothing", cb::kFree | cb::kKeepDistance | cb::kKeepInsideMap, true, true, 120.0f,
         216.333f},
        {"no step", 0, true, true, 120.0f, 216.333f},
        {"inside the map", cb::kKeepInsideMap, true, true, 118.0f, 216.333f},
        {"distance", cb::kKeepDistance, true, true, 120.0f, 110.0f},
        {"both", cb::kKeepInsideMap | cb::kKeepDistance, true, true, 118.0f, 110.0f},
        {"distance kept within the range", cb::kKeepDistance, false, true, 0.0f, 82.0f},
        // The zoom position 0.5 aims at 85: 40 % of the way from 82.
        {"distance smoothed", cb::kKeepDistance | cb::kSmoothDistance, false, true, 0.0f, 83.2f},
        {"smoothing alone does nothing", cb::kSmoothDistance, false, true, 0.0f, 82.0f},
    };
    Camera().SetZoomPosition(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map::MapCameraSettings settings = Camera().GetSettings();
        settings.Bounds = c.bounds;
        Camera().SetSettings(settings, 1.0f);
        if (c.slant) {
            Camera().SetView(slantEye, slantDir, math::vec3(0, 0, 1));
            Camera().Update();
        } else {
            LookDownFrom(math::vec3(0, 87, 0), math::vec3(0, -1, 0));
        }
        EXPECT_EQ(mission_->ConstrainCamera(), c.expected);
        math::vec3 ground;
        ASSERT_TRUE(map::GameMap::Instance().IntersectRay(math::ray(Camera().Eye, Camera().Dir),
                                                          ground, map::IntersectMode::Nearest));
        EXPECT_NEAR(ground.x, c.lookedAtX, 1e-2f);
        EXPECT_NEAR(math::Length(ground - Camera().Eye), c.distance, 1e-2f);
    }

    // Looking away from the ground: the distance step finds nothing to measure against.
    map::MapCameraSettings settings = Camera().GetSettings();
    settings.Bounds = cb::kKeepDistance;
    Camera().SetSettings(settings, 1.0f);
    LookDownFrom(math::vec3(0, 87, 0), math::vec3(0, 1, 0.1f));
    EXPECT_FALSE(mission_->ConstrainCamera());
    settings.Bounds = cb::kKeepInsideMap | cb::kKeepDistance;
    Camera().SetSettings(settings, 1.0f);
    EXPECT_FALSE(mission_->ConstrainCamera());
}

TEST_F(MissionCameraTest, PlacedAboveTheGroundUnderTheOriginOnceTheMapIsLoaded) {
    PutGround(5.0f);
    // Not loaded yet: the orbit around the origin.
    mission_->InitCameraPosition(false);
    EXPECT_NEAR(math::Length(Camera().Eye), 30.0f, 1e-3f);

    map::GameMap::Instance().SetFlags(map::MapLoaded);
    mission_->SetCameraChanged(false);
    mission_->InitCameraPosition(false);
    // The orbit around (0, 5, 0) at 30 m, then drawn out to the nearest zoom distance.
    const math::vec3 ground(0, 5, 0);
    EXPECT_NEAR(math::Length(Camera().Eye - ground), 60.0f, 1e-2f);
    EXPECT_NEAR(Camera().Dir.y, -std::cos(math::PI / 6.0f), 1e-5f);
    const math::vec3 back = math::Normalized(Camera().Eye - ground);
    EXPECT_NEAR(math::Dot(back, Camera().Dir), -1.0f, 1e-5f);
    EXPECT_TRUE(mission_->IsCameraChanged());

    // A free camera keeps its orbit.
    map::MapCameraSettings settings = Camera().GetSettings();
    settings.Bounds = map::camera_bounds::kFree;
    Camera().SetSettings(settings, 1.0f);
    mission_->InitCameraPosition(false);
    EXPECT_NEAR(math::Length(Camera().Eye - ground), 30.0f, 1e-3f);
    EXPECT_TRUE(mission_->ConstrainCamera());
}

} // namespace
