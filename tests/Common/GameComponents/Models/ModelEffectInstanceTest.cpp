// The effect instances a model state owns, one per subset, on the console renderer: which
// effect a subset gets, what an instance takes from the state, how instances merge in the
// render queue, and their links to an instancing batch.
#include "Common/GameComponents/Models/ModelEffectInstance.h"

#include <memory>
#include <vector>

#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/GameComponents/Models/InstanceMesh.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "Common/GameComponents/Models/SkinEffects.h"
#include "ModelTestSupport.h"

namespace {

using models::ModelEffectInstance;
using models::ModelState;

class ModelEffects : public models_test::ModelFolderTest {
protected:
    void SetUp() override {
        ModelFolderTest::SetUp();
        model_ = models_test::MakeFullModel();
        model_->PrepareModel();
    }
    void TearDown() override {
        // The model is let go before the base fixture is taken down, so it does not outlive what
        // that fixture set up.
        model_.reset();
        ModelFolderTest::TearDown();
    }

    // The index f counts from the subset's first frame: for the billboard, which starts at frame
    // 1, vector 0 describes state.Frames[1].
    static math::vec4 Frame(const ModelEffectInstance& instance, std::size_t f) {
        return instance.GetFrameVectors()[f];
    }

    boost::intrusive_ptr<models::Model> model_;
};

TEST_F(ModelEffects, SubsetsGetTheEffectOfTheirClass) {
    const struct {
        std::int32_t effectClass;
        // The value 17 is 16 + 1 and still gives a billboard, while 0x110 has its lowest bit clear
        // and does not. The class is therefore a set of flags, and comparing it with 1 would fail
        // here.
        bool billboard;
    } cases[] = {{1, true}, {16, false}, {0, false}, {17, true}, {0x110, false}};
    for (const auto& c : cases) {
        models::Subset subset;
        subset.EffectClass = c.effectClass;
        const std::unique_ptr<ModelEffectInstance> instance =
            models::CreateSubsetEffectInstance(subset);
        ASSERT_NE(nullptr, instance);
        EXPECT_EQ(c.billboard,
                  dynamic_cast<models::BillboardEffectInstance*>(instance.get()) != nullptr)
            << c.effectClass;
        EXPECT_EQ(c.billboard ? L"BBSkin" : L"MSkin", instance->GetEffect()->GetName());
        EXPECT_EQ(c.billboard ? 212 : 200, instance->GetEffect()->GetPriority());
    }

    // One effect of each kind, registered by name while something holds it.
    render::ResourceRegistry& registry = GetRenderer()->GetResourceRegistry();
    {
        const models::SkinEffectPtr mesh = models::GetSkinMeshEffect();
        EXPECT_EQ(mesh, models::GetSkinMeshEffect());
        EXPECT_EQ(mesh.get(), registry.Find(L"MSkin"));
        EXPECT_EQ(L"Effects/mskin", mesh->GetImpl()->GetName());
        EXPECT_EQ(L"Effects/bbskin", models::GetSkinBillboardEffect()->GetImpl()->GetName());
    }
    // By now the local pointer is out of scope, the billboard effect was held only by a temporary,
    // and the loop's instances are destroyed. Null results show that the registry does not keep
    // effects alive.
    EXPECT_EQ(nullptr, registry.Find(L"MSkin"));
    EXPECT_EQ(nullptr, registry.Find(L"BBSkin"));
}

TEST_F(ModelEffects, AStateOwnsOneBoundInstancePerSubset) {
    ModelState state;
    model_->InitState(state);
    ASSERT_EQ(2u, state.EffectInstances.size());
    const ModelEffectInstance& mesh = *state.GetEffectInstance(0);
    const ModelEffectInstance& billboard = *state.GetEffectInstance(1);
    EXPECT_NE(nullptr, dynamic_cast<const models::MeshEffectInstance*>(&mesh));
    // The instance keeps the subset's address, so model_->Subsets must not be resized while states
    // made from it are in use.
    EXPECT_EQ(&model_->Subsets[1], billboard.GetSubset());
    EXPECT_EQ(&state, billboard.GetState());
    // The instance refers to the state's own matrix, so moving the object needs no update of the
    // instance.
    EXPECT_EQ(&state.World, &billboard.GetWorldMatrix());
    // StartFrame, and the console back end's cull mode 0.
    EXPECT_EQ(math::vec4(1.0f, 0.0f, 0.0f, 0.0f), billboard.GetParams());
    ASSERT_EQ(2u, billboard.GetBoneTransforms().size());
    // The bone transforms are pointers into the state in palette order: entry 0 is bone 2 and
    // entry 1 is bone 3.
    EXPECT_EQ(&state.Bones[2].Transform, billboard.GetBoneTransforms()[0]);
    EXPECT_EQ(&state.Bones[3].Transform, billboard.GetBoneTransforms()[1]);
    // Frame 2 is hidden with damage 0.25: z 0, its damage kept in y.
    ASSERT_EQ(2u, billboard.GetFrameVectors().size());
    EXPECT_EQ(math::vec4(0.0f, 0.0f, 1.0f, 0.0f), Frame(billboard, 0));
    EXPECT_EQ(math::vec4(0.0f, 0.25f, 0.0f, 0.0f), Frame(billboard, 1));

    // Frame changes reach the instances when the animation updates, and only then.
    model_->SetGroupVisible(state, 0, true);
    state.Frames[1].Damage = 0.5f;
    // The group is already visible in the state, yet the instance still holds the old z of 0.
    EXPECT_EQ(0.0f, Frame(billboard, 1).z);
    model_->UpdateAnimation(state);
    EXPECT_EQ(math::vec4(0.0f, 0.5f, 1.0f, 0.0f), Frame(billboard, 0));
    EXPECT_EQ(math::vec4(0.0f, 0.25f, 1.0f, 0.0f), Frame(billboard, 1));
    EXPECT_EQ(0u, state.Flags & ModelState::InstancesChanged);

    // A state already sized keeps its bones but gets new instances; a copy makes its own.
    state.Bones[3].Local = models_test::Translation(0, 0, 9);
    model_->InitState(state);
    EXPECT_EQ(models_test::Translation(0, 0, 9), state.Bones[3].Local);
    ASSERT_NE(nullptr, state.GetEffectInstance(1));
    // The new instance is filled from the state's current frames, so frame 2 stays visible as set
    // above and does not fall back to the hidden start.
    EXPECT_EQ(1.0f, Frame(*state.GetEffectInstance(1), 1).z);
    ModelState copy;
    copy.Assign(state, *model_);
    ASSERT_EQ(2u, copy.EffectInstances.size());
    // Instances shared with or pointing to the source would draw the copy with the source's bones
    // and position, and would dangle once the source is gone.
    EXPECT_EQ(&copy, copy.GetEffectInstance(1)->GetState());
    EXPECT_EQ(&copy.Bones[3].Transform, copy.GetEffectInstance(1)->GetBoneTransforms()[1]);
    EXPECT_EQ(&copy.World, &copy.GetEffectInstance(0)->GetWorldMatrix());
}

TEST_F(ModelEffects, PassesMergeByMaterialFirstThenByObject) {
    // Two subsets of one material and a third of another, in each of two objects.
    models::Subset other = model_->Subsets[0];
    other.Material.Ambient = math::color4(0.5f, 0.5f, 0.5f, 1.0f);
    other.Material.PackColors();
    // Growing the vector can move the subsets, so this comes before the reference below is taken
    // and before InitState, whose instances keep subset addresses.
    model_->Subsets.push_back(other);
    models::Subset& second = model_->Subsets[1];
    second.Material = model_->Subsets[0].Material;
    // A second handle made from the first: a different object on the same texture data, so
    // comparing handle addresses would tell the two materials apart.
    second.Material.Texture = new render::Texture(*model_->Subsets[0].Material.Texture);
    second.DamageTexture = model_->Subsets[0].DamageTexture;
    ModelState a, b;
    model_->InitState(a);
    model_->InitState(b);
    const ModelEffectInstance& a0 = *a.GetEffectInstance(0);
    const ModelEffectInstance& a1 = *a.GetEffectInstance(1);
    const ModelEffectInstance& a2 = *a.GetEffectInstance(2);
    const ModelEffectInstance& b0 = *b.GetEffectInstance(0);
    // Pass 0 ignores the object: a0 equals b0 of the other state, and a1 of another subset,
    // because the materials match.
    EXPECT_TRUE(a0.Equals(0, b0));
    EXPECT_TRUE(a0.Equals(0, a1)) << "handles of one texture data are the same texture";
    EXPECT_FALSE(a0.Equals(0, a2));
    // The later passes turn this round: b0 has the same material but another object and differs,
    // while a2 has another material but the same object and is equal.
    for (const std::int32_t pass : {1, 2}) {
        EXPECT_FALSE(a0.Equals(pass, b0)) << pass;
        EXPECT_TRUE(a0.Equals(pass, a2)) << pass;
    }
    // The type is the pass plus one, held at 3: passes 0, 1 and 2 give 1, 2 and 3, and pass 5
    // gives 3 again.
    EXPECT_EQ(1, a0.PassType(0));
    EXPECT_EQ(2, a0.PassType(1));
    EXPECT_EQ(3, a0.PassType(2));
    EXPECT_EQ(3, a0.PassType(5));

    // A different damage texture is a different material; so are different colours.
    other.DamageTexture = new render::Texture(L"ModelTextures/scorched.dds");
    EXPECT_FALSE(model_->Subsets[0].IsSameMaterial(other));
    EXPECT_TRUE(model_->Subsets[0].Material.IsSame(second.Material));
    EXPECT_FALSE(model_->Subsets[0].Material.IsSame(other.Material));
}

TEST_F(ModelEffects, InstancesLinkToTheirBatchMesh) {
    ModelState state, neighbour;
    model_->InitState(state);
    model_->InitState(neighbour);
    boost::intrusive_ptr<managers::InstanceMesh> batch(new managers::InstanceMesh);
    ModelEffectInstance& instance = *state.GetEffectInstance(0);
    // Appending fills the batch's list, and SetBatched below makes the link from the instance back
    // to the mesh. The neighbour is there to show later that only the destroyed instance is taken
    // out.
    batch->AppendInstance(&instance);
    batch->AppendInstance(neighbour.GetEffectInstance(0));

    instance.SetBatched(batch.get());
    EXPECT_TRUE(instance.IsBatched());
    EXPECT_EQ(batch.get(), instance.GetBatchMesh());
    EXPECT_EQ(ModelState::Batched, state.Flags & ModelState::Batched);
    // New frame values in a linked instance mark the batch, which is how the mesh learns that its
    // copy of the frames is out of date.
    instance.UpdateFrames(state);
    EXPECT_EQ(managers::InstanceMesh::FramesChanged, batch->GetFlags());

    instance.ClearBatched();
    EXPECT_FALSE(instance.IsBatched());
    EXPECT_EQ(nullptr, instance.GetBatchMesh());
    // FramesChanged is still set from the update above: flags add up until ClearFlags, and leaving
    // adds InstanceLeft.
    EXPECT_EQ(managers::InstanceMesh::FramesChanged | managers::InstanceMesh::InstanceLeft,
              batch->GetFlags());
    // Cleared so that the check after ResetBatch sees only what ResetBatch does. Unlike
    // ClearBatched, it drops the link without marking the mesh.
    batch->ClearFlags();
    instance.SetBatched(batch.get());
    instance.ResetBatch();
    EXPECT_FALSE(instance.IsBatched());
    EXPECT_EQ(0u, batch->GetFlags()) << "the mesh being emptied is left alone";

    // Destroyed while batched: it leaves the queue at once.
    instance.SetBatched(batch.get());
    // InitState replaces the state's instances, which destroys the linked one. The reference named
    // instance is dangling from here on and must not be used again.
    model_->InitState(state);
    // The list falls from two entries to one; a pointer left behind would lead the batch to a
    // destroyed instance.
    ASSERT_EQ(1u, batch->GetInstances().Size());
    EXPECT_EQ(neighbour.GetEffectInstance(0), batch->GetInstances()[0]);
    EXPECT_EQ(managers::InstanceMesh::InstanceLeft | managers::InstanceMesh::InstanceDestroyed,
              batch->GetFlags());
}

TEST_F(ModelEffects, WithoutARendererAStateKeepsEmptySlotsAndQueuesNothing) {
    DeleteRenderer();
    EXPECT_EQ(nullptr, models::GetSkinMeshEffect());
    ModelState state;
    model_->InitState(state);
    // The slots stay one per subset, so subset indices remain valid even with nothing in them.
    ASSERT_EQ(2u, state.EffectInstances.size());
    EXPECT_EQ(nullptr, state.GetEffectInstance(0));
    EXPECT_EQ(nullptr, state.GetEffectInstance(1));
    // An index beyond the two slots gives null as well, so callers need only one check.
    EXPECT_EQ(nullptr, state.GetEffectInstance(7));
    // Both flags are set by hand to send the calls below down the paths that would touch
    // instances, where each slot is null.
    state.Flags |= ModelState::InstancesChanged | ModelState::Batched;
    model_->UpdateAnimation(state);
    model_->QueueSubsets(state);
    model_->QueueSubsetsFiltered(state);
    model_->UpdateSkin(state);
    // The comparison is of the whole flag word: InstancesChanged and Batched must both be gone,
    // and DrawnSingly alone be left.
    EXPECT_EQ(ModelState::DrawnSingly, state.Flags);
}

} // namespace
