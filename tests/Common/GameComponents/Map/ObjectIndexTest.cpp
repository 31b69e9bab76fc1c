// The map's object index: the category-run set, the object leaves and the queries over them.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"

namespace {

using map::GameMap;
using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;
namespace of = objects::object_flags;

// The new object goes straight into the counting pointer, so the caller holds the one reference to
// it. Its flags and place are set before it is returned, so a set or map that takes it later sees
// them complete.
FakeMapObjectPtr MakeIndexObject(std::int32_t category, std::int32_t id, const math::vec3& at,
                                 std::uint32_t flags = 0) {
    FakeMapObjectPtr object(new FakeMapObject(category, id, flags));
    object->At(at);
    return object;
}

// Keeps the list's order, so a comparison against literal ids checks the order as well as the
// content. The category is dropped: two objects sharing an id look the same here, and tests that
// must tell them apart compare pointers.
std::vector<std::int32_t> IndexIds(const objects::MapObjectList& list) {
    std::vector<std::int32_t> ids;
    for (const map::MapObjectPtr& object : list)
        ids.push_back(object->Id);
    return ids;
}

// Reads the set in run order, by category and then by id. For the order by id alone, pass
// GetObjectsById() to the list overload instead.
std::vector<std::int32_t> IndexIds(const objects::ObjectSet& set) {
    return IndexIds(set.GetObjects());
}

// ObjectSet -------------------------------------------------------------------------------

class ObjectSetTest : public ::testing::Test {
protected:
    // Declared before the set so that it is built first and destroyed last: lookups that find
    // nothing hand out this object.
    map_test::ScopedNullObject null_;
    objects::ObjectSet set_;
};

// The inserts are scrambled on purpose. Category 0 gets 5, 2, 8 and must read 2, 5, 8; then come 7
// of category 2, 3 and 9 of category 4, and 1 of category 6.
TEST_F(ObjectSetTest, RunsByCategoryEachSortedByIdAndAllById) {
    const struct {
        std::int32_t category, id;
    } inserts[] = {{4, 9}, {0, 5}, {6, 1}, {0, 2}, {4, 3}, {2, 7}, {0, 8}};
    for (const auto& i : inserts)
        EXPECT_TRUE(set_.Insert(MakeIndexObject(i.category, i.id, {})));
    EXPECT_EQ(IndexIds(set_), (std::vector<std::int32_t>{2, 5, 8, 7, 3, 9, 1}));
    EXPECT_EQ(IndexIds(set_.GetObjectsById()), (std::vector<std::int32_t>{1, 2, 3, 5, 7, 8, 9}));
    // A run starts at the number of objects in lower categories, so an empty category shares its
    // start with the next one. Category 1 is empty: it starts at 3, behind the three objects of
    // category 0, and so does category 2. Category 7 starts at the size of the set, 7.
    const std::int32_t starts[] = {0, 3, 3, 4, 4, 6, 6, 7};
    for (std::int32_t k = 0; k < objects::ObjectSet::kCategoryCount; ++k)
        EXPECT_EQ(set_.GetRunStart(k), starts[k]) << "category " << k;

    // Both bounds are inclusive, and 9, which lies beyond the stored categories, leaves its side
    // open: 4..9 runs to the end, 9..2 starts from category 0 and 9..9 visits the whole set. A
    // stored first above the last, as in 6..4, visits nothing.
    const struct {
        std::int32_t first, last;
        std::vector<std::int32_t> ids;
    } ranges[] = {
        {0, 0, {2, 5, 8}},
        {1, 3, {7}},
        {4, 9, {3, 9, 1}},
        {9, 2, {2, 5, 8, 7}},
        {9, 9, {2, 5, 8, 7, 3, 9, 1}},
        {5, 5, {}},
        {6, 4, {}},
    };
    for (const auto& r : ranges) {
        std::vector<std::int32_t> seen;
        set_.ForEachInCategories(r.first, r.last,
                                 [&](map::MapObject& object) { seen.push_back(object.Id); });
        EXPECT_EQ(seen, r.ids) << r.first << ".." << r.last;
    }
}

// The key is the pair of category and id. The pair (0, 4) goes in once, whether the same object or
// another one is offered again, and (3, 4) is a second entry. Refused inserts must leave both
// orders untouched, hence two entries in each at the end.
TEST_F(ObjectSetTest, AnIdIsUniqueWithinItsCategoryOnly) {
    const FakeMapObjectPtr first = MakeIndexObject(0, 4, {});
    ASSERT_TRUE(set_.Insert(first));
    EXPECT_FALSE(set_.Insert(first));
    EXPECT_FALSE(set_.Insert(MakeIndexObject(0, 4, {}))) << "another object of the same id";
    EXPECT_TRUE(set_.Insert(MakeIndexObject(3, 4, {}))) << "the same id in another category";
    EXPECT_FALSE(set_.Insert(MakeIndexObject(7, 6, {}))) << "the null object's category";
    EXPECT_FALSE(set_.Insert(MakeIndexObject(12, 6, {})));
    EXPECT_EQ(set_.GetSize(), 2u);
    EXPECT_EQ(set_.GetObjectsById().size(), 2u);
}

// Removal goes by the object itself and not by its key. This matters because the unit and the
// bridge share id 4 and sit side by side in the id order, where taking the wrong neighbour would
// leave the two orders holding different objects.
TEST_F(ObjectSetTest, RemoveTakesOnlyThatObjectAndKeepsTheRunsAndTheIdOrder) {
    const FakeMapObjectPtr unit = MakeIndexObject(0, 4, {});
    const FakeMapObjectPtr bridge = MakeIndexObject(3, 4, {});
    const FakeMapObjectPtr tree = MakeIndexObject(6, 2, {});
    for (const auto& object : {unit, bridge, tree})
        set_.Insert(object);
    // Has the unit's category and id, so a comparison by key alone would wrongly remove the unit.
    const FakeMapObjectPtr stranger = MakeIndexObject(0, 4, {});
    EXPECT_FALSE(set_.Remove(*stranger)) << "same id, other object";
    EXPECT_FALSE(set_.Remove(*MakeIndexObject(5, 4, {})));
    EXPECT_TRUE(set_.Remove(*bridge));
    EXPECT_FALSE(set_.Remove(*bridge));
    EXPECT_EQ(IndexIds(set_), (std::vector<std::int32_t>{4, 2}));
    EXPECT_EQ(set_.GetObjectsById().size(), 2u);
    EXPECT_EQ(set_.GetById(4), unit) << "the unit of the shared id stays";
    // With the bridge gone, the unit is the one object in front of category 6, so the start drops
    // from 2 to 1.
    EXPECT_EQ(set_.GetRunStart(6), 1);
    EXPECT_TRUE(set_.Contains(*tree));
    EXPECT_FALSE(set_.Contains(*bridge));
}

// A failed lookup yields the shared null object, not an empty pointer, so the result can be
// dereferenced. The ids 0 and -5 are invalid, while 4 is valid but not held.
TEST_F(ObjectSetTest, GetByIdGivesTheNullObjectForNoneAndInvalidIds) {
    set_.Insert(MakeIndexObject(2, 3, {}));
    for (const std::int32_t id : {0, -5, 4}) {
        const map::MapObjectPtr found = set_.GetById(id);
        EXPECT_EQ(found, map_test::FakeNullObject()) << id;
    }
    EXPECT_EQ(set_.GetById(3)->Id, 3);
}

// InsertById works on a plain list and looks at the id alone, unlike a set, which also tells
// categories apart. The second 5 and the second 1 are dropped. Comparing ids does not show which
// of two equal ones stays; the set tests check that by pointer.
TEST_F(ObjectSetTest, InsertByIdKeepsOneEntryPerIdInOrder) {
    objects::MapObjectList list;
    for (const std::int32_t id : {5, 1, 9, 5, 1, 3})
        objects::InsertById(list, MakeIndexObject(0, id, {}));
    EXPECT_EQ(IndexIds(list), (std::vector<std::int32_t>{1, 3, 5, 9}));
}

// Bulk insertion must leave a set exactly as inserting one object at a time does: the same
// entries (the first of a category and id kept), the same run starts and the same id order,
// ties included, whatever the set held before.
TEST_F(ObjectSetTest, InsertAllMatchesInsertingEachInTurn) {
    struct Entry {
        std::int32_t category, id;
    };
    // Each case first fills both sets with the held entries and then adds the rest in the two
    // ways. In the case onto held objects, (1, 3), (0, 7) and (6, 2) are already there, so four of
    // the seven additions count. Id 3 then occurs in three categories, which exercises the order
    // among ties.
    const struct {
        const char* name;
        std::vector<Entry> held;
        std::vector<Entry> added;
    } cases[] = {
        {"into an empty set", {}, {{4, 9}, {0, 5}, {6, 1}, {0, 2}, {4, 3}, {2, 7}, {0, 8}}},
        {"categories interleaved", {}, {{2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}, {1, 6}}},
        {"duplicates and unstored categories",
         {},
         {{0, 4}, {0, 4}, {3, 4}, {7, 6}, {12, 6}, {-1, 2}, {3, 4}, {5, 1}}},
        {"onto held objects",
         {{1, 3}, {0, 7}, {6, 2}},
         {{1, 3}, {6, 5}, {0, 1}, {4, 3}, {0, 7}, {6, 2}, {2, 3}}},
        {"nothing added", {{0, 1}, {3, 2}}, {}},
        // A loaded list in id order takes the one-pass path.
        {"in id order",
         {},
         {{0, 1}, {4, 1}, {6, 2}, {0, 3}, {2, 3}, {0, 3}, {7, 4}, {1, 5}, {2, 5}, {0, 8}}},
        {"in id order after the held ones", {{1, 1}, {0, 2}}, {{0, 2}, {6, 3}, {1, 4}, {4, 4}}},
    };
    for (const auto& c : cases) {
        objects::ObjectSet one;
        objects::ObjectSet bulk;
        // Both sets receive the very same objects, so their contents can later be compared by
        // pointer rather than by id.
        for (const Entry& e : c.held) {
            const FakeMapObjectPtr object = MakeIndexObject(e.category, e.id, {});
            one.Insert(object);
            bulk.Insert(object);
        }
        objects::MapObjectList added;
        std::size_t insertedOne = 0;
        for (const Entry& e : c.added) {
            added.push_back(MakeIndexObject(e.category, e.id, {}));
            // The list takes the object whether or not the single insert accepts it: the bulk path
            // has to meet the duplicates and unstored categories itself.
            if (one.Insert(added.back())) ++insertedOne;
        }
        EXPECT_EQ(bulk.InsertAll(added), insertedOne) << c.name;
        // Comparing the pointers also shows which of two objects with the same category and id was
        // kept. A bulk insert that kept the later one would pass a comparison of ids but fails
        // here.
        EXPECT_EQ(bulk.GetObjects(), one.GetObjects()) << c.name;
        EXPECT_EQ(bulk.GetObjectsById(), one.GetObjectsById()) << c.name;
        for (std::int32_t k = 0; k < objects::ObjectSet::kCategoryCount; ++k)
            EXPECT_EQ(bulk.GetRunStart(k), one.GetRunStart(k)) << c.name << ", category " << k;
    }
}

// A set large enough to keep room behind its runs stays what a plain sorted list says through
// objects coming and going in every run, the newest and the oldest, with ids shared across
// categories: runs, id order, lookups and the references it holds.
TEST_F(ObjectSetTest, ALargeSetMatchesSortedListsThroughInsertsAndRemovals) {
    std::vector<FakeMapObjectPtr> held;
    // Rebuilds the expected state from the held list at each step. An ASSERT inside a lambda
    // leaves only the lambda, so after a failed check the test itself goes on and may report
    // follow-up failures.
    const auto check = [&](const char* step) {
        std::vector<FakeMapObjectPtr> runs = held;
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
            return a->Category != b->Category ? a->Category < b->Category : a->Id < b->Id;
        });
        ASSERT_EQ(set_.GetSize(), held.size()) << step;
        for (std::size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(set_.GetObjects()[i], runs[i]) << step << ", entry " << i;
        std::vector<std::int32_t> seen;
        // Starts and ends inside the set, so the visit depends on two run starts that move as the
        // runs around them grow and shrink.
        set_.ForEachInCategories(2, 4, [&](map::MapObject& object) { seen.push_back(object.Id); });
        std::vector<std::int32_t> expected;
        for (const auto& object : runs)
            if (object->Category >= 2 && object->Category <= 4) expected.push_back(object->Id);
        EXPECT_EQ(seen, expected) << step;
        for (std::int32_t k = 0; k < objects::ObjectSet::kCategoryCount; ++k)
            EXPECT_EQ(set_.GetRunStart(k),
                      std::count_if(runs.begin(), runs.end(),
                                    [k](const auto& object) { return object->Category < k; }))
                << step << ", category " << k;
        for (const auto& object : held) {
            EXPECT_TRUE(set_.Contains(*object)) << step;
            const map::MapObjectPtr byId = set_.GetById(object->Id);
            EXPECT_EQ(byId->Id, object->Id) << step;
        }
    };
    // Ids 1..300 in a scrambled order over the categories 0..6, then the newest ones.
    for (std::int32_t i = 0; i < 300; ++i) {
        // 7919 shares no factor with 300, so the 300 steps hit each id from 1 to 300 exactly once:
        // 1, 120, 239, 58 and so on. No insert is therefore a duplicate, which the ASSERT below
        // relies on.
        const std::int32_t id = (i * 7919) % 300 + 1;
        // Spreads neighbouring ids over different categories: id 1 goes to category 6, id 2 to 5
        // and id 7 to 0.
        held.push_back(MakeIndexObject((id * 13) % 7, id, {}));
        ASSERT_TRUE(set_.Insert(held.back()));
    }
    check("after the scrambled inserts");
    // These ids are higher than those held, so each goes to the end of the id order. In the run
    // order they belong to categories 0 and 1, in front of the later runs, which have to make
    // room.
    for (std::int32_t id = 301; id <= 400; ++id) {
        held.push_back(MakeIndexObject(id % 2 == 0 ? 1 : 0, id, {}));
        ASSERT_TRUE(set_.Insert(held.back()));
    }
    check("after the newest");
    // The oldest, every third and the newest go; an object sharing a gone object's id comes.
    for (std::size_t i = held.size(); i-- > 0;) {
        const std::int32_t id = held[i]->Id;
        // Together the three conditions empty both ends of the id order and leave gaps throughout
        // its middle.
        if (id > 380 || id % 3 == 0 || id < 20) {
            ASSERT_TRUE(set_.Remove(*held[i])) << id;
            EXPECT_FALSE(set_.Contains(*held[i])) << id;
            // The loop walks from the back, so this erase shifts only entries that were already
            // visited. Going forward, it would skip the entry after each removed one.
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    check("after the removals");
    // The earlier object with id 3 was in category (3 * 13) % 7 = 4 and has just been removed, so
    // this one brings the id back in another category.
    const FakeMapObjectPtr alone = MakeIndexObject(5, 3, {});
    // Taken while the local pointer holds the one reference, so that the count after the removal
    // can be compared with it.
    const std::int32_t before = alone->GetRefCount();
    ASSERT_TRUE(set_.Insert(alone));
    held.push_back(alone);
    check("after an id shared anew");
    ASSERT_TRUE(set_.Remove(*alone));
    // The held list has its own reference to the object and must drop it before the count is read
    // below.
    held.pop_back();
    EXPECT_EQ(alone->GetRefCount(), before) << "no copy of the set keeps the removed object";
    check("at the end");
}

// Removals leave emptied slots behind, packed later: whatever the mix of objects coming, going
// and coming back, every reading of the set answers as plain lists of what it holds, small sets
// and large, with ids shared across categories and objects reinserted where they were.
TEST_F(ObjectSetTest, EveryReadingAnswersAsPlainListsThroughRandomComingsAndGoings) {
    // The id range sets how often objects collide: 400 ids over 7 categories give 2800 possible
    // pairs, 3 ids only 21. The number of edits between readings sets how many changes pile up
    // before the set is asked for its lists.
    const struct {
        const char* name;
        std::int32_t ids;    // ids drawn from 1..ids
        std::int32_t held;   // objects held before the edits
        int editsPerReading; // edits between two readings
        int removeOutOf10;   // share of removals among the edits
    } cases[] = {
        {"a small set, one edit a reading", 40, 20, 1, 5},
        {"a large set, one edit a reading", 400, 300, 1, 5},
        {"a large set emptied in batches", 400, 350, 12, 8},
        {"a large set refilled in batches", 400, 60, 12, 2},
        {"few ids shared by many categories", 12, 40, 3, 5},
        {"three ids in every category", 3, 30, 2, 5},
    };
    for (const auto& c : cases) {
        // The seed comes from the case, for example 40 * 31 + 1 = 1241, so a failing case can be
        // run again with the same draws. The distributions may draw differently under another
        // standard library.
        std::mt19937 random(static_cast<std::uint32_t>(c.ids * 31 + c.editsPerReading));
        objects::ObjectSet set;
        // What the set holds, in the order it took them.
        std::vector<FakeMapObjectPtr> held;
        // Removed objects are kept alive here, so that the set can be asked about them and their
        // reference counts can be read at the end.
        std::vector<FakeMapObjectPtr> gone;
        std::uniform_int_distribution<std::int32_t> anyId(1, c.ids);
        std::uniform_int_distribution<std::int32_t> anyCategory(0, 6);
        // Predicts the answer from the held list: an insert succeeds unless an object of the same
        // category and id is there. The list is extended only after the set agreed, so the two
        // stay in step.
        const auto insert = [&](const FakeMapObjectPtr& object) {
            const bool fresh = std::none_of(held.begin(), held.end(), [&](const auto& other) {
                return other->Category == object->Category && other->Id == object->Id;
            });
            ASSERT_EQ(set.Insert(object), fresh) << c.name;
            if (fresh) held.push_back(object);
        };
        const auto check = [&](int reading) {
            SCOPED_TRACE(::testing::Message() << c.name << ", reading " << reading);
            std::vector<FakeMapObjectPtr> runs = held;
            std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
                return a->Category != b->Category ? a->Category < b->Category : a->Id < b->Id;
            });
            // The stable sort matters here: objects sharing an id keep the order in which the set
            // took them, which is the tie order the set must show. A reinserted object is at the
            // end of the held list and so counts as the newest of its id.
            std::vector<FakeMapObjectPtr> byId = held;
            std::stable_sort(byId.begin(), byId.end(),
                             [](const auto& a, const auto& b) { return a->Id < b->Id; });
            ASSERT_EQ(set.GetSize(), held.size());
            // The lookups first: reading the id order packs it.
            for (std::int32_t id = 0; id <= c.ids + 1; ++id) {
                // Of several objects sharing an id, the one taken first is the expected answer.
                // The loop's end values, 0 and one beyond the highest id, are never drawn and must
                // give the null object.
                const auto first = std::find_if(byId.begin(), byId.end(), [id](const auto& object) {
                    return object->Id == id;
                });
                EXPECT_EQ(set.GetById(id), first == byId.end() ? map_test::FakeNullObject()
                                                               : map::MapObjectPtr(*first))
                    << "id " << id;
            }
            for (const auto& object : held)
                EXPECT_TRUE(set.Contains(*object));
            // Another object may meanwhile hold the same category and id, so Contains must compare
            // the objects themselves.
            for (const auto& object : gone)
                EXPECT_FALSE(set.Contains(*object));
            EXPECT_EQ(set.IsEmpty(), held.empty());
            EXPECT_EQ(set.GetObjects(), objects::MapObjectList(runs.begin(), runs.end()));
            // Not at every reading, so that emptied entries gather over several.
            if (reading % 3 == 0) {
                EXPECT_EQ(set.GetObjectsById(), objects::MapObjectList(byId.begin(), byId.end()));
            }
            // Bit k is set while category k holds at least one object. Objects in categories 0 and
            // 4 alone give 1 + 16 = 17.
            std::uint8_t bits = 0;
            for (const auto& object : held)
                bits |= std::uint8_t(1u << object->Category);
            EXPECT_EQ(set.GetCategoryBits(), bits);
            for (std::int32_t k = 0; k < objects::ObjectSet::kCategoryCount; ++k)
                EXPECT_EQ(set.GetRunStart(k),
                          std::count_if(runs.begin(), runs.end(),
                                        [k](const auto& object) { return object->Category < k; }))
                    << "category " << k;
            // Pointers rather than ids are gathered, because ids repeat across categories here and
            // would hide a mix-up.
            std::vector<map::MapObject*> visited;
            set.ForEachInCategories(1, 5,
                                    [&](map::MapObject& object) { visited.push_back(&object); });
            std::vector<map::MapObject*> expected;
            for (const auto& object : runs)
                if (object->Category >= 1 && object->Category <= 5)
                    expected.push_back(object.get());
            EXPECT_EQ(visited, expected);
        };
        // The count is of attempts, since pairs already taken are refused. With three ids there
        // are just 21 pairs, so at least 9 of the 30 attempts fail.
        for (std::int32_t i = 0; i < c.held; ++i)
            insert(MakeIndexObject(anyCategory(random), anyId(random), {}));
        check(0);
        for (int reading = 1; reading <= 60; ++reading) {
            for (int edit = 0; edit < c.editsPerReading; ++edit) {
                // One draw from 0 to 9 picks the edit. With a share of 8, the values 0 to 7
                // remove, 9 brings back the object removed last and 8 inserts a new one. When
                // there is nothing to remove or bring back, the draw becomes a new insert.
                const int what = std::uniform_int_distribution<int>(0, 9)(random);
                if (what < c.removeOutOf10 && !held.empty()) {
                    const std::size_t at =
                        std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(random);
                    ASSERT_TRUE(set.Remove(*held[at])) << c.name;
                    ASSERT_FALSE(set.Remove(*held[at])) << c.name << ": removed twice";
                    gone.push_back(held[at]);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
                } else if (what == 9 && !gone.empty()) {
                    // The very object back again, into the slot it left.
                    const FakeMapObjectPtr back = gone.back();
                    // The local copy keeps the object alive. Taking it out of the gone list before
                    // inserting keeps an object from standing in both lists, which would make the
                    // next reading contradict itself.
                    gone.pop_back();
                    insert(back);
                    // The insert is refused when another object has taken the category and id
                    // since. The object then stays among the gone ones.
                    if (std::find(held.begin(), held.end(), back) == held.end())
                        gone.push_back(back);
                } else {
                    insert(MakeIndexObject(anyCategory(random), anyId(random), {}));
                }
            }
            check(reading);
        }
        // Everything goes, the newest first and then the rest from the front.
        while (!held.empty()) {
            // An even count takes the newest and an odd count the oldest, so the removals
            // alternate between the ends: from 4 held the newest goes, from 3 the oldest, and so
            // on down to none.
            const std::size_t at = held.size() % 2 == 0 ? held.size() - 1 : 0;
            ASSERT_TRUE(set.Remove(*held[at])) << c.name;
            gone.push_back(held[at]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
        }
        check(61);
        // The remaining reference is the one in the gone list. A higher count would mean that an
        // emptied slot or a second list in the set still holds the object.
        for (const auto& object : gone)
            EXPECT_EQ(object->GetRefCount(), 1) << c.name << ": the set let go of every object";
    }
}

// The index on the map ----------------------------------------------------------------------

// A map of 128 m: 4 x 4 object leaves of 32 m, sea level 0, default ground 2.
map::MapInfoData IndexMapParameters() {
    map::MapInfoData data;
    // The map is centred on the origin, so x and z run from -64 to 64 and the edges of the object
    // leaves lie at -64, -32, 0, 32 and 64. The positions in the tests below are chosen against
    // these edges.
    data.MapSize = 128.0f;
    data.PatchSize = 32.0f;
    data.SeaLevel = 0.0f;
    data.DefGroundLevel = 2.0f;
    return data;
}

class ObjectIndexTest : public ::testing::Test {
protected:
    // The body runs once the members are built, so the map parameters are already in force when
    // the trees are laid out.
    ObjectIndexTest() { map_.BuildTrees(); }

