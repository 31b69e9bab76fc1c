// Instancing batches on the recording Direct3D fakes with effect files of the tests: which
// subsets go into which batch, what is written into the instance streams and how a batch is
// drawn; then the console back end, which makes no instance streams.
#include "Common/GameComponents/Models/InstancingManager.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/Camera.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/Engine/d3dInstStream.h"
#include "Common/Engine/d3dStateManager.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/SkinInstancingEffects.h"
#include "InstancingTestSupport.h"
#include "ModelTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"

namespace {

using instancing_test::RigidModel;
using managers::InstanceMesh;
using managers::InstancingManager;
using models::ModelState;

// The Direct3D back end noting each draw's render mesh with the diffuse red that the
// one-frame instancing effect holds then (its material).
class MaterialDrawRecorder : public render::d3dRender::d3dRenderer {
public:
    void DrawSubset(render::RenderMesh& mesh, const render::MeshSubset& subset) override {
        d3dRenderer::DrawSubset(mesh, subset);
        const auto* effect =
            dynamic_cast<render::BasicEffect*>(GetResourceRegistry().Find(L"MSkin1"));
        const auto* impl =
            effect != nullptr ? dynamic_cast<render::d3dRender::d3dEffect*>(effect->GetImpl().get())
                              : nullptr;
        const auto* fake =
            impl != nullptr ? dynamic_cast<platform::FakeEffect*>(impl->GetD3DEffect()) : nullptr;
        Draws.emplace_back(&mesh, fake != nullptr ? fake->Floats("cMatDiffuse").at(0) : -1.0f);
    }
    std::vector<std::pair<const render::RenderMesh*, float>> Draws;
};

class InstancingBatches : public d3d_test::InstalledRendererTest {
protected:
    void SetUp() override {
        InstalledRendererTest::SetUp();
        WriteEffect("mskin.fx", instancing_test::SkinEffectFileText());
        WriteEffect("bbskin.fx", instancing_test::SkinEffectFileText());
        render::Renderer& renderer = Install<MaterialDrawRecorder>();
        renderer.SetCamera(&camera_);
        renderer.SetLightCamera(&light_);
        manager_.emplace();
    }
    void TearDown() override {
        objects_.Clear();
        manager_.reset();
        InstalledRendererTest::TearDown();
    }

    InstancingManager& Manager() { return *manager_; }
    render::Renderer& Renderer() { return *installed_; }
    render::RenderQueue& Queue() { return *installed_->GetRenderQueue(); }
    void Frame() { objects_.BatchFrame(*manager_); }
    // n objects of the model along the x axis.
    void ShowMany(const boost::intrusive_ptr<models::Model>& model, int n) {
        for (int i = 0; i < n; ++i)
            objects_.Show(model, math::vec3(static_cast<float>(i), 0.0f, 0.0f));
    }
    // The bytes of a batch's instance stream.
    static const std::vector<std::uint8_t>& StreamBytes(const InstanceMesh& mesh) {
        auto* stream = dynamic_cast<render::d3dRender::d3dInstanceStream*>(mesh.GetStream());
        return static_cast<platform::FakeVertexBuffer9*>(stream->GetBuffer())->Data();
    }
    static float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        float value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    // The batches queued and drawn; the device's journal holds only the draw.
    void DrawBatches() {
        Manager().QueueBatches();
        InstalledDevice().ClearJournal();
        Queue().Draw();
        Queue().Clear();
    }
    // Offsets of the stream-1 sources set while drawing.
    std::vector<std::string> InstanceSources() {
        std::vector<std::string> sources;
        for (const std::string& call : InstalledDevice().Calls("SetStreamSource"))
            if (call.rfind("SetStreamSource(1,", 0) == 0) sources.push_back(call);
        return sources;
    }

