// The fogged objects found by place: every query of the object index against a plain scan of
// every object, on random worlds of units, high shells, objects across the map edge and wide
// boxes, before and after random moves.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map::GameMap;
using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;
namespace of = objects::object_flags;

// A map of 256 m: 8 x 8 object leaves.
map::MapInfoData FoggedIndexParameters() {
    map::MapInfoData data;
    data.MapSize = 256.0f;
    data.PatchSize = 32.0f;
    data.SeaLevel = 0.0f;
    data.DefGroundLevel = 2.0f;
    data.MaxHeight = 400.0f;
    return data;
}

constexpr float kFiHalfMap = 128.0f;

std::vector<std::int32_t> FiIds(const objects::MapObjectList& list) {
    std::vector<std::int32_t> ids;
    for (const map::MapObjectPtr& object : list)
        ids.push_back(object->Id);
    return ids;
}

class FoggedIndexTest : public ::testing::Test {
protected:
    FoggedIndexTest() { map_.BuildTrees(); }

    float Uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    math::vec3 OnTheMap(float y = 0.0f) {
        return {Uniform(-kFiHalfMap, kFiHalfMap), y, Uniform(-kFiHalfMap, kFiHalfMap)};
    }

    // Fogged: units with spheres wider than their boxes, shells 300 m up, ruins, supplies and
    // mines, some across or beyond the map edge, some spanning many leaves; standing: houses,
    // stands and trees wholly on the map (the leaves hold them as before).
    void MakeWorld(std::int32_t count) {
        objects::MapObjectList later;
        for (std::int32_t id = 1; id <= count; ++id) {
            FakeMapObjectPtr object;
            const int kind = Pick(0, 9);
            if (kind <= 5) {
                const bool unit = kind <= 2;
                const bool shell = kind == 3;
                object = new FakeMapObject(unit ? 0 : shell ? 1 : 2, id, of::kFogged);
                object->LeafId = kind == 4 ? descs::kRuinLeaf : kind == 5 ? descs::kSupplyLeaf : 1;
                object->At(FoggedPlace(shell), Uniform(-3.0f, 3.0f));
                object->WithBox(FoggedHalf(), {0, Uniform(0.0f, 1.0f), 0});
                if (unit || Pick(0, 3) == 0) object->SphereRadius = Uniform(0.0f, 6.0f);
            } else {
                object = new FakeMapObject(Pick(3, 6), id);
                const math::vec3 half{Uniform(0.5f, 6.0f), Uniform(0.5f, 8.0f),
                                      Uniform(0.5f, 6.0f)};
                object->At(OnTheMap() * ((kFiHalfMap - 10.0f) / kFiHalfMap), Uniform(-3.0f, 3.0f));
                object->WithBox(half, {0, half.y, 0});
            }
            object->HitPart = id;
            objects_.push_back(object);
            // Half of them as a loaded mission's list, the others one by one.
            if (id % 2 == 0) {
                later.push_back(object);
            } else {
                map_.RegisterObject(object);
            }
        }
        map_.RegisterObjects(later);
        // RegisterObjects empties the all-objects set first: the others again.
        for (const FakeMapObjectPtr& object : objects_)
            if (object->Id % 2 != 0) map_.RegisterObject(object);
    }

    math::vec3 FoggedPlace(bool shell) {
        switch (Pick(0, 5)) {
            case 0: // across the map edge, or beyond it
                return {Pick(0, 1) ? kFiHalfMap + Uniform(-8.0f, 20.0f)
                                   : -kFiHalfMap + Uniform(-20.0f, 8.0f),
                        shell ? 300.0f : 0.0f, Uniform(-kFiHalfMap, kFiHalfMap)};
            default:
                return OnTheMap(shell ? 300.0f + Uniform(-5.0f, 5.0f) : Uniform(-2.0f, 2.0f));
        }
    }

    math::vec3 FoggedHalf() {
        switch (Pick(0, 7)) {
            case 0: // several leaves
                return {Uniform(20.0f, 50.0f), 2.0f, Uniform(1.0f, 40.0f)};
            case 1: // more than a few leaves
                return {Uniform(70.0f, 140.0f), 2.0f, Uniform(1.0f, 3.0f)};
            default:
                return {Uniform(0.3f, 3.0f), Uniform(0.3f, 3.0f), Uniform(0.3f, 3.0f)};
        }
    }