    // Flags, place and box must be final before this call, because registering sorts the object
    // into the fogged set or the leaves by them. Tests that need another box build the object
    // themselves and register it afterwards.
    FakeMapObjectPtr Register(std::int32_t category, std::int32_t id, const math::vec3& at,
                              std::uint32_t flags = 0) {
        FakeMapObjectPtr object = MakeIndexObject(category, id, at, flags);
        map_.RegisterObject(object);
        return object;
    }

    // The object leaves whose sets hold the object.
    std::vector<std::int32_t> LeavesOf(const map::MapObject& object) {
        std::vector<std::int32_t> leaves;
        // Asks each leaf in turn instead of looking up the object's position, so an entry left
        // behind in a wrong leaf shows up too.
        for (std::int32_t i = 0; i < map_.GetObjectTree().GetLeafCount(); ++i)
            if (map_.GetObjectLeaf(i).Objects.Contains(object)) leaves.push_back(i);
        return leaves;
    }

    // The order of these members matters: the null object and the parameters are set up before the
    // map is built and outlive it.
    map_test::ScopedNullObject null_;
    map_test::ScopedMapParameters parameters_{IndexMapParameters()};
    GameMap map_;
    // Shared by the queries of a test. A query replaces what the list held, so it need not be
    // cleared in between.
    objects::MapObjectList found_;
};

TEST_F(ObjectIndexTest, FoggedObjectsStayOutOfTheLeavesOthersGoIntoEveryLeafTheyTouch) {
    const auto unit = Register(0, 1, {10, 0, 10}, of::kFogged);
    const auto house = Register(4, 2, {0, 0, 0});
    Register(4, 3, {0, 0, 0});
    EXPECT_TRUE(LeavesOf(*unit).empty());
    EXPECT_TRUE(map_.GetFoggedObjects().Contains(*unit));
    EXPECT_EQ(LeavesOf(*house).size(), 4u) << "a box on the centre cross lies in four leaves";
    EXPECT_EQ(IndexIds(map_.GetAllObjects()), (std::vector<std::int32_t>{1, 2, 3}));

    // The sphere reaches all four middle leaves, and each of them holds both houses. Eight
    // sightings must come down to two results. The unit, about 14 m away, is out of reach.
    map_.FindObjects({0, 0, 0}, 1.0f, found_, GameMap::kAllCategories, GameMap::kAllCategories);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{2, 3})) << "each once";
    map_.FindObjects({10, 0, 10}, 0.1f, found_, 0, 0);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1})) << "the fogged set is scanned";
    map_.FindObjects({10, 0, 10}, 0.1f, found_, 1, 9);
    EXPECT_TRUE(found_.empty()) << "outside the category range";
}