    render::Camera camera_;
    render::DirLight light_;
    std::optional<InstancingManager> manager_;
    instancing_test::ShownObjects objects_;
};

TEST_F(InstancingBatches, ObjectsOfOneSubsetShareABatchAndMaterialsOpenGroups) {
    const auto model = RigidModel({{}});
    ShowMany(model, 2);
    Frame();
    ASSERT_EQ(1u, Manager().GetActiveMeshCount());
    const InstanceMesh& mesh = Manager().GetActiveMesh(0);
    ASSERT_EQ(2u, mesh.GetInstances().Size());
    EXPECT_EQ(52, mesh.GetStride());
    // The second object's record: its translation in the fourth float of each column.
    const std::vector<std::uint8_t>& bytes = StreamBytes(mesh);
    EXPECT_EQ(4096u, bytes.size());
    EXPECT_EQ(1.0f, FloatAt(bytes, 52 + 12));
    EXPECT_EQ(0.0f, FloatAt(bytes, 52 + 48)) << "frame 0 visible: its damage";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(objects_.State(i).GetEffectInstance(0)->IsBatched());
        EXPECT_EQ(ModelState::Batched, objects_.State(i).Flags & ModelState::Batched);
    }
    objects_.QueueUnbatched();
    EXPECT_EQ(0u, Queue().GetDrawItemCount()) << "the batch draws them";

    // A third object of another material under the same effect: a second group, by itself.
    const auto other = RigidModel({{1, 0.25f}}, L"other");
    objects_.Show(other, math::vec3(9.0f, 0.0f, 0.0f));
    Frame();
    ASSERT_EQ(1u, Manager().GetProxies().size());
    const auto& groups = Manager().GetProxies()[0]->GetGroups();
    ASSERT_EQ(2u, groups.Size());
    EXPECT_EQ(1, groups[1].MeshCount);
    EXPECT_EQ(1u, Manager().GetActiveMeshCount()) << "a batch of one is not drawn instanced";
    EXPECT_FALSE(objects_.State(2).GetEffectInstance(0)->IsBatched());
    EXPECT_EQ(0u, objects_.State(2).Flags & ModelState::Batched);
    objects_.QueueUnbatched();
    EXPECT_EQ(1u, Queue().GetDrawItemCount());
    Queue().Clear();
}

TEST_F(InstancingBatches, SevenSubsetsOfOneMaterialMakeGroupsOfSixAndOne) {
    ShowMany(RigidModel(std::vector<instancing_test::SubsetLook>(7)), 2);
    Frame();
    ASSERT_EQ(1u, Manager().GetProxies().size());
    const auto& groups = Manager().GetProxies()[0]->GetGroups();
    ASSERT_EQ(2u, groups.Size());
    EXPECT_EQ(6, groups[0].MeshCount);
    EXPECT_EQ(1, groups[1].MeshCount);
    EXPECT_EQ(7u, Manager().GetActiveMeshCount());
}

