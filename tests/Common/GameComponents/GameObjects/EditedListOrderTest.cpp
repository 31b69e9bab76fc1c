/*
 * Runs the same random insertions and erasures on an EditedListOrder and on a vector of keys, and
 * compares the two after each edit. A table of cases sets the starting size, the number of edits,
 * the share of insertions and the place where they fall. Keys start out equal to their indices,
 * and each insertion takes the next unused number, which lets the test predict them. A final Reset
 * must make keys and indices equal again.
 */
#include "Common/GameComponents/GameObjects/EditedListOrder.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

// The keys of a list edited in place must say, after every edit, what a plain vector of the
// keys edited the same way says: the key at each index, the index of each key, the order.
namespace {

enum class EditPlace { Anywhere, Front, Back, Ends };

struct EditedListCase {
    const char* name;
    std::size_t count;
    int edits;
    int insertOutOf10;
    EditPlace place;
};

// The result runs from 0 to `size` inclusive. `size` itself is a valid place to insert but not to
// erase, so the caller has to clamp it for erasures.
std::size_t EditedListIndex(std::mt19937& random, EditPlace place, std::size_t size) {
    switch (place) {
        case EditPlace::Front:
            return 0;
        case EditPlace::Back:
            return size;
        case EditPlace::Ends:
            return std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 0 : size;
        case EditPlace::Anywhere:
            break;
    }
    return std::uniform_int_distribution<std::size_t>(0, size)(random);
}

TEST(EditedListOrder, AnswersAsAPlainVectorOfKeysEditedAlike) {
    const EditedListCase cases[] = {
        {"an empty list filled", 0, 200, 10, EditPlace::Anywhere},
        {"erasures and insertions anywhere", 300, 400, 5, EditPlace::Anywhere},
        {"mostly erasures, down to nothing", 120, 400, 2, EditPlace::Anywhere},
        {"at the front", 50, 300, 5, EditPlace::Front},
        {"at the back, as new objects come", 50, 300, 7, EditPlace::Back},
        {"at both ends", 80, 300, 5, EditPlace::Ends},
        {"one entry", 1, 60, 5, EditPlace::Anywhere},
    };
    for (const EditedListCase& c : cases) {
        // The seed comes from the case, for example 300 * 7 + 400 = 2500, so a failing edit turns
        // up again on the next run with the same standard library.
        std::mt19937 random(static_cast<std::uint32_t>(c.count * 7 + c.edits));
        objects::EditedListOrder order;
        order.Reset(c.count);
        std::vector<std::int32_t> keys;
        for (std::size_t i = 0; i < c.count; ++i)
            keys.push_back(static_cast<std::int32_t>(i));
        auto next = static_cast<std::int32_t>(c.count);
        for (int edit = 0; edit < c.edits; ++edit) {
            SCOPED_TRACE(::testing::Message() << c.name << ", edit " << edit);
            // An empty list always gets an insertion, which keeps `keys.size() - 1` below from
            // wrapping round. Otherwise a share of 2 inserts on a draw of 0 or 1.
            const bool insert =
                keys.empty() || std::uniform_int_distribution<int>(0, 9)(random) < c.insertOutOf10;
            std::size_t index = EditedListIndex(random, c.place, keys.size());
            if (insert) {
                const std::int32_t key = order.Insert(index);
                // `next` only grows, so the key of an erased entry must not be handed out again. A
                // list of 300 gives 300 first.
                ASSERT_EQ(key, next++) << "a new key for every insertion";
                keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(index), key);
            } else {
                // At the back of 50 entries the index is 50; the last one that can be erased is
                // 49.
                index = std::min(index, keys.size() - 1);
                ASSERT_EQ(order.Erase(index), keys[index]);
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
            }
            ASSERT_EQ(order.Size(), keys.size());
            EXPECT_TRUE(order.IsEdited());
            for (std::size_t i = 0; i < keys.size(); ++i)
                ASSERT_EQ(order.IndexOf(keys[i]), i) << "key " << keys[i];
            std::vector<std::int32_t> walked;
            order.ForEachInOrder([&](std::int32_t key, std::size_t index) {
                // Checked before the push, so the walk must report 0, 1, 2 and so on without a
                // gap.
                EXPECT_EQ(index, walked.size());
                walked.push_back(key);
            });
            ASSERT_EQ(walked, keys);
        }
        // Read afresh: every key is its index again.
        order.Reset(keys.size());
        EXPECT_FALSE(order.IsEdited()) << c.name;
        std::size_t walked = 0;
        order.ForEachInOrder([&](std::int32_t key, std::size_t index) {
            EXPECT_EQ(static_cast<std::size_t>(key), index) << c.name;
            EXPECT_EQ(order.IndexOf(key), index) << c.name;
            ++walked;
        });
        // The count catches a walk that stops early or visits nothing, which the checks inside it
        // would miss.
        EXPECT_EQ(walked, keys.size()) << c.name;
    }
}

} // namespace
