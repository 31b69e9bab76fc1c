// The remembered cast of counted objects answers as dynamic_cast does, for objects of many
// kinds met in turn (more than it remembers), the cast target placed anywhere in them.
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Counted.h"

namespace {

struct Target : common::basic_counted {
    int target = 0;
};
struct Unrelated : common::basic_counted {};
struct Padding {
    virtual ~Padding() = default;
    double padding[3] = {};
};

// Kinds with the target first, with the target after another base, and without the target.
template <int N>
struct First : Target {
    char own[N] = {};
};
template <int N>
struct Behind : Padding, Target {
    char own[N] = {};
};
template <int N>
struct Other : Padding, Unrelated {
    char own[N] = {};
};

template <int... N>
void AddKinds(std::vector<std::unique_ptr<common::basic_counted>>& objects,
              std::integer_sequence<int, N...>) {
    (objects.push_back(std::make_unique<First<N + 1>>()), ...);
    (objects.push_back(std::make_unique<Behind<N + 1>>()), ...);
    (objects.push_back(std::make_unique<Other<N + 1>>()), ...);
}

TEST(CountedCast, AnswersAsDynamicCastForEveryKindMetInTurn) {
    std::vector<std::unique_ptr<common::basic_counted>> objects;
    AddKinds(objects, std::make_integer_sequence<int, 40>());
    // A second object of each kind lies elsewhere in memory.
    AddKinds(objects, std::make_integer_sequence<int, 40>());
    for (int round = 0; round < 3; ++round) {
        for (const auto& object : objects) {
            ASSERT_EQ(common::CountedCast<Target>(object.get()),
                      dynamic_cast<Target*>(object.get()));
            ASSERT_EQ(common::CountedCast<Unrelated>(object.get()),
                      dynamic_cast<Unrelated*>(object.get()));
        }
    }
    EXPECT_EQ(common::CountedCast<Target>(nullptr), nullptr);
}

} // namespace