// The list call differs from single registration in one point: it empties the set of all objects
// first, while the fogged set and the leaves keep their content. The two objects registered
// earlier are there to show this.
TEST_F(ObjectIndexTest, RegisteringAListIndexesAsRegisteringEachAfterEmptyingTheAllSet) {
    const FakeMapObjectPtr earlier = Register(3, 9, {40, 0, 40});
    const FakeMapObjectPtr fogged = Register(0, 8, {5, 0, 5}, of::kFogged);
    // The third and fifth objects share category 2 and id 3 but stand in different leaves. The set
    // of all objects therefore takes the first of them, while the leaves hold both.
    const objects::MapObjectList list = {
        MakeIndexObject(6, 1, {-40, 0, -40}), MakeIndexObject(0, 2, {10, 0, 10}, of::kFogged),
        MakeIndexObject(2, 3, {0, 0, 0}),     MakeIndexObject(6, 4, {40, 0, -40}),
        MakeIndexObject(2, 3, {50, 0, 50}),   MakeIndexObject(0, 5, {-10, 0, 10}, of::kFogged)};
    map_.RegisterObjects(list);

    EXPECT_EQ(IndexIds(map_.GetAllObjects()), (std::vector<std::int32_t>{2, 5, 3, 1, 4}))
        << "the all set emptied first; a second object of a category and id left out";
    EXPECT_EQ(IndexIds(map_.GetFoggedObjects()), (std::vector<std::int32_t>{2, 5, 8}))
        << "the fogged set keeps what it held";
    EXPECT_EQ(LeavesOf(*earlier).size(), 1u) << "the leaves keep what they held";
    EXPECT_EQ(LeavesOf(*list[0]).size(), 1u);
    EXPECT_TRUE(LeavesOf(*list[1]).empty());
    EXPECT_EQ(LeavesOf(*list[2]).size(), 4u);
    EXPECT_EQ(LeavesOf(*list[4]).size(), 1u) << "leaves hold it though the all set does not";
    EXPECT_EQ(map_.GetObject(3), list[2]);
}

