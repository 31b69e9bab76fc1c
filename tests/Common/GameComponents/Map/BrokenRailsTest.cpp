// Explosions on a railway: the rail segment near the blast gets a broken-rails obstacle, once.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "GridBuilder.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;
namespace of = objects::object_flags;

// What the object world was asked to make.
struct RailsMade {
    std::wstring desc;
    math::vec3 position, up;
    float heading = 0.0f;
};

// One list shared by the maker, which is a plain function without access to the fixture, and the
// tests. It outlives a test, so the fixture's constructor empties it.
std::vector<RailsMade>& RailsRequests() {
    static std::vector<RailsMade> made;
    return made;
}

// When set, the maker throws instead of making an obstacle. The fixture resets it for the next
// test.
bool& RailsMakerFails() {
    static bool fails = false;
    return fails;
}

// An obstacle (category 2, fogged, leaf id 10) standing where it was asked.
map::MapObjectPtr MakeRailsObstacle(const std::wstring& desc, const math::vec3& position,
                                    const math::vec3& up, float heading) {
    // Throws before the request is recorded, so a failed attempt leaves the list as it was.
    if (RailsMakerFails()) throw std::runtime_error("no such desc");
    RailsRequests().push_back({desc, position, up, heading});
    // The id follows the number of requests, this one included: the first obstacle gets 101, the
    // second 102.
    FakeMapObjectPtr obstacle(new FakeMapObject(2, 100 + int(RailsRequests().size()), of::kFogged));
    obstacle->LeafId = 10;
    obstacle->At(position);
    return obstacle;
}

// A map of 128 m, its grid flat at 2 m in 4 m cells, a railway along z at x = 10 whose cells
// (column 18) have the rail bit.
class BrokenRailsTest : public ::testing::Test {
protected:
    BrokenRailsTest() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), 32, 4, 2.0f, [](map::Cell& cell, int column, int) {
            // Column 18 starts at 18 x 4 - 64 = 8 m and ends at 12 m, so the line at x = 10 runs
            // along its middle.
            if (column == 18) cell.Flags |= 0x1;
        });
        map_.GetSplines().Insert({7, {{10, 2, -20}, {10, 2, -10}, {10, 2, 0}, {10, 2, 10}}});
        RailsRequests().clear();
        RailsMakerFails() = false;
        map::SetObjectMaker(&MakeRailsObstacle);
    }
    // The maker is set outside the map object, so it is taken out again here and does not carry
    // over into other tests.
    ~BrokenRailsTest() override { map::SetObjectMaker(nullptr); }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // Members are built in this order and destroyed in reverse: the null object and the parameters
    // are in place before the map is made and outlive it.
    map_test::ScopedNullObject null_;
    map_test::ScopedMapParameters parameters_{Parameters()};
    map::GameMap map_;
};

TEST_F(BrokenRailsTest, TheFirstSegmentStartingNearTheBlastGetsAnObstacleAcrossIt) {
    // The blast is 1 m from the point at z = -10, inside the radius of 2. That point starts the
    // segment to z = 0, hence the middle at -5.
    ASSERT_TRUE(map_.BreakRails({10, 2, -9}, 2.0f));
    ASSERT_EQ(RailsRequests().size(), 1u);
    const RailsMade& made = RailsRequests().front();
    EXPECT_EQ(made.desc, L"Effects/ruins/broken_rails.dsc");
    EXPECT_EQ(made.position, (math::vec3{10, 2, -5})) << "the segment's middle on the ground";
    EXPECT_NEAR(made.heading, -math::HALF_PI, 1e-5f) << "a segment along +z";
    EXPECT_EQ(made.up, (math::vec3{0, 1, 0}));
    ASSERT_EQ(map_.GetAddedObjects().size(), 1u);

    // Once placed, an obstacle within half the radius keeps a second one away.
    map_.RegisterObject(map_.GetAddedObjects().front());
    EXPECT_TRUE(map_.BreakRails({10, 2, -9.5f}, 2.0f));
    // True came back without a second request: the result says the rails are broken, not that an
    // obstacle was added.
    EXPECT_EQ(RailsRequests().size(), 1u);
}

TEST_F(BrokenRailsTest, NothingBreaksAwayFromRailsOrFirstPoints) {
    const struct {
        const char* name;
        math::vec3 point;
        float radius;
    } cases[] = {
        {"a radius below 1", {10, 2, -10}, 0.5f},
        {"a cell without the rail bit, next to the line", {13, 2, -9}, 5.0f},
        {"beside a segment, far from its first point", {10, 2, 5}, 2.0f},
    };
    // The second point is about 3.2 m from a first point, inside its radius of 5, but x = 13 falls
    // in column 19. The third is 5 m from the nearest points, with a radius of 2.
    for (const auto& c : cases) {
        EXPECT_FALSE(map_.BreakRails(c.point, c.radius)) << c.name;
    }
    EXPECT_TRUE(RailsRequests().empty());
    EXPECT_TRUE(map_.GetAddedObjects().empty());
}

TEST_F(BrokenRailsTest, AnObstacleThatCannotBeMadeIsLoggedAndTheRailsCountAsBroken) {
    testing_support::LogCapture log;
    RailsMakerFails() = true;
    // The maker's exception must not leave BreakRails: it becomes a log line.
    EXPECT_TRUE(map_.BreakRails({10, 2, -9}, 2.0f));
    EXPECT_NE(log.Text().find("Can't create broken rails obstacle"), std::string::npos)
        << log.Text();
    EXPECT_TRUE(map_.GetAddedObjects().empty());
}

TEST_F(BrokenRailsTest, ASegmentAlongXStandsItsObstacleUpright) {
    map_.GetSplines().Clear();
    map_.GetSplines().Insert({8, {{9, 2, 30}, {20, 2, 30}}});
    // Row 23 covers z 28..32. The new line needs the rail bit in its cell, as the fixture marked
    // column 18 for the old line's sake.
    map_test::GridCell(map_.GetGridMap(), 18, 23).Flags |= 0x1;
    ASSERT_TRUE(map_.BreakRails({10, 2, 30}, 2.0f));
    ASSERT_EQ(RailsRequests().size(), 1u);
    EXPECT_EQ(RailsRequests().front().up, (math::vec3{0, 1, 0}));
    EXPECT_EQ(RailsRequests().front().heading, 0.0f);
}

} // namespace