    // Some of every kind move; fogged ones anywhere, standing ones on the map.
    void MoveSome() {
        for (const FakeMapObjectPtr& object : objects_) {
            if (Pick(0, 2) != 0) continue;
            const math::vec3 at = object->GetCurrentMatrix().GetTranslation();
            const math::vec3 step = Pick(0, 3) == 0
                                        ? math::vec3(Uniform(-150, 150), 0, Uniform(-150, 150))
                                        : math::vec3(Uniform(-20, 20), 0, Uniform(-20, 20));
            math::vec3 to = at + step;
            if (!object->IsFogged()) {
                to.x = std::clamp(to.x, -kFiHalfMap + 10.0f, kFiHalfMap - 10.0f);
                to.z = std::clamp(to.z, -kFiHalfMap + 10.0f, kFiHalfMap - 10.0f);
            }
            object->NextAt(to, Uniform(-3.0f, 3.0f));
            map_.MoveObject(*object);
            object->ApplyChanges();
        }
    }

    // Some of every kind step up to reach in x and z; snapped, each lands with x or z on a
    // leaf edge (a multiple of 32 m), or a hair beside it.
    void StepSome(float reach, bool snapped) {
        for (const FakeMapObjectPtr& object : objects_) {
            if (Pick(0, 2) != 0) continue;
            math::vec3 to = object->GetCurrentMatrix().GetTranslation() +
                            math::vec3(Uniform(-reach, reach), 0, Uniform(-reach, reach));
            if (snapped) {
                float& along = Pick(0, 1) ? to.x : to.z;
                along = 32.0f * std::round(along / 32.0f) +
                        Uniform(-1.0f, 1.0f) * 1.0e-3f * static_cast<float>(Pick(0, 1));
            }
            if (!object->IsFogged()) {
                to.x = std::clamp(to.x, -kFiHalfMap + 10.0f, kFiHalfMap - 10.0f);
                to.z = std::clamp(to.z, -kFiHalfMap + 10.0f, kFiHalfMap - 10.0f);
            }
            object->NextAt(to, object->GetCurrentHeading());
            map_.MoveObject(*object);
            object->ApplyChanges();
        }
    }

    // The plain answer: every indexed object the test admits, by id.
    template <class Test>
    std::vector<std::int32_t> Scan(std::int32_t first, std::int32_t last, const Test& test) {
        objects::MapObjectList found;
        for (const map::MapObjectPtr& object : map_.GetAllObjects().GetObjectsById())
            if (objects::ObjectSet::InCategories(first, last, object->Category) && test(*object))
                objects::InsertById(found, object);
        return FiIds(found);
    }

    std::int32_t PickCategory() {
        const int value = Pick(-1, 6);
        return value < 0 ? GameMap::kAllCategories : value;
    }

    math::vec3 QueryPoint() {
        return {Uniform(-kFiHalfMap - 30.0f, kFiHalfMap + 30.0f), Uniform(-5.0f, 310.0f),
                Uniform(-kFiHalfMap - 30.0f, kFiHalfMap + 30.0f)};
    }

    // Queries of every kind, each against the scan.
    void CheckQueries(int rounds) {
        objects::MapObjectList found;
        for (int i = 0; i < rounds; ++i) {
            SCOPED_TRACE(i);
            const math::vec3 centre = QueryPoint();
            const float radius = Pick(0, 5) == 0 ? Uniform(40.0f, 150.0f) : Uniform(0.0f, 25.0f);
            const std::int32_t first = PickCategory();
            const std::int32_t last = PickCategory();
            const auto touches = [&](const map::MapObject& object) {
                return object.GetBoundingBox().OverlapsSphere(
                    centre.Transformed(object.GetCurrentInverse()), radius);
            };
            map_.FindObjects(centre, radius, found, first, last);
            EXPECT_EQ(FiIds(found), Scan(first, last, touches)) << "FindObjects";

            map_.FindObjectsTouchingSphere(centre, radius, found, nullptr);
            EXPECT_EQ(FiIds(found), Scan(GameMap::kAllCategories, GameMap::kAllCategories, touches))
                << "FindObjectsTouchingSphere";

            map_.FindObjectsInSphere(centre, radius, found);
            for (const map::MapObjectPtr& object : found)
                EXPECT_EQ(object->Category, 0) << "FindObjectsInSphere gave object " << object->Id;
            const std::vector<std::int32_t> units = Scan(0, 0, [&](const map::MapObject& object) {
                math::vec3 c;
                float r = 0.0f;
                if (!object.GetBoundingSphere(c, r)) return false;
                return (c - centre).LengthSquared() <= (r + radius) * (r + radius) + math::EPSILON;
            });
            EXPECT_EQ(FiIds(found), units) << "FindObjectsInSphere";

            // A test that asks the map again, around each unit, while the query walks its lists.
            objects::MapObjectList inner;
            map_.CollectUnits(centre, radius, found, [&](const map::MapObject& unit) {
                map_.FindObjects(unit.GetCurrentMatrix().GetTranslation(), 30.0f, inner,
                                 GameMap::kAllCategories, GameMap::kAllCategories);
                return true;
            });
            EXPECT_EQ(FiIds(found), units) << "CollectUnits asking the map again";

            const math::box box(
                centre, {Uniform(0.0f, 30.0f), Uniform(0.0f, 200.0f), Uniform(0.0f, 30.0f)});
            map_.FindObjectsInBox(box, found, first, last);
            EXPECT_EQ(FiIds(found),
                      Scan(first, last,
                           [&](const map::MapObject& object) {
                               return box.OverlapsTransformed(object.GetBoundingBox(),
                                                              object.GetCurrentMatrix());
                           }))
                << "FindObjectsInBox";

            map::ObjectCoverFilter filter;
            filter.Box = math::box({centre.x, 0.0f, centre.z}, {2.0f, 1.0e7f, 2.0f});
            map_.FindObjectsFiltered(filter, found);
            EXPECT_EQ(FiIds(found),
                      Scan(GameMap::kAllCategories, GameMap::kAllCategories,
                           [&](const map::MapObject& object) {
                               return filter.Accepts(object) &&
                                      filter.Box.OverlapsTransformed(object.GetBoundingBox(),
                                                                     object.GetCurrentMatrix());
                           }))
                << "FindObjectsFiltered";

            // From above or below everything: a segment starting inside a box may end behind
            // its start, and then the order of the tests decides.
            const math::vec3 from{centre.x, Pick(0, 1) ? 350.0f : -50.0f, centre.z};
            CheckRay(from, Pick(0, 3) == 0
                               ? QueryPoint()
                               : centre + math::vec3(Uniform(-60, 60), 0.0f, Uniform(-60, 60)));
        }
    }