TEST_F(ObjectIndexTest, SphereAndBoxTestsUseTheObjectsPlacement) {
    // A long thin wall turned a quarter round: 10 m along z, 1 m along x.
    const auto wall = MakeIndexObject(4, 1, {40, 0, 40});
    // Box sizes are half extents, so unturned the wall reaches 5 m to each side along x. After the
    // quarter turn it covers x from 39.5 to 40.5 and z from 35 to 45.
    wall->WithBox({5, 1, 0.5f});
    wall->At({40, 0, 40}, math::HALF_PI);
    map_.RegisterObject(wall);
    const struct {
        const char* name;
        math::vec3 centre;
        float radius;
        bool found;
    } spheres[] = {
        {"along its turned length", {40, 0, 44}, 0.5f, true},
        {"where the unturned box would be", {44, 0, 40}, 0.5f, false},
        {"touching its side", {41, 0, 40}, 0.5f, true},
    };
    // The last sphere reaches from x = 40.5 and just touches the wall's side, which counts as a
    // hit. The second starts at x = 43.5 and would hit only if the turn were ignored.
    for (const auto& s : spheres) {
        map_.FindObjects(s.centre, s.radius, found_, 4, 4);
        EXPECT_EQ(found_.size(), s.found ? 1u : 0u) << s.name;
    }
    // The query box begins at z = 44.8 and overlaps the wall's end at 45. The next one begins at x
    // = 44.8, well clear of the side at 40.5.
    map_.FindObjectsInBox(math::box({40, 0, 45}, {0.2f, 0.2f, 0.2f}), found_, 9, 9);
    EXPECT_EQ(found_.size(), 1u);
    map_.FindObjectsInBox(math::box({45, 0, 40}, {0.2f, 0.2f, 0.2f}), found_, 9, 9);
    EXPECT_TRUE(found_.empty());
}

