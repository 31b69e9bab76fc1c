#include "Common/GameComponents/Models/Model.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/Models/ModelState.h"
#include "ModelTestSupport.h"

namespace {

using Bones = std::vector<models::ModelState::BoneTransformState>;

math::mat4x4 RandomPlacement(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    math::mat4x4 m;
    m.RotationAxis(math::Normalized(math::vec3(unit(random), unit(random), unit(random) + 2.0f)),
                   3.0f * unit(random));
    m.SetTranslation(math::vec3(unit(random), unit(random), unit(random)) * 10.0f);
    return m;
}

// A hierarchy from each bone's parent (an earlier bone, -1 for the first), children in the
// order they come; ids[i] is the id of bone i.
std::unique_ptr<models::Bone> Grow(const std::vector<int>& parents, const std::vector<int>& ids,
                                   std::mt19937& random) {
    std::vector<std::unique_ptr<models::Bone>> made;
    for (std::size_t i = 0; i < parents.size(); ++i)
        made.push_back(models_test::MakeBone(L"b", ids[i], RandomPlacement(random),
                                             std::bernoulli_distribution(0.5)(random)));
    std::vector<models::Bone*> at;
    for (const auto& bone : made)
        at.push_back(bone.get());
    for (std::size_t i = parents.size(); i-- > 1;)
        at[parents[i]]->Childs.insert(at[parents[i]]->Childs.begin(), std::move(made[i]));
    return std::move(made[0]);
}

// The plain recursive walk: every bone after its parent, from its parent's transform.
void ComposeByWalk(const models::Bone& bone, Bones& bones, const math::mat4x4& parent) {
    models::ModelState::BoneTransformState& own = bones[static_cast<std::size_t>(bone.Id)];
    const math::mat4x4 local =
        bone.Animated ? own.Local : math::Multiply(own.Local, bone.DefTransform);
    own.Transform = math::Multiply(local, parent);
    math::mat4x4::FastInverse(own.Inverse, own.Transform);
    for (const auto& child : bone.Childs)
        ComposeByWalk(*child, bones, own.Transform);
}

// Poses a fresh state, gives every bone a new Local and composes again, through the model and
// through the walk: every transform and inverse must agree bit for bit. A bone composed
// before its parent, or from another bone, reads a transform of the first pose.
void ExpectComposedAsTheWalk(const models::Model& model, std::mt19937& random) {
    models::ModelState state;
    model.InitState(state);
    for (auto& bone : state.Bones)
        bone.Local = RandomPlacement(random);
    Bones walked = state.Bones;
    state.Flags |= models::ModelState::BonesChanged;
    model.UpdateBones(state);
    if (model.RootBone) ComposeByWalk(*model.RootBone, walked, math::mat4x4());
    ASSERT_EQ(state.Bones.size(), walked.size());
    for (std::size_t id = 0; id < walked.size(); ++id) {
        EXPECT_EQ(
            std::memcmp(&state.Bones[id].Transform, &walked[id].Transform, sizeof(math::mat4x4)), 0)
            << "bone " << id;
        EXPECT_EQ(std::memcmp(&state.Bones[id].Inverse, &walked[id].Inverse, sizeof(math::mat4x4)),
                  0)
            << "bone " << id;
    }
}

std::vector<int> InOrder(int count) {
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 0);
    return ids;
}

std::vector<int> Shuffled(int count, std::mt19937& random) {
    std::vector<int> ids = InOrder(count);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

// Each bone hangs on a random earlier one: siblings' subtrees interleave in the order made.
std::vector<int> RandomParents(int count, std::mt19937& random) {
    std::vector<int> parents{-1};
    for (int i = 1; i < count; ++i)
        parents.push_back(std::uniform_int_distribution<int>(0, i - 1)(random));
    return parents;
}

struct Skeleton {
    const char* name;
    std::vector<int> parents;
    bool shuffleIds; // ids not in depth-first order, as a file may number them
};

TEST(BoneTable, ComposesEverySkeletonAsARecursiveWalk) {
    std::mt19937 random(95);
    std::vector<int> chain{-1}, fan{-1};
    for (int i = 1; i < 300; ++i) {
        chain.push_back(i - 1);
        fan.push_back(0);
    }
    // Three subtrees of the root, the middle one deeper, made interleaved.
    const std::vector<int> subtrees{-1, 0, 0, 0, 1, 2, 3, 5, 5, 4, 7, 10, 6, 9};
    const Skeleton skeletons[] = {
        {"one bone", {-1}, false},
        {"deep chain", chain, false},
        {"deep chain, ids shuffled", chain, true},
        {"wide fan", fan, false},
        {"wide fan, ids shuffled", fan, true},
        {"subtrees made interleaved", subtrees, false},
        {"random tree", RandomParents(120, random), false},
        {"random tree, ids shuffled", RandomParents(120, random), true},
    };
    for (const Skeleton& skeleton : skeletons) {
        SCOPED_TRACE(skeleton.name);
        const int count = static_cast<int>(skeleton.parents.size());
        models::Model model(L"skeleton");
        model.RootBone =
            Grow(skeleton.parents, skeleton.shuffleIds ? Shuffled(count, random) : InOrder(count),
                 random);
        model.BoneCount = count;
        ExpectComposedAsTheWalk(model, random);
    }
}

TEST(BoneTable, FollowsAHierarchyReplacedAfterAPose) {
    std::mt19937 random(7);
    models::Model model(L"skeleton");
    ExpectComposedAsTheWalk(model, random); // no bones yet
    struct Step {
        const char* name;
        int bones;
    };
    // The same count twice: only the new root tells the hierarchy changed.
    for (const Step& step :
         {Step{"first", 30}, Step{"same count", 30}, Step{"fewer", 5}, Step{"more", 60}}) {
        SCOPED_TRACE(step.name);
        model.RootBone =
            Grow(RandomParents(step.bones, random), Shuffled(step.bones, random), random);
        model.BoneCount = step.bones;
        ExpectComposedAsTheWalk(model, random);
    }
}

} // namespace
