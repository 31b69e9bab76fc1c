/*
 * Checks the model type on objects built in memory, with no model file read. The tests cover four
 * areas: lookups by name or index, the search for a bone by id, the bucket bits PrepareModel
 * writes into a subset's EffectClass, and the box ComputeDefaultBox derives from frames and bones.
 * Each test builds its own model, so none depends on what another left behind or on the order they
 * run in.
 */
#include "Common/GameComponents/Models/Model.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "ModelTestSupport.h"

namespace {

using models_test::MakeBone;
using models_test::Translation;

// Groups 0 and 2 differ only in the case of their names, so a lookup can show which one wins.
// Locator 0 keeps its default type while locator 1 is set to type 0, which gives the attached-bone
// test one of each. There is no bone tree, so the parent bone ids 4 and 2 are plain numbers here.
boost::intrusive_ptr<models::Model> Sample() {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"tank.xmdl"));
    model->Groups = {{L"Body", {0}}, {L"gun", {1}}, {L"body", {2}}};
    model->DamageZones.resize(1);
    model->DamageZones[0].Name = L"damagezone_Turret";
    model->Locators.resize(2);
    model->Locators[0].Name = L"locator_engine";
    model->Locators[0].ParentBone = 4;
    model->Locators[1].Name = L"pivot_a";
    model->Locators[1].ParentBone = 2;
    model->Locators[1].Type = 0;
    model->Animation.Tracks.resize(1);
    model->Animation.Tracks[0].Name = L"Move_Running";
    return model;
}

TEST(Model, NewModelHoldsNothingAndUnsetSquares) {
    const models::Model model(L"empty");
    EXPECT_EQ(model.RootBone, nullptr);
    EXPECT_EQ(model.BoneCount, 0);
    EXPECT_EQ(model.Box, math::box());
    EXPECT_EQ(model.MaxSquare, -1.0f);
    EXPECT_EQ(model.FullSquare, -1.0f);
    EXPECT_EQ(model.IgnoreSquare, -1.0f);
    EXPECT_EQ(model.PathSurface2.GetType(), geometry::TriangleList);
    EXPECT_EQ(model.PathSurface2.GetVertexBuffer().GetFVF(), 0x002u);
    // A model without a root bone answers a search with null instead of failing.
    EXPECT_EQ(model.FindBone(0), nullptr);

    const models::Subset subset;
    EXPECT_EQ(subset.Material.Diffuse, math::color4(1, 1, 1, 1));
    EXPECT_EQ(subset.Material.DiffuseARGB, 0xFFFFFFFFu);
    EXPECT_EQ(subset.Material.SpecularARGB, 0u);
    // Fatal on null, because the next line goes through the pointer.
    ASSERT_NE(subset.Material.Texture, nullptr);
    EXPECT_TRUE(subset.Material.Texture->GetData()->GetName().empty());
    EXPECT_EQ(subset.DamageTexture->GetData()->GetName(), L"ModelTextures/null_damage.dds");
}

TEST(Model, NameLookupsIgnoreLetterCaseAndTakeTheFirst) {
    const auto model = Sample();
    // Both L"Body" at 0 and L"body" at 2 match; the answer 0 shows that the earlier one wins.
    EXPECT_EQ(model->FindGroupIndex(L"BODY"), 0);
    EXPECT_EQ(model->FindGroupIndex(L"track"), -1);
    EXPECT_EQ(model->FindDamageZoneIndex(L"damagezone_turret"), 0);
    EXPECT_EQ(model->FindLocatorIndex(L"PIVOT_A"), 1);
    EXPECT_EQ(model->FindAnimationTrackIndex(L"move_running"), 0);
    EXPECT_EQ(models::Model().FindLocatorIndex(L"pivot_a"), -1);
}