    // The nearest object hit along the segment, ruins let through. (Boxes standing on the
    // same plane tie: then any of them will do.)
    void CheckRay(const math::vec3& from, const math::vec3& to) {
        const auto distanceTo = [&](const map::MapObject& object) {
            int part = -1;
            math::vec3 point;
            if (object.GetLeafId() == descs::kRuinLeaf ||
                !object.HitTestParts(from, to, part, point))
                return math::MAX_FLOAT;
            return (point - from).Length();
        };
        float best = math::MAX_FLOAT;
        for (const map::MapObjectPtr& object : map_.GetAllObjects().GetObjects())
            best = std::min(best, distanceTo(*object));
        math::vec3 end = to;
        map::MapObjectPtr hit;
        int part = -1;
        const bool any = map_.Raycast(from, end, hit, part, map::NearTrees::Hit);
        EXPECT_EQ(any, best < math::MAX_FLOAT) << "Raycast";
        if (any) { EXPECT_NEAR(distanceTo(*hit), best, 1.0e-3f) << "Raycast hit " << hit->Id; }
    }

    // The buckets hold the fogged set, no more and no less.
    void CheckBuckets() {
        const objects::ObjectSet& fogged = map_.GetFoggedObjects();
        EXPECT_EQ(map_.GetFoggedBuckets().GetSize(), fogged.GetSize());
        for (const map::MapObjectPtr& object : fogged.GetObjects())
            EXPECT_TRUE(map_.GetFoggedBuckets().Contains(*object)) << object->Id;
    }

    map_test::ScopedNullObject null_;
    map_test::ScopedMapParameters parameters_{FoggedIndexParameters()};
    GameMap map_;
    std::mt19937 random_;
    std::vector<FakeMapObjectPtr> objects_;
};

TEST_F(FoggedIndexTest, EveryQueryAnswersAsAScanOfAllObjectsBeforeAndAfterMoves) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        random_.seed(seed);
        map_.Clear();
        map_.BuildTrees();
        objects_.clear();
        MakeWorld(400);
        CheckBuckets();
        CheckQueries(150);
        MoveSome();
        CheckBuckets();
        CheckQueries(150);
        // Half of them leave; the buckets let go of the fogged ones with the set.
        for (std::size_t i = 0; i < objects_.size(); i += 2)
            map_.UnregisterObject(*objects_[i]);
        CheckBuckets();
        CheckQueries(50);
    }
}