// Returning true leaves the object out of the result. It matches category 1 alone.
bool IndexIsTransient(const map::MapObject& object) {
    return object.GetCategory() == 1;
}

// The result joins objects from the leaves and from the fogged set, so both sources have to be
// searched and both have to apply the exclusion.
TEST_F(ObjectIndexTest, ASphereTouchesEveryKindTheExclusionKeeps) {
    Register(4, 1, {5, 0, 5});              // a house in the leaves
    Register(0, 2, {6, 0, 5}, of::kFogged); // a unit in the fogged set
    Register(1, 3, {5, 0, 6}, of::kFogged); // a detonation
    Register(6, 4, {20, 0, 20});            // a tree out of reach
    map_.FindObjectsTouchingSphere({5, 0, 5}, 2.0f, found_, &IndexIsTransient);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1, 2}));
    map_.FindObjectsTouchingSphere({5, 0, 5}, 2.0f, found_, nullptr);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1, 2, 3})) << "no exclusion";
}

// The detonation and the mine are within reach and still missing from the result, so categories 1
// and 2 are left out by kind. The bridge is missing because of its distance and says nothing about
// category 3.
TEST_F(ObjectIndexTest, ANewObjectsNeighboursLeaveOutProjectilesEffectsAndSpecialObjects) {
    Register(4, 1, {5, 0, 5});              // a house
    Register(0, 2, {6, 0, 5}, of::kFogged); // a unit in the fog
    Register(1, 3, {5, 0, 6}, of::kFogged); // a detonation
    Register(2, 4, {4, 0, 5});              // a mine
    Register(6, 5, {5, 0, 4});              // a tree
    Register(3, 6, {20, 0, 20});            // a bridge out of reach
    map_.CollectObjectsNear({5, 0, 5}, 2.0f, found_);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1, 2, 5}));
}

