#include "Common/GameComponents/GameObjects/GappedIdList.h"

#include <random>
#include <vector>

#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "ObjectWorld.h"

#include <gtest/gtest.h>

// A player's list leaves gaps where objects left and packs them later: a search near a place
// must still visit, in id order, what the walk of a plain sorted list keeps, and never a gap;
// the list read whole must be that plain list.
namespace {

using object_testing::ObjectWorld;
using object_testing::TestUnit;
using objects::GameObjectPtr;

struct GappedListCase {
    const char* name;
    int insertionsPerRead;
    int erasuresPerRead;
    int movesPerRead;
    // Every that many reads the list is read whole, which packs it; 0: never.
    int wholeEvery;
};

TEST(SearchedIdList, SearchesAndWholeReadsAnswerAsAPlainSortedList) {
    const GappedListCase cases[] = {
        {"one erasure a read", 0, 1, 0, 0},
        {"several erasures a read", 0, 5, 2, 0},
        {"erasures past a quarter of the list, packed on their own", 0, 14, 1, 0},
        {"read whole between searches", 1, 4, 2, 2},
        {"insertions among the gaps", 4, 4, 2, 0},
        {"insertions, erasures and whole reads", 3, 3, 3, 3},
    };
    ObjectWorld world;
    std::mt19937 random(23);
    std::uniform_real_distribution<float> anywhere(-1000.0f, 1000.0f);
    for (const GappedListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Units of rising ids; every other one listed at first, the rest inserted later.
        std::vector<boost::intrusive_ptr<TestUnit>> units;
        for (int i = 0; i < 500; ++i)
            units.push_back(ObjectWorld::MakeUnit({anywhere(random), 0.0f, anywhere(random)}));
        objects::SearchedIdList list;
        std::vector<GameObjectPtr> plain;
        std::vector<GameObjectPtr> waiting;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (i % 2 == 0) {
                ASSERT_TRUE(list.Insert(units[i]));
                objects::InsertById(plain, GameObjectPtr(units[i]));
            } else {
                waiting.push_back(units[i]);
            }
        }
        EXPECT_FALSE(list.Insert(units[0])) << "listed already";
        const auto pick = [&](std::size_t size) {
            return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
        };
        for (int read = 1; read <= 20; ++read) {
            for (int i = 0; i < c.insertionsPerRead && !waiting.empty(); ++i) {
                const std::size_t at = pick(waiting.size());
                ASSERT_TRUE(list.Insert(waiting[at]));
                objects::InsertById(plain, waiting[at]);
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(at));
            }
            for (int i = 0; i < c.movesPerRead; ++i) {
                auto* unit = static_cast<TestUnit*>(plain[pick(plain.size())].get());
                unit->NextStateRef().Transformation.SetPosition(
                    {anywhere(random), 0.0f, anywhere(random)});
                unit->MarkStateChanged();
                unit->ApplyChanges();
            }
            for (int i = 0; i < c.erasuresPerRead && plain.size() > 1; ++i) {
                const GameObjectPtr gone = plain[pick(plain.size())];
                ASSERT_TRUE(list.Erase(*gone));
                EXPECT_FALSE(list.Erase(*gone)) << "erased twice";
                objects::EraseById(plain, *gone);
                waiting.push_back(gone);
            }
            if (c.wholeEvery > 0 && read % c.wholeEvery == 0) {
                ASSERT_EQ(list.Get(), plain) << "read " << read;
            }
            for (int query = 0; query < 40; ++query) {
                const math::vec3 centre(anywhere(random), 0.0f, anywhere(random));
                // The first spans the whole list, which is then walked whole.
                const float radius =
                    query == 0 ? 5000.0f
                               : std::uniform_real_distribution<float>(0.0f, 200.0f)(random);
                std::vector<GameObjectPtr> visited;
                list.ForEachNear(centre, radius,
                                 [&](const GameObjectPtr& object) { visited.push_back(object); });
                // In list order, no gap, and no object the list does not hold.
                std::size_t next = 0;
                for (const GameObjectPtr& object : visited) {
                    while (next < plain.size() && plain[next] != object)
                        ++next;
                    ASSERT_LT(next, plain.size()) << "read " << read << ": a visit out of order";
                    ++next;
                }
                const auto kept = [&](const std::vector<GameObjectPtr>& objects) {
                    std::vector<GameObjectPtr> near;
                    for (const GameObjectPtr& object : objects)
                        if ((object->GetPosition() - centre).LengthSquared() <= radius * radius)
                            near.push_back(object);
                    return near;
                };
                ASSERT_EQ(kept(visited), kept(plain)) << "read " << read;
            }
        }
        EXPECT_EQ(list.Get(), plain);
        const std::vector<GameObjectPtr> taken = list.Take();
        EXPECT_EQ(taken, plain);
        EXPECT_TRUE(list.Get().empty());
    }
}

} // namespace