// Scenes of moves and removals, each checked against the scan after every round: steps that
// keep an object within its leaves (the copies of its place the index keeps must follow it),
// steps onto leaf edges, tall objects raising the leaves and leaves narrowing again once
// objects left and the refresh came by.
TEST_F(FoggedIndexTest, ScenesOfMovesAndRemovalsAnswerAsAScan) {
    const struct {
        const char* name;
        unsigned seed;
        float reach;
        bool snapped;
        int leaveEvery; // 0: none leave
        int refreshes;
    } scenes[] = {
        {"small steps within the leaves", 11, 1.5f, false, 0, 0},
        {"steps onto leaf edges", 12, 24.0f, true, 0, 0},
        {"long steps, some leave", 13, 90.0f, false, 3, 0},
        {"some leave, the leaves narrow", 14, 6.0f, true, 2, 400},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        random_.seed(scene.seed);
        map_.Clear();
        map_.BuildTrees();
        objects_.clear();
        MakeWorld(300);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            StepSome(scene.reach, scene.snapped);
            if (scene.leaveEvery > 0) {
                std::vector<FakeMapObjectPtr> staying;
                for (std::size_t i = 0; i < objects_.size(); ++i) {
                    if (i % scene.leaveEvery == 0) {
                        map_.UnregisterObject(*objects_[i]);
                    } else {
                        staying.push_back(objects_[i]);
                    }
                }
                objects_ = staying;
            }
            for (int i = 0; i < scene.refreshes; ++i)
                map_.RefreshObjectLeaves();
            CheckBuckets();
            CheckQueries(60);
        }
    }
}

// Points on random segments, each the corner of a small object: every one is collected along
// the segment, whatever leaves it crosses and wherever it crosses them.
TEST_F(FoggedIndexTest, ASegmentCollectsTheBucketsOfEveryPointOnItsTrack) {
    map::FoggedBuckets buckets;
    buckets.Reset(math::box({0, 0, 0}, {kFiHalfMap, 10, kFiHalfMap}), 8);
    std::vector<FakeMapObjectPtr> markers;
    for (std::int32_t id = 1; id <= 64; ++id)
        markers.emplace_back(new FakeMapObject(0, id, of::kFogged));
    map::FoggedBuckets::EntryList near;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const math::vec3 from = OnTheMap(Uniform(-10, 10));
        // Long, short, along an axis and beyond the edge.
        math::vec3 to = Pick(0, 1) ? OnTheMap() : from + math::vec3(Uniform(-40, 40), 0, 0);
        if (Pick(0, 4) == 0) to = from + (to - from) * 2.0f;
        for (const FakeMapObjectPtr& marker : markers) {
            const math::vec3 p = from + (to - from) * Uniform(0.0f, 1.0f);
            const float side = Pick(0, 1) ? 0.01f : 0.0f;
            buckets.Place(*marker, {p.x, p.z, p.x + side, p.z + side});
        }
        if (!buckets.CollectAlong(from, to, 0.1f, near)) continue; // the whole set, then
        EXPECT_EQ(near.size(), markers.size());
    }

    // Rectangles: every object whose rectangle meets the query's, once.
    const auto holds = [&near](const map::MapObject& object) {
        return std::count_if(near.begin(), near.end(), [&](const map::FoggedBuckets::Entry& e) {
            return e.Object == &object;
        });
    };
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const math::vec3 c = OnTheMap();
        const map::GroundRect query{c.x, c.z, c.x + Uniform(0, 70), c.z + Uniform(0, 70)};
        std::vector<bool> meets;
        for (const FakeMapObjectPtr& marker : markers) {
            const math::vec3 p = OnTheMap();
            const map::GroundRect rect{p.x, p.z, p.x + Uniform(0, 80), p.z + Uniform(0, 8)};
            buckets.Place(*marker, rect);
            meets.push_back(rect.Overlaps(query));
        }
        ASSERT_TRUE(buckets.CollectUnder(query, near));
        for (std::size_t m = 0; m < markers.size(); ++m) {
            const auto count = holds(*markers[m]);
            EXPECT_LE(count, 1);
            if (meets[m]) { EXPECT_EQ(count, 1) << m; }
        }
    }
    // A rectangle over most of the map: the whole set is cheaper.
    EXPECT_FALSE(buckets.CollectUnder({-100, -100, 100, 100}, near));
}

TEST_F(FoggedIndexTest, BucketsFollowTheMapThroughClearAndANewTree) {
    const FakeMapObjectPtr unit(new FakeMapObject(0, 1, of::kFogged));
    unit->At({100, 0, 100});
    map_.RegisterObject(unit);
    objects::MapObjectList found;
    map_.FindObjects({100, 0, 100}, 1.0f, found, 0, 0);
    EXPECT_EQ(found.size(), 1u);

    // Built anew (a map loaded over it): the fogged set keeps its object, found where it is.
    map_.BuildTrees();
    map_.FindObjects({100, 0, 100}, 1.0f, found, 0, 0);
    EXPECT_EQ(found.size(), 1u);

    map_.Clear();
    EXPECT_EQ(map_.GetFoggedBuckets().GetSize(), 0u);
    // Without trees every fogged object lies in the overflow and is still found.
    map_.RegisterObject(unit);
    map_.FindObjects({100, 0, 100}, 1.0f, found, 0, 0);
    EXPECT_EQ(found.size(), 1u);
}

} // namespace
