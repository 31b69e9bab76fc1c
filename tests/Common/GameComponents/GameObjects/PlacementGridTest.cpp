#include "Common/GameComponents/GameObjects/PlacementGrid.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Common/BaseComponents/Math/Matrix.h"
#include "ObjectWorld.h"

#include <gtest/gtest.h>

// The placement grid answers the searches that walk a list and skip what lies beyond a radius:
// whatever the objects did since it read the list, the objects it visits, in list order, must
// leave exactly what the walk of the whole list leaves after the range test.
namespace {

using object_testing::ObjectWorld;
using object_testing::TestUnit;
using objects::GameObjectPtr;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PlacementGridTest : public ::testing::Test {
protected:
    PlacementGridTest() {
        std::uniform_real_distribution<float> anywhere(-1000.0f, 1000.0f);
        for (int i = 0; i < 400; ++i)
            AddUnit({anywhere(random_), 0.0f, anywhere(random_)});
    }

    void AddUnit(const math::vec3& at) {
        units_.push_back(ObjectWorld::MakeUnit(at));
        list_.push_back(units_.back());
    }

    // What the searches' range test keeps: a distance that is not a number passes it.
    static bool InRange(const GameObjectPtr& object, const math::vec3& centre, float radius,
                        bool aims) {
        if (!object) return true;
        const math::vec3 point =
            aims ? math::TransformCoord(object->GetBoundingBox().Origin,
                                        object->CurrentState().Transformation.GetMatrix())
                 : object->GetPosition();
        return !((point - centre).LengthSquared() > radius * radius);
    }

    // Checks one query; gives how many objects were visited.
    std::size_t Check(const math::vec3& centre, float radius, bool aims, const char* when) {
        std::vector<GameObjectPtr> visited;
        grid_.ForEachNear(list_.Get(), list_.GetStamp(), centre, radius, aims,
                          [&](const GameObjectPtr& object) { visited.push_back(object); });
        // The visits are the list's entries in order.
        std::size_t next = 0;
        for (const GameObjectPtr& object : visited) {
            while (next < list_.size() && list_[next] != object)
                ++next;
            EXPECT_LT(next, list_.size()) << when << ": a visit out of list order";
            ++next;
        }
        std::vector<GameObjectPtr> kept;
        std::vector<GameObjectPtr> expected;
        for (const GameObjectPtr& object : visited)
            if (InRange(object, centre, radius, aims)) kept.push_back(object);
        for (const GameObjectPtr& object : list_)
            if (InRange(object, centre, radius, aims)) expected.push_back(object);
        EXPECT_EQ(kept, expected) << when << " at (" << centre.x << ", " << centre.z << ") within "
                                  << radius;
        return visited.size();
    }

    // Random local queries; every one of them visits far less than the list.
    void CheckQueries(const char* when, bool aims = false) {
        std::uniform_real_distribution<float> anywhere(-1100.0f, 1100.0f);
        std::uniform_real_distribution<float> radius(0.0f, 150.0f);
        for (int i = 0; i < 60; ++i) {
            const std::size_t visited =
                Check({anywhere(random_), anywhere(random_) * 0.01f, anywhere(random_)},
                      radius(random_), aims, when);
            EXPECT_LT(visited, list_.size() / 2) << when;
        }
    }

    void Publish(TestUnit& unit, const math::vec3& at) {
        unit.NextStateRef().Transformation.SetPosition(at);
        unit.MarkStateChanged();
        unit.ApplyChanges();
    }

    ObjectWorld world_;
    std::mt19937 random_{17};
    std::vector<boost::intrusive_ptr<TestUnit>> units_;
    objects::StampedObjectList list_;
    objects::PlacementGrid grid_;
};

TEST_F(PlacementGridTest, VisitsWhatTheWalkKeepsAfterEveryKindOfMove) {
    CheckQueries("as read");
    // Published as the tick publishes the next state, copied, and written in place: a few, then
    // so many that the grid reads the list again.
    std::uniform_real_distribution<float> anywhere(-1000.0f, 1000.0f);
    for (int i = 0; i < 30; ++i)
        Publish(*units_[static_cast<std::size_t>(i)], {anywhere(random_), 0, anywhere(random_)});
    for (int i = 30; i < 40; ++i) {
        TestUnit& unit = *units_[static_cast<std::size_t>(i)];
        unit.NextStateRef().Transformation.SetPosition({anywhere(random_), 0, anywhere(random_)});
        unit.CopyLeafState();
    }
    for (int i = 40; i < 50; ++i)
        units_[static_cast<std::size_t>(i)]->CurrentStateRef().Transformation.SetPosition(
            {anywhere(random_), 0, anywhere(random_)});
    CheckQueries("after a few moves");
    for (auto& unit : units_)
        Publish(*unit, unit->GetPosition() + math::vec3(anywhere(random_) * 0.05f, 0, 3.0f));
    CheckQueries("after everyone moved");
}

TEST_F(PlacementGridTest, ObjectsAtNoFiniteplaceAndEmptyEntriesAreAlwaysVisited) {
    AddUnit({kNaN, 0.0f, 5.0f});
    AddUnit({5.0f, kNaN, 5.0f});
    AddUnit({std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
    list_.push_back(GameObjectPtr());
    list_.push_back(units_[3]); // listed twice
    CheckQueries("with odd entries");
    Publish(*units_[5], {kNaN, 0.0f, 0.0f});
    Publish(*units_[3], {-900.0f, 0.0f, 900.0f});
    CheckQueries("after moves to no place and of a twice listed one");
    // A query that is not finite, or spans the whole list, walks it all.
    EXPECT_EQ(Check({kNaN, 0, 0}, 10.0f, false, "nowhere"), list_.size());
    EXPECT_EQ(Check({0, 0, 0}, kNaN, false, "no radius"), list_.size());
    EXPECT_EQ(Check({0, 0, 0}, 5000.0f, false, "everywhere"), list_.size());
}

TEST_F(PlacementGridTest, FollowsTheListAndTheBoxesItsAimsComeFrom) {
    CheckQueries("by aims", true);
    list_.clear();
    for (std::size_t i = 0; i < units_.size(); i += 2)
        list_.push_back(units_[i]);
    CheckQueries("another list", true);
    // A model whose box lies far from the object's position moves its aim.
    boost::intrusive_ptr<models::Model> offset(new models::Model);
    offset->Box = math::box({120.0f, 0.0f, -80.0f}, {2.0f, 2.0f, 2.0f});
    for (std::size_t i = 0; i < units_.size(); i += 8)
        units_[i]->GetModel().SetModel(offset);
    CheckQueries("after models changed", true);
    CheckQueries("by positions", false);
}

} // namespace