TEST(Model, LocatorBonesAndGroupIndices) {
    const auto model = Sample();
    // -1 is accepted here and comes back as -1, whereas -2 throws. GetAttachedLocatorBone is
    // stricter and throws for -1 too, as the table below shows.
    EXPECT_EQ(model->GetLocatorParentBone(-1), -1);
    EXPECT_EQ(model->GetLocatorParentBone(0), 4);
    EXPECT_EQ(model->GetAttachedLocatorBone(0), -1); // type 2: not attached
    EXPECT_EQ(model->GetAttachedLocatorBone(1), 2);
    EXPECT_EQ(model->GetGroup(1).Name, L"gun");
    // A bad index is the program's failure naming the model, never std::out_of_range.
    const struct {
        const wchar_t* kind;
        int index;
        void (*call)(const models::Model&, int);
    } cases[] = {
        {L"Group", -1, [](const models::Model& m, int i) { m.GetGroup(i); }},
        {L"Group", 3, [](const models::Model& m, int i) { m.GetGroup(i); }},
        {L"Locator", 2, [](const models::Model& m, int i) { m.GetLocatorParentBone(i); }},
        {L"Locator", -2, [](const models::Model& m, int i) { m.GetLocatorParentBone(i); }},
        {L"Locator", 2, [](const models::Model& m, int i) { m.GetAttachedLocatorBone(i); }},
        {L"Locator", -1, [](const models::Model& m, int i) { m.GetAttachedLocatorBone(i); }},
    };
    for (const auto& c : cases) {
        // For the second case this gives "Incorrect GroupId(3) for Model(tank.xmdl)".
        const std::wstring expected = std::wstring(L"Incorrect ") + c.kind + L"Id(" +
                                      std::to_wstring(c.index) + L") for Model(tank.xmdl)";
        try {
            c.call(*model, c.index);
            // Reached only when the call returned normally. An exception of another type is not
            // caught here and fails the test through gtest.
            ADD_FAILURE() << common::ToUtf8(expected);
        } catch (const common::failure& error) {
            const std::wstring text = error.GetText();
            // Must stop the test when the text is too short: the unsigned subtraction below would
            // wrap round and substr would throw.
            ASSERT_GE(text.size(), expected.size());
            // Only the end is compared, so the failure may put its own text in front of the
            // message.
            EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
        }
    }
}

// Ids in pre-order: 0 (1 (2 3) 4 (5)) 6.
std::unique_ptr<models::Bone> Hierarchy() {
    auto root = MakeBone(L"b0", 0, math::mat4x4());
    auto first = MakeBone(L"b1", 1, math::mat4x4());
    // Children are added before their parent is moved into the root, since the moved-from pointer
    // is null afterwards.
    first->Childs.push_back(MakeBone(L"b2", 2, math::mat4x4()));
    first->Childs.push_back(MakeBone(L"b3", 3, math::mat4x4()));
    auto second = MakeBone(L"b4", 4, math::mat4x4());
    second->Childs.push_back(MakeBone(L"b5", 5, math::mat4x4()));
    root->Childs.push_back(std::move(first));
    root->Childs.push_back(std::move(second));
    root->Childs.push_back(MakeBone(L"b6", 6, math::mat4x4()));
    return root;
}

TEST(Model, BonesAreFoundByIdThroughThePreOrder) {
    const auto root = Hierarchy();
    for (int id = 0; id <= 6; ++id) {
        const models::Bone* bone = root->FindById(id);
        ASSERT_NE(bone, nullptr) << id;
        // Hierarchy names each bone "b" plus its id, so the name proves that the right node was
        // returned and not just some node.
        EXPECT_EQ(bone->Name, L"b" + std::to_wstring(id));
    }
    EXPECT_EQ(root->FindById(7), nullptr);
    EXPECT_EQ(root->FindById(-1), nullptr);
}