TEST_F(ObjectIndexTest, SphereQueriesFindUnitsOnly) {
    const auto unit = Register(0, 1, {5, 0, 5});
    unit->SphereRadius = 1.0f;
    // A unit has its sphere from its activation on, before the map indexes it.
    const auto foggedUnit = MakeIndexObject(0, 2, {5, 0, 8}, of::kFogged);
    foggedUnit->SphereRadius = 1.0f;
    map_.RegisterObject(foggedUnit);
    // The three stand at the very centre of the first query with a large sphere, so nothing but
    // their category can keep them out. Category 2 is fogged, so the fogged set must filter as the
    // leaves do.
    for (const std::int32_t category : {2, 4, 6}) {
        const auto other =
            Register(category, 10 + category, {5, 0, 6}, category == 2 ? of::kFogged : 0u);
        other->SphereRadius = 5.0f; // even with a sphere of its own
    }
    // The units are 1 m and 2 m away and have spheres of 1 m. The fogged one is reached exactly: 1
    // + 1 = 2.
    map_.FindObjectsInSphere({5, 0, 6}, 1.0f, found_);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1, 2}));
    // Unit 1 is 1.9 m away, equal to 0.9 + 1, and touching counts. With a radius of 0.89 the two
    // spheres miss each other by a centimetre.
    map_.FindObjectsInSphere({5, 0, 3.1f}, 0.9f, found_);
    EXPECT_EQ(IndexIds(found_), (std::vector<std::int32_t>{1})) << "spheres touching";
    map_.FindObjectsInSphere({5, 0, 3.1f}, 0.89f, found_);
    EXPECT_TRUE(found_.empty());
}

TEST_F(ObjectIndexTest, AlliesAroundCountAsAWalkOverEveryObjectFindsThem) {
    // Units in the fog and wide buildings in the leaves, many of them across leaf edges, of
    // three alliances (0: none); ids shared between a unit and a building count once, as in
    // every search's result.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    std::uniform_real_distribution<float> half(0.5f, 20.0f);
    std::vector<FakeMapObjectPtr> objects;
    // Units 1..100 and buildings 91..140.
    for (std::int32_t n = 1; n <= 150; ++n) {
        // The first 100 are units, the other 50 buildings numbered n - 10, so the ids 91 to 100
        // belong to a unit and a building at once.
        const bool unit = n <= 100;
        const auto object =
            MakeIndexObject(unit ? 0 : 4, unit ? n : n - 10, {place(random), 0, place(random)},
                            unit ? of::kFogged : 0u);
        if (!unit) object->WithBox({half(random), 0.5f, half(random)});
        object->Alliance = static_cast<std::int32_t>(random() % 3);
        map_.RegisterObject(object);
        objects.push_back(object);
    }
    const struct {
        const char* name;
        math::vec3 centre;
    } centres[] = {{"the map's middle, where four leaves meet", {0, 0, 0}},
                   {"on a leaf edge", {32, 0, 10}},
                   {"in a corner leaf", {-50, 0, 50}},
                   {"an object's own place", objects[4]->GetPosition()}};
    for (const auto& c : centres) {
        for (const float radius : {0.0f, 3.0f, 15.0f, 40.0f, 300.0f}) {
            for (const std::int32_t alliance : {1, 2, 0}) {
                // The asking object is not registered but carries the id of a registered one, 5.
                // The count must leave that one out by id, since the pointers differ.
                const auto asking = MakeIndexObject(0, objects[4]->Id, {}, of::kFogged);
                asking->Alliance = alliance;
                std::vector<std::int32_t> expected;
                for (const FakeMapObjectPtr& object : objects) {
                    // The distance runs over the ground, without height, to the object's position
                    // and not to its box. A wide building that reaches into the circle does not
                    // count while its centre is outside. The comparison is strict, so radius 0
                    // finds nothing.
                    const math::vec3 at = object->GetPosition();
                    const float dx = at.x - c.centre.x;
                    const float dz = at.z - c.centre.z;
                    if (alliance != 0 && object->Alliance == alliance && object->Id != asking->Id &&
                        dx * dx + dz * dz < radius * radius)
                        expected.push_back(object->Id);
                }
                // unique drops only neighbouring equals, so the ids have to be sorted first.
                std::sort(expected.begin(), expected.end());
                expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                EXPECT_EQ(map_.CountAlliedUnits(c.centre, radius, *asking),
                          static_cast<std::int32_t>(expected.size()))
                    << c.name << ", radius " << radius << ", alliance " << alliance;
            }
        }
    }
}

TEST_F(ObjectIndexTest, MovingChangesLeavesButLeafHeightsWaitForTheRefresh) {
    const auto tower = MakeIndexObject(5, 1, {10, 0, 10});
    // Half sizes and an offset of the centre: with 20 m of half height, raised by 20, the tower
    // stands from 0 to 40.
    tower->WithBox({1, 20, 1}, {0, 20, 0});
    map_.RegisterObject(tower);
    const std::int32_t from = map_.FindObjectLeafIndex(10, 10);
    const std::int32_t to = map_.FindObjectLeafIndex(-40, -40);
    // A reference into the leaf, so the checks further down see its box as it is by then.
    const math::box& fromBox = map_.GetObjectLeaf(from).Box;
    EXPECT_EQ(fromBox.Origin.y + fromBox.Size.y, 40.0f) << "widened to the tower's top";
    EXPECT_EQ(map_.GetObjectTree().GetNodeBox(0).Origin.y +
                  map_.GetObjectTree().GetNodeBox(0).Size.y,
              40.0f)
        << "and the root with it";

    map_.ClearFlags(map::MapStaticListsStale | map::MapDynamicListsStale);
    // The three steps belong in this order: the next place is set, MoveObject changes the leaves
    // by it, and ApplyChanges makes it the current place, which the queries below test against.
    tower->NextAt({-40, 0, -40});
    map_.MoveObject(*tower);
    tower->ApplyChanges();
    EXPECT_EQ(LeavesOf(*tower), (std::vector<std::int32_t>{to}));
    EXPECT_EQ(map_.GetFlags() & (map::MapStaticListsStale | map::MapDynamicListsStale),
              map::MapStaticListsStale);
    map_.FindObjects({10, 0, 10}, 2.0f, found_, 9, 9);
    EXPECT_TRUE(found_.empty());
    map_.FindObjects({-40, 0, -40}, 2.0f, found_, 9, 9);
    EXPECT_EQ(found_.size(), 1u);
    EXPECT_EQ(fromBox.Origin.y + fromBox.Size.y, 40.0f) << "kept until refreshed";

    // Sixteen leaves, five per refresh: four refreshes pass every leaf.
    for (int i = 0; i < 4; ++i)
        map_.RefreshObjectLeaves();
    // The sea level is 0 and the default ground 2, so the leaf falls back to the former, with no
    // height at all.
    EXPECT_EQ(fromBox.Origin.y, 0.0f) << "an empty leaf sits at the sea level";
    EXPECT_EQ(fromBox.Size.y, 0.0f);
    const math::box& toBox = map_.GetObjectLeaf(to).Box;
    EXPECT_EQ(toBox.Origin.y - toBox.Size.y, 0.0f);
    EXPECT_EQ(toBox.Origin.y + toBox.Size.y, 40.0f);
}

