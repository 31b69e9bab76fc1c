#include "Common/GameComponents/GameObjects/PlacementGrid.h"

#include <algorithm>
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

    // The list the queries search: the stamped list, or the one edited in place.
    const std::vector<GameObjectPtr>& Listed() const { return editing_ ? edited_ : list_.Get(); }

    // Checks one query; gives how many objects were visited.
    std::size_t Check(const math::vec3& centre, float radius, bool aims, const char* when) {
        const std::vector<GameObjectPtr>& list = Listed();
        std::vector<GameObjectPtr> visited;
        grid_.ForEachNear(list, editing_ ? editedStamp_ : list_.GetStamp(), centre, radius, aims,
                          [&](const GameObjectPtr& object) { visited.push_back(object); });
        // The visits are the list's entries in order.
        std::size_t next = 0;
        for (const GameObjectPtr& object : visited) {
            while (next < list.size() && list[next] != object)
                ++next;
            EXPECT_LT(next, list.size()) << when << ": a visit out of list order";
            ++next;
        }
        std::vector<GameObjectPtr> kept;
        std::vector<GameObjectPtr> expected;
        for (const GameObjectPtr& object : visited)
            if (InRange(object, centre, radius, aims)) kept.push_back(object);
        for (const GameObjectPtr& object : list)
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
            EXPECT_LT(visited, Listed().size() / 2) << when;
        }
    }

    void Publish(TestUnit& unit, const math::vec3& at) {
        unit.NextStateRef().Transformation.SetPosition(at);
        unit.MarkStateChanged();
        unit.ApplyChanges();
    }

    // Edits the list in place at a random index, as the players' lists sorted by id are
    // edited, and tells the grid: inserts the object, or erases an entry when it is none.
    void Edit(const GameObjectPtr& inserted, bool erase) {
        if (erase) {
            EraseAt(std::uniform_int_distribution<std::size_t>(0, edited_.size() - 1)(random_));
            return;
        }
        InsertAt(std::uniform_int_distribution<std::size_t>(0, edited_.size())(random_), inserted);
    }
    void InsertAt(std::size_t index, const GameObjectPtr& inserted) {
        const std::uint64_t before = editedStamp_;
        editedStamp_ = objects::NewListStamp();
        edited_.insert(edited_.begin() + static_cast<std::ptrdiff_t>(index), inserted);
        grid_.ListInserted(edited_, index, before, editedStamp_);
    }
    void EraseAt(std::size_t index) {
        const std::uint64_t before = editedStamp_;
        editedStamp_ = objects::NewListStamp();
        const GameObjectPtr erased = edited_[index];
        edited_.erase(edited_.begin() + static_cast<std::ptrdiff_t>(index));
        grid_.ListErased(edited_, index, erased.get(), before, editedStamp_);
    }

    ObjectWorld world_;
    std::mt19937 random_{17};
    std::vector<boost::intrusive_ptr<TestUnit>> units_;
    objects::StampedObjectList list_;
    bool editing_ = false;
    std::vector<GameObjectPtr> edited_;
    std::uint64_t editedStamp_ = 0;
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