TEST_F(InstancingBatches, BatchesDrawOncePerInstanceOrOnceWithHardwareInstancing) {
    ShowMany(RigidModel({{}}), 5);
    Frame();
    DrawBatches();
    EXPECT_EQ(5, InstalledDevice().CountCalls("DrawIndexedPrimitive"));
    const std::vector<std::string> sources = InstanceSources();
    ASSERT_EQ(5u, sources.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NE(std::string::npos, sources[i].find(", " + std::to_string(52 * i) + ", 0)"))
            << sources[i];
    EXPECT_EQ(1, InstalledDevice().CountCalls("SetVertexDeclaration"));

    Renderer().SetHardwareInstancing(true);
    Frame();
    DrawBatches();
    EXPECT_EQ(1, InstalledDevice().CountCalls("DrawIndexedPrimitive"));
    const std::vector<std::string> frequencies = InstalledDevice().Calls("SetStreamSourceFreq");
    ASSERT_EQ(2u, frequencies.size());
    EXPECT_EQ("SetStreamSourceFreq(0, 0x40000005)", frequencies[0]) << "indexed data, 5 times";
}

// The batches' effect set device states behind the state cache: the cache is forgotten after
// it, and a state set again reaches the device even at the value it had.
TEST_F(InstancingBatches, DrawingTheBatchesLeavesTheStateCacheForgotten) {
    ShowMany(RigidModel({{}}), 2);
    Frame();
    DrawBatches();
    render::d3dRender::d3dStateManager& states = installed_->GetStateManager();
    const std::uint32_t cull = states.GetRenderState(platform::D3DRS_CULLMODE);
    InstalledDevice().ClearJournal();
    states.SetRenderState(platform::D3DRS_CULLMODE, cull);
    EXPECT_EQ(1, InstalledDevice().CountCalls("SetRenderState"));
}

TEST_F(InstancingBatches, RecordsRoundTheStreamUpTo4096Bytes) {
    ShowMany(RigidModel({{10}}), 3);
    Frame();
    ASSERT_EQ(1u, Manager().GetActiveMeshCount());
    const InstanceMesh& mesh = Manager().GetActiveMesh(0);
    EXPECT_EQ(116, mesh.GetStride());
    const auto* stream = dynamic_cast<render::d3dRender::d3dInstanceStream*>(mesh.GetStream());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(4096u, stream->GetSize());
    // Kept from frame to frame while its rounded size stays.
    Frame();
    EXPECT_EQ(stream, Manager().GetActiveMesh(0).GetStream());
}

TEST_F(InstancingBatches, AStateDrawnSinglyIsNotBatchedUntilItsSkinUpdateIsCleared) {
    const auto model = RigidModel({{}});
    ShowMany(model, 2);
    Frame();
    ModelState& state = objects_.State(0);
    ASSERT_EQ(ModelState::Batched, state.Flags & ModelState::Batched);
    // Its skin updated: out of the batch, which loses it at once.
    Renderer().SetInstancingMark(false);
    const InstanceMesh& mesh = Manager().GetActiveMesh(0);
    model->UpdateSkin(state);
    EXPECT_TRUE(Renderer().GetInstancingMark());
    EXPECT_EQ(1u, mesh.GetInstances().Size());
    EXPECT_EQ(InstanceMesh::InstanceLeft, mesh.GetFlags());

    Frame();
    EXPECT_EQ(0u, state.Flags & ModelState::Batched);
    EXPECT_FALSE(state.GetEffectInstance(0)->IsBatched());
    EXPECT_EQ(0u, Manager().GetActiveMeshCount()) << "the other one is alone";
    EXPECT_FALSE(Renderer().GetInstancingMark()) << "the flush clears the mark";

    state.ClearSkinUpdated();
    Frame();
    EXPECT_EQ(ModelState::Batched, state.Flags & ModelState::Batched);
    EXPECT_EQ(1u, Manager().GetActiveMeshCount());
}

TEST_F(InstancingBatches, AnInstanceDestroyedMidFrameLeavesItsBatchWhichDrawsTheOthers) {
    ShowMany(RigidModel({{}}), 3);
    Frame();
    const InstanceMesh& mesh = Manager().GetActiveMesh(0);
    // The first object's instance stands for the group's material.
    objects_.Remove(0);
    ASSERT_EQ(2u, mesh.GetInstances().Size());
    EXPECT_EQ(objects_.State(0).GetEffectInstance(0), mesh.GetInstances()[0]);
    EXPECT_EQ(InstanceMesh::InstanceLeft | InstanceMesh::InstanceDestroyed, mesh.GetFlags());
    EXPECT_EQ(objects_.State(0).GetEffectInstance(0), mesh.GetPlaceholder()->GetInstance());
    DrawBatches();
    EXPECT_EQ(2, InstalledDevice().CountCalls("DrawIndexedPrimitive"));
    // Written again: the second record is now the third object's (x = 2).
    EXPECT_EQ(2.0f, FloatAt(StreamBytes(mesh), 52 + 12));
}

TEST_F(InstancingBatches, AnInstanceDestroyedBeforeTheFlushIsNotWritten) {
    const auto model = RigidModel({{}});
    ShowMany(model, 3);
    Manager().BeginFrame();
    for (std::size_t i = 0; i < 3; ++i)
        model->AddToInstanceBatch(Manager(), objects_.State(i));
    // The first one wraps the group's placeholder too.
    objects_.Remove(0);
    Manager().Flush();
    ASSERT_EQ(1u, Manager().GetActiveMeshCount());
    const InstanceMesh& mesh = Manager().GetActiveMesh(0);
    ASSERT_EQ(2u, mesh.GetInstances().Size());
    EXPECT_EQ(objects_.State(0).GetEffectInstance(0), mesh.GetPlaceholder()->GetInstance());
    EXPECT_EQ(1.0f, FloatAt(StreamBytes(mesh), 12));
    DrawBatches();
    EXPECT_EQ(2, InstalledDevice().CountCalls("DrawIndexedPrimitive"));
}

TEST_F(InstancingBatches, EachBatchDrawsWithItsGroupsMaterialWhenTheGroupsFirstBatchEmpties) {
    // Two models of one material share a group (its first batch the first model's), a third of
    // another material has a group of its own.
    const auto first = RigidModel({{}}, L"first");
    const auto second = RigidModel({{}}, L"second");
    second->Subsets[0].Material.Texture = first->Subsets[0].Material.Texture;
    second->Subsets[0].DamageTexture = first->Subsets[0].DamageTexture;
    const auto other = RigidModel({{1, 0.25f}}, L"other");
    for (const auto& model : {first, second, other})
        ShowMany(model, 2);
    Frame();
    const auto& groups = Manager().GetProxies().at(0)->GetGroups();
    ASSERT_EQ(2u, groups.Size());
    ASSERT_EQ(2, groups[0].MeshCount);
    // Both objects of the first batch go: the group's placeholder needs another instance.
    objects_.Remove(0);
    objects_.Remove(0);
    EXPECT_EQ(objects_.State(0).GetEffectInstance(0), groups[0].Placeholder->GetInstance());
    auto& recorder = static_cast<MaterialDrawRecorder&>(Renderer());
    recorder.Draws.clear();
    DrawBatches();
    const std::map<const render::RenderMesh*, float> reds = {
        {second->Meshes[0]->GetRenderMesh().get(), 1.0f},
        {other->Meshes[0]->GetRenderMesh().get(), 0.25f}};
    ASSERT_EQ(4u, recorder.Draws.size());
    for (const auto& [mesh, red] : recorder.Draws) {
        ASSERT_EQ(1u, reds.count(mesh));
        EXPECT_EQ(reds.at(mesh), red);
    }
}

TEST_F(InstancingBatches, NothingIsBatchedWithTheInstancingSwitchOff) {
    ShowMany(RigidModel({{}}), 3);
    Renderer().EnableInstancing(false);
    Frame();
    EXPECT_EQ(0u, Manager().GetActiveMeshCount());
    EXPECT_TRUE(Manager().GetProxies().empty());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(objects_.State(i).GetEffectInstance(0)->IsBatched());
    // One instance node for their material and one below it for each object.
    objects_.QueueUnbatched();
    EXPECT_EQ(4u, Queue().GetInstanceNodeCount());
    Queue().Clear();
}

TEST_F(InstancingBatches, AnEffectIsTakenWhenTheFirstInstanceWantsIt) {
    const render::ResourceRegistry& registry = Renderer().GetResourceRegistry();
    std::vector<std::wstring> effects{L"BBSkin1"};
    for (const models::MeshInstancingVariant& variant : models::kMeshInstancingVariants)
        effects.push_back(variant.Name);
    // Made with the view: no effect yet.
    for (const std::wstring& name : effects)
        EXPECT_EQ(nullptr, registry.Find(name)) << std::string(name.begin(), name.end());
    ShowMany(RigidModel({{}}), 2);
    Frame();
    EXPECT_EQ(1u, Manager().GetActiveMeshCount());
    EXPECT_NE(nullptr, registry.Find(L"MSkin1"));
    EXPECT_EQ(nullptr, registry.Find(L"MSkin4")) << "no subset of four frames";
    EXPECT_EQ(nullptr, registry.Find(L"BBSkin1"));
    // Released: none is taken again.
    Manager().Release();
    EXPECT_FALSE(Manager().GetEffect(1));
    EXPECT_EQ(nullptr, registry.Find(L"MSkin4"));
}

// The console back end makes no instance streams: every batch is drawn by its objects.
class ConsoleInstancing : public models_test::ModelFolderTest {
protected:
    void TearDown() override {
        objects_.Clear();
        ModelFolderTest::TearDown();
    }
    instancing_test::ShownObjects objects_;
};

TEST_F(ConsoleInstancing, EveryObjectIsDrawnSinglyAndNoBatchIsWritten) {
    const auto model = RigidModel({{}, {4}});
    for (int i = 0; i < 3; ++i)
        objects_.Show(model, math::vec3(static_cast<float>(i), 0.0f, 0.0f));
    {
        InstancingManager manager;
        objects_.BatchFrame(manager);
        EXPECT_EQ(0u, manager.GetActiveMeshCount());
        EXPECT_EQ(2u, manager.GetPooledMeshCount());
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(0u, objects_.State(i).Flags & ModelState::Batched);
            EXPECT_FALSE(objects_.State(i).GetEffectInstance(0)->IsBatched());
            EXPECT_FALSE(objects_.State(i).GetEffectInstance(1)->IsBatched());
        }
    }
}

} // namespace