// The counterpart to the tower's move: a fogged object is in no leaf, so its move leaves the
// static lists valid and marks the dynamic ones stale.
TEST_F(ObjectIndexTest, AFoggedMoveOnlyMarksTheDynamicLists) {
    const auto unit = Register(0, 1, {10, 0, 10}, of::kFogged);
    map_.ClearFlags(map::MapStaticListsStale | map::MapDynamicListsStale);
    unit->NextAt({-40, 0, -40});
    map_.MoveObject(*unit);
    EXPECT_EQ(map_.GetFlags() & (map::MapStaticListsStale | map::MapDynamicListsStale),
              map::MapDynamicListsStale);
    EXPECT_TRUE(LeavesOf(*unit).empty());
}

TEST_F(ObjectIndexTest, AMoveQueuesTheNewVisibilityCellAtTheTargetHeight) {
    map::VisibilityMap& visibility = map_.GetVisibilityMap();
    visibility.Resize();
    const auto unit = Register(0, 1, {10, 0, 10}, of::kFogged);
    const auto house = Register(4, 2, {-10, 0, 10});
    // The contour is what makes the unit's moves matter to visibility; the house gets none. Adding
    // it may queue changes of its own, so they are taken out before the moves are looked at.
    visibility.AddContour(*unit, 2, 40.0f, 0.0f, {10, 0, 10}, 1.5f);
    (void)visibility.TakeChanges();
    const std::int32_t startColumn = visibility.GetContours().front()->CentreColumn;

    // The height changes by 4 m here, yet nothing is queued: the cell decides, not the height.
    unit->NextAt({11, 4, 10}); // within the same 4 m cell: nothing to record
    map_.MoveObject(*unit);
    unit->ApplyChanges();
    EXPECT_EQ(visibility.FindChange(1), nullptr);

    unit->NextAt({30, 4, 10});
    map_.MoveObject(*unit);
    const map::VisibilityChange* change = visibility.FindChange(1);
    ASSERT_NE(change, nullptr);
    // The change names the cell of the next position, x = 30, although the unit's current position
    // is still x = 11 at this moment.
    EXPECT_EQ(change->Column, visibility.CellIndex(30.0f));
    EXPECT_EQ(change->Row, visibility.CellIndex(10.0f));
    EXPECT_EQ(change->EyeHeight, 4.0f + 1.5f) << "the next position raised by the target height";
    EXPECT_EQ(visibility.GetContours().front()->CentreColumn, startColumn)
        << "applied later, not by the move";

    house->NextAt({-20, 0, 10}); // objects without a contour move as before
    map_.MoveObject(*house);
    EXPECT_EQ(visibility.GetChanges().size(), 1u);
}

// The unit is in the fogged set and the house in the leaves, so between them they cover both ways
// out of the index and the stale flag that goes with each.
TEST_F(ObjectIndexTest, GetObjectAndUnregisterGiveBackTheNullObject) {
    const auto unit = Register(0, 7, {1, 0, 1}, of::kFogged);
    const auto house = Register(4, 8, {1, 0, 1});
    for (const std::int32_t id : {0, -5, 9})
        EXPECT_EQ(map_.GetObject(id), map_test::FakeNullObject()) << id;
    EXPECT_EQ(map_.GetObject(7), unit);

    map_.ClearFlags(map::MapStaticListsStale | map::MapDynamicListsStale);
    map_.UnregisterObject(*unit);
    EXPECT_EQ(map_.GetFlags() & map::MapDynamicListsStale, map::MapDynamicListsStale);
    map_.UnregisterObject(*house);
    EXPECT_EQ(map_.GetFlags() & map::MapStaticListsStale, map::MapStaticListsStale);
    // The unit was in two sets, the fogged one and that of all objects, and is still deactivated
    // just once. Clear behaves differently, as a later test shows.
    EXPECT_EQ(unit->Deactivations, 1);
    EXPECT_EQ(house->Deactivations, 1);
    EXPECT_EQ(map_.GetObject(7), map_test::FakeNullObject());
    EXPECT_EQ(map_.GetObject(8), map_test::FakeNullObject());
    EXPECT_TRUE(map_.GetAllObjects().IsEmpty());
    EXPECT_TRUE(map_.GetFoggedObjects().IsEmpty());
    EXPECT_TRUE(LeavesOf(*house).empty());
    EXPECT_EQ(unit->GetRefCount(), 1) << "the map holds nothing of it";
}

// Both borders belong to the map: 64 falls into the last leaf instead of one beyond it. Half a
// metre further out the answer is -1, which must not be used as a leaf index.
TEST_F(ObjectIndexTest, LeafIndicesIncludeTheOuterEdgesOfTheMap) {
    const std::int32_t last = map_.FindObjectLeafIndex(64.0f, 64.0f);
    ASSERT_GE(last, 0);
    const math::box& box = map_.GetObjectLeaf(last).Box;
    EXPECT_EQ(box.Origin.x + box.Size.x, 64.0f);
    EXPECT_EQ(box.Origin.z + box.Size.z, 64.0f);
    EXPECT_GE(map_.FindObjectLeafIndex(-64.0f, 0.0f), 0);
    EXPECT_EQ(map_.FindObjectLeafIndex(64.5f, 0.0f), -1);
    EXPECT_EQ(map_.FindObjectLeafIndex(0.0f, -64.5f), -1);
}