TEST_F(PlacementGridTest, FollowsEditsOfTheListInPlace) {
    editing_ = true;
    edited_ = list_.Get();
    editedStamp_ = objects::NewListStamp();
    CheckQueries("as read");
    std::uniform_real_distribution<float> anywhere(-1000.0f, 1000.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    // Rounds of edits anywhere, each followed by a few moves read from the journal through the
    // edited indices: new objects, ones listed already, empty entries, objects at no place.
    for (int round = 0; round < 16; ++round) {
        for (int edit = 0; edit < 6; ++edit) {
            const int what = kind(random_);
            GameObjectPtr inserted;
            if (what == 1) {
                inserted = edited_[edited_.size() / 3];
            } else if (what == 2) {
                inserted = ObjectWorld::MakeUnit({kNaN, 0.0f, 0.0f});
            } else if (what == 3) {
                units_.push_back(ObjectWorld::MakeUnit({anywhere(random_), 0, anywhere(random_)}));
                inserted = units_.back();
            }
            Edit(inserted, what >= 4);
        }
        for (int move = 0; move < 4; ++move)
            Publish(
                *units_[std::uniform_int_distribution<std::size_t>(0, units_.size() - 1)(random_)],
                {anywhere(random_), 0.0f, anywhere(random_)});
        CheckQueries(round % 2 == 0 ? "after edits" : "after edits, by aims", round % 2 == 1);
    }
    // An object moved since the list was read, then erased, leaves nothing behind in the bucket
    // it was read in: its list successor, read beside it, is visited once, in its place.
    for (std::size_t i = 0; i + 1 < edited_.size() / 2; i += 20) {
        auto* moving = dynamic_cast<TestUnit*>(edited_[i].get());
        auto* next = dynamic_cast<TestUnit*>(edited_[i + 1].get());
        if (moving == nullptr || next == nullptr || next == moving) continue;
        const math::vec3 there = moving->GetPosition();
        Publish(*next, there + math::vec3(0.5f, 0.0f, 0.5f));
        editedStamp_ = objects::NewListStamp(); // read afresh, the two side by side
        Check(there, 5.0f, false, "side by side");
        Publish(*moving, {anywhere(random_), 0.0f, anywhere(random_)});
        Check(there, 5.0f, false, "one moved away");
        EraseAt(i);
        Check(there, 5.0f, false, "the moved one erased");
    }
    // More edits than the grid follows in place before it is asked again.
    for (int edit = 0; edit < 150; ++edit)
        Edit(GameObjectPtr(), true);
    CheckQueries("after many erasures");
}

// Edits between reads, followed in place by keys rather than shifted indices: at every read the
// visits must be the list's entries in order and keep what the walk keeps, whatever was erased
// since (one entry or several, the first and the last, an object's several entries, entries
// moved since the list was read or inserted since) and whatever came and moved meanwhile.
TEST_F(PlacementGridTest, EditsBetweenReadsAnswerAsTheWalkAtEveryRead) {
    enum class Erase { Anywhere, Ends, SameObject, Moved, Inserted };
    const struct {
        const char* name;
        Erase erase;
        int erasuresPerRead;
        int insertionsPerRead;
        int movesPerRead;
    } cases[] = {
        {"one erasure anywhere", Erase::Anywhere, 1, 0, 0},
        {"several erasures anywhere", Erase::Anywhere, 6, 0, 2},
        {"the first and the last entry", Erase::Ends, 4, 0, 1},
        {"an object's several entries", Erase::SameObject, 3, 3, 1},
        {"entries moved since the list was read", Erase::Moved, 3, 0, 3},
        {"entries inserted since the list was read", Erase::Inserted, 2, 3, 2},
        {"insertions, moves and erasures mixed", Erase::Anywhere, 3, 3, 3},
    };
    std::uniform_real_distribution<float> anywhere(-1000.0f, 1000.0f);
    const auto anyIndex = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
    };
    for (const auto& c : cases) {
        editing_ = true;
        edited_ = list_.Get();
        editedStamp_ = objects::NewListStamp();
        CheckQueries(c.name);
        std::vector<GameObjectPtr> inserted;
        std::vector<GameObjectPtr> moved;
        std::vector<math::vec3> erasedAt;
        for (int read = 0; read < 12; ++read) {
            for (int i = 0; i < c.insertionsPerRead; ++i) {
                // The same object several times, or a new one.
                GameObjectPtr object = edited_[anyIndex(edited_.size())];
                if (c.erase != Erase::SameObject && object) {
                    units_.push_back(
                        ObjectWorld::MakeUnit({anywhere(random_), 0, anywhere(random_)}));
                    object = units_.back();
                }
                InsertAt(anyIndex(edited_.size() + 1), object);
                inserted.push_back(object);
            }
            for (int i = 0; i < c.movesPerRead; ++i) {
                const GameObjectPtr& object = c.erase == Erase::SameObject && !inserted.empty()
                                                  ? inserted.back()
                                                  : edited_[anyIndex(edited_.size())];
                if (auto* unit = dynamic_cast<TestUnit*>(object.get()))
                    Publish(*unit, {anywhere(random_), 0.0f, anywhere(random_)});
                moved.push_back(object);
            }
            // Read once between the moves and their erasure, so that the grid holds them moved.
            if (c.erase == Erase::Moved || c.erase == Erase::Inserted)
                Check({0, 0, 0}, 50.0f, false, "before the erasures");
            for (int i = 0; i < c.erasuresPerRead && edited_.size() > 1; ++i) {
                std::size_t index = anyIndex(edited_.size());
                std::vector<GameObjectPtr>* from = nullptr;
                if (c.erase == Erase::Ends) index = i % 2 == 0 ? 0 : edited_.size() - 1;
                if (c.erase == Erase::SameObject || c.erase == Erase::Inserted) from = &inserted;
                if (c.erase == Erase::Moved) from = &moved;
                if (from != nullptr && !from->empty()) {
                    const auto at = std::find(edited_.begin(), edited_.end(), from->back());
                    from->pop_back();
                    if (at == edited_.end()) continue;
                    index = static_cast<std::size_t>(at - edited_.begin());
                }
                if (edited_[index]) erasedAt.push_back(edited_[index]->GetPosition());
                EraseAt(index);
            }
            // Where the erased ones stood, and all around.
            for (const math::vec3& place : erasedAt)
                Check(place, 5.0f, false, "where an erased one stood");
            erasedAt.clear();
            CheckQueries(c.name, read % 3 == 2);
        }
    }
}

} // namespace