// Bits 4-7 of EffectClass hold the bucket, and zero there means the subset is not instanced. A
// bucket needs a palette of exactly one bone that exists and is not animated, and at most 32
// frames. Zero and negative frame counts land in the same bucket as four frames.
TEST(Model, InstancingBucketsBySubsetShape) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> palette;
        std::int32_t frames;
        std::int32_t effectClass;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"one frame", {1}, 1, 0, 16},
        {"billboard of one frame", {1}, 1, 1, 96 | 1},
        {"billboard of two frames", {1}, 2, 1, 1},
        {"four frames", {1}, 4, 0, 32},
        {"no frames", {1}, 0, 0, 32},
        {"negative frame count", {1}, -3, 0, 32},
        {"five frames", {1}, 5, 0, 48},
        {"sixteen frames", {1}, 16, 0, 48},
        {"seventeen frames", {1}, 17, 0, 64},
        {"twenty-five frames", {1}, 25, 0, 80},
        {"thirty-two frames", {1}, 32, 0, 80},
        {"thirty-three frames", {1}, 33, 0, 0},
        {"two palette bones", {1, 1}, 1, 0, 0},
        {"empty palette", {}, 1, 0, 0},
        {"animated bone", {2}, 1, 0, 0},
        {"bone missing", {9}, 1, 0, 0},
        // Bits outside 4-7 stay; a bucket read from the file is replaced.
        {"other bits kept", {1}, 4, 0x10E, 0x12E},
        {"stored bucket replaced", {2}, 1, 0xF0 | 0x2, 0x2},
    };
    // Bone 1 is still, bone 2 is animated and id 9 does not exist, which is what the palettes in
    // the table refer to. For "other bits kept", 0x10E with four frames gains bucket 0x20 and
    // becomes 0x12E.
    for (const Case& c : cases) {
        models::Model model(L"m");
        model.RootBone = MakeBone(L"root", 0, math::mat4x4());
        model.RootBone->Childs.push_back(MakeBone(L"still", 1, math::mat4x4()));
        model.RootBone->Childs.push_back(MakeBone(L"moving", 2, math::mat4x4(), true));
        model.BoneCount = 3;
        models::Subset subset;
        subset.BonePalette = c.palette;
        subset.FrameCount = c.frames;
        subset.EffectClass = c.effectClass;
        model.Subsets.push_back(subset);
        model.PrepareModel();
        // Read from the model, because push_back stored a copy and the local subset is not
        // updated.
        EXPECT_EQ(model.Subsets[0].EffectClass, c.expected) << c.what;
        EXPECT_EQ(model.Subsets[0].IsInstanced(), (c.expected & 0xF0) != 0) << c.what;
    }
}

// Boxes are given as centre and half extents, and each frame's box is carried by the transform of
// its bone.
TEST(Model, DefaultBoxEnclosesTheVisibleFramesInTheirDefaultPose) {
    models::Model model(L"m");
    model.RootBone = MakeBone(L"root", 0, math::mat4x4());
    model.RootBone->Childs.push_back(MakeBone(L"moved", 1, Translation(10, 0, 0)));
    model.RootBone->Childs.push_back(MakeBone(L"far", 2, Translation(0, 50, 0)));
    model.BoneCount = 3;
    models::Frame onMoved;
    onMoved.BoneId = 1;
    onMoved.Box = math::box(math::vec3(0, 0, 0), math::vec3(1, 1, 1));
    model.Frames.push_back(onMoved);
    models::Frame hidden;
    hidden.BoneId = 2;
    hidden.Box = onMoved.Box;
    // If this frame counted, the box would reach up to y = 51.
    hidden.DefFrameState.Visible = false;
    model.Frames.push_back(hidden);

    // A leftover box that must be replaced, not widened.
    model.Box = math::box(math::vec3(3, 3, 3), math::vec3(3, 3, 3));
    model.ComputeDefaultBox();
    EXPECT_EQ(model.Box, math::box(math::vec3(10, 0, 0), math::vec3(1, 1, 1)));

    // A second visible frame on the root widens it.
    models::Frame onRoot;
    onRoot.BoneId = 0;
    onRoot.Box = math::box(math::vec3(0, 0, 0), math::vec3(1, 1, 1));
    model.Frames.push_back(onRoot);
    model.ComputeDefaultBox();
    // On x the frames span 9 to 11 and -1 to 1, together -1 to 11, hence centre 5 and half extent
    // 6.
    EXPECT_EQ(model.Box, math::box(math::vec3(5, 0, 0), math::vec3(6, 1, 1)));

    // With no visible frame the result falls back to the default box, and the previous one is
    // dropped.
    for (models::Frame& frame : model.Frames)
        frame.DefFrameState.Visible = false;
    model.ComputeDefaultBox();
    EXPECT_EQ(model.Box, math::box());
}

} // namespace