// A leaf of the tree and nothing else: a million of them stay small.
struct IndexBareLeaf {
    math::box Box;
};

TEST(ObjectLeafCount, EqualsTheTreesLeavesPerSideForEveryAcceptedMapSize) {
    map::MapInfoData data = IndexMapParameters();
    // Doubling from 32 to 32768 gives eleven sizes. They are powers of two and exact as floats, so
    // the comparison with the upper bound includes the last one.
    for (float size = 32.0f; size <= 32768.0f; size *= 2.0f) {
        SCOPED_TRACE(size);
        data.MapSize = size;
        // The patch size grows with the map so that there are at most 256 patches a side: 32 m up
        // to a size of 8192, then 64 and 128.
        data.PatchSize = std::max(32.0f, size / 256.0f);
        EXPECT_NO_THROW(map::ValidateMapInfoData(data));
        // Must be in force before the map is constructed and the static sizes are read below, as
        // they depend on the parameters.
        map_test::ScopedMapParameters parameters(data);
        quadtree::QuadTree<IndexBareLeaf> tree;
        tree.Build(GameMap().GetQuadTreeBox(), GameMap::GetObjectLeafSize(), IndexBareLeaf());
        const std::int32_t perSide = GameMap::GetObjectLeafCount();
        EXPECT_EQ(perSide * perSide, tree.GetLeafCount());
        // A box stores half its extent, hence the factor of 2.
        EXPECT_EQ(2.0f * tree.GetLeaf(0).Box.Size.x, GameMap::GetObjectLeafSize());
    }
    // 1000 / 32 is 31.25, which is no power of two, although the eight patches a side divide the
    // map evenly.
    data.MapSize = 1000.0f;
    data.PatchSize = 125.0f;
    EXPECT_THROW(map::ValidateMapInfoData(data), common::failure) << "not 32 times 2^j";
    // 65536 / 32 gives 2048 leaves a side. The patch size still follows the rule used above, so
    // the map size is what gets refused.
    data.MapSize = 65536.0f;
    data.PatchSize = 256.0f;
    EXPECT_THROW(map::ValidateMapInfoData(data), common::failure) << "beyond 1024 leaves a side";
}

// Adding and removing only queue an object here. The born one is in no set yet, while the dying
// one is still indexed and also waits in the removal queue.
TEST_F(ObjectIndexTest, QueuedObjectsAreHeldUntilClearDeactivatesEverything) {
    const auto born = MakeIndexObject(1, 20, {});
    const auto dying = Register(4, 21, {3, 0, 3});
    const auto fogged = Register(0, 22, {3, 0, 3}, of::kFogged);
    map_.AddObject(born);
    map_.RemoveObject(dying);
    EXPECT_TRUE(map_.GetFlags() & map::MapObjectsAdded);
    EXPECT_TRUE(map_.GetFlags() & map::MapObjectsRemoved);
    EXPECT_TRUE(dying->GameObjectFlags & of::kRemoved);
    EXPECT_FALSE(born->GameObjectFlags & of::kRemoved);
    EXPECT_EQ(map_.GetObject(21), dying) << "queued, not yet out of the index";

    map_.Clear();
    EXPECT_EQ(born->Deactivations, 1);
    // Clear deactivates through each container that holds the object, without merging them, so
    // deactivating an object has to stand being repeated.
    EXPECT_EQ(dying->Deactivations, 2) << "once from the set, once from the removal queue";
    EXPECT_EQ(fogged->Deactivations, 2) << "once from each set";
    EXPECT_TRUE(map_.GetAllObjects().IsEmpty());
    EXPECT_TRUE(map_.GetAddedObjects().empty());
    EXPECT_TRUE(map_.GetRemovedObjects().empty());
    EXPECT_EQ(born->GetRefCount(), 1) << "the map holds none of them";
    EXPECT_EQ(dying->GetRefCount(), 1);
    EXPECT_EQ(fogged->GetRefCount(), 1);
}

TEST_F(ObjectIndexTest, ObjectsOnANewlyLoadedPatchSettleOnce) {
    // A stand across two object leaves of the first patch, a house on another patch.
    const auto stand = MakeIndexObject(5, 1, {32, 0, 10});
    // The stand reaches from x = 30 to 34, across the leaf edge at 32.
    stand->WithBox({2, 1, 2});
    map_.RegisterObject(stand);
    const auto elsewhere = Register(4, 2, {-40, 0, -40});
    const map::MapLeaf& patch = *map_.GetPatchTree().FindLeaf(40, 10);
    // A precondition of the test: were the stand in a single leaf, settling it once would prove
    // nothing about duplicates.
    ASSERT_EQ(LeavesOf(*stand).size(), 2u);
    map_.RefreshObjectsOnLeaf(patch);
    EXPECT_EQ(stand->Fixed, 1);
    EXPECT_EQ(stand->Applied, 1);
    EXPECT_EQ(elsewhere->Fixed, 0);
}

// The cases separate two steps. Completing the rendered placement needs the pending flag and a low
// category; the copy is made only if the transform has not changed as well. The house has the flag
// but its category, 4, is too high.
TEST_F(ObjectIndexTest, FinishingAPlayPatchCompletesPendingPlacementsOfTheLowCategories) {
    const struct {
        const char* name;
        std::int32_t category;
        std::uint32_t flags;
        int renderFixed, copied;
    } cases[] = {
        {"pending", 2, of::kPlacementRenderPending, 1, 1},
        {"pending and moved", 2, of::kPlacementRenderPending | of::kTransformChanged, 1, 0},
        {"nothing pending", 2, 0, 0, 0},
        {"a house", 4, of::kPlacementRenderPending, 0, 0},
    };
    std::vector<FakeMapObjectPtr> objects;
    std::int32_t id = 0;
    // Ids count up from 1, since 0 is not a valid id. The objects stand at the same place, so one
    // call reaches them all and their flags and categories alone make the difference.
    for (const auto& c : cases)
        objects.push_back(Register(c.category, ++id, {10, 0, 10}, c.flags));
    map_.FinishObjectsOnLeaf(*map_.GetPatchTree().FindLeaf(10, 10));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->RenderFixed, cases[i].renderFixed) << cases[i].name;
        EXPECT_EQ(objects[i]->Copied, cases[i].copied) << cases[i].name;
    }
}

} // namespace
