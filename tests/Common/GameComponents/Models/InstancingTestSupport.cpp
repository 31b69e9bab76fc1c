/*
 * Supplies what the instancing tests draw and what they draw it on, with no device needed.
 * RigidModel turns a list of looks into a prepared model, and ShownObjects pairs such a model with
 * a state of its own for each object. A frame adds those states to the manager between BeginFrame
 * and Flush, after which the subsets left unbatched can be queued singly. StreamingConsoleRenderer
 * lends memory streams matched by exact size and takes them back for later requests, so a scene
 * that repeats its sizes creates no further streams.
 */
#include "InstancingTestSupport.h"

#include <cwchar>

#include "Common/Engine/Mesh.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/GameComponents/Models/SkinInstancingEffects.h"

namespace instancing_test {

boost::intrusive_ptr<models::Model> RigidModel(const std::vector<SubsetLook>& subsets,
                                               const std::wstring& name) {
    boost::intrusive_ptr<models::Model> model(new models::Model(name));
    model->RootBone = std::make_unique<models::Bone>();
    model->BoneCount = 1;
    const std::int32_t triangles = static_cast<std::int32_t>(subsets.size());
    geometry::Mesh mesh;
    mesh.GetVertexBuffer().Create(geometry::fvf::Xyz, static_cast<std::uint32_t>(3 * triangles));
    for (std::int32_t t = 0; t < triangles; ++t) {
        const float x = static_cast<float>(t);
        const float positions[] = {x, 0, 0, x + 1, 0, 0, x, 0, 1};
        mesh.GetVertexBuffer().AppendVertices(positions, 0, 3);
        // The indices are 16 bits wide, so the vertex numbers hold for at most 21845 subsets;
        // beyond that 3 * t would wrap.
        mesh.GetIndexBuffer().AddTriangle(static_cast<std::uint16_t>(3 * t),
                                          static_cast<std::uint16_t>(3 * t + 1),
                                          static_cast<std::uint16_t>(3 * t + 2));
    }
    mesh.UpdateSubset();
    model->Meshes.push_back(std::make_unique<render::Mesh>(mesh));
    model->Meshes[0]->CreateRenderMesh(0);
    // The running sum gives each subset a frame range of its own: looks of 1, 4 and 12 frames
    // start at 0, 1 and 5, and the total of 17 sizes Frames.
    std::int32_t frames = 0;
    for (std::int32_t t = 0; t < triangles; ++t) {
        const SubsetLook& look = subsets[static_cast<std::size_t>(t)];
        models::Subset subset;
        // Subset 2 starts at index 6 and draws one triangle, while its vertex range stays the
        // whole shared buffer.
        subset.GeometryMeshSubset = {geometry::TriangleList, 3 * t, 1, 0, 3 * triangles};
        subset.StartFrame = frames;
        subset.FrameCount = look.FrameCount;
        subset.BonePalette = {0};
        subset.EffectClass = look.Billboard ? models::Subset::Billboard : 0;
        subset.Material.Diffuse = math::color4(look.Red, 0.5f, 0.0f, 1.0f);
        subset.Material.PackColors();
        // One texture for all: equal colours then make one material.
        if (t > 0) {
            subset.Material.Texture = model->Subsets[0].Material.Texture;
            subset.DamageTexture = model->Subsets[0].DamageTexture;
        }
        model->Subsets.push_back(subset);
        frames += look.FrameCount;
    }
    model->Frames.resize(static_cast<std::size_t>(frames));
    // This runs last, when subsets and frames are complete. A caller that edits a subset
    // afterwards has to prepare the model again, as the steady frame test does after changing a
    // bone palette.
    model->PrepareModel();
    return model;
}

StreamingConsoleRenderer::StreamingConsoleRenderer() {
    renderQueue_ = std::make_unique<render::RenderQueue>();
    // Room for the streams of a scene: the pool itself does not allocate per frame.
    free_.reserve(64);
}

void StreamingConsoleRenderer::QueueDraw(render::RenderMeshPtr mesh,
                                         const render::MeshSubset& subset,
                                         render::EffectInstance& instance) {
    // The qualified call goes past ConsoleRenderer to the general Renderer, so draws take its path
    // with the queue made in the constructor.
    Renderer::QueueDraw(std::move(mesh), subset, instance);
}

// The stream stays owned by streams_, and the caller only borrows it until ReleaseInstanceStream.
// A free stream of another size is passed over, never resized.
render::InstanceStreamImpl* StreamingConsoleRenderer::CreateInstanceStream(std::int32_t bytes) {
    for (std::size_t i = 0; i < free_.size(); ++i) {
        if (free_[i]->GetSize() == static_cast<std::size_t>(bytes)) {
            MemoryInstanceStream* stream = free_[i];
            // The order of free streams does not matter, so the last one fills the gap and nothing
            // is shifted.
            free_[i] = free_.back();
            free_.pop_back();
            return stream;
        }
    }
    streams_.push_back(std::make_unique<MemoryInstanceStream>(bytes));
    return streams_.back().get();
}

void StreamingConsoleRenderer::ReleaseInstanceStream(render::InstanceStreamImpl* stream) {
    // Each stream must come from this renderer, as the cast is unchecked, and be released once: a
    // second entry in free_ would lend the same memory to two users.
    if (stream != nullptr) free_.push_back(static_cast<MemoryInstanceStream*>(stream));
}

std::string SkinEffectFileText() {
    std::string text = R"(
float4x4 arrBones[36];
float4 arrFrames[80];
float4 vParams;
float4 cMatAmbient;
float4 cMatDiffuse;
float4 cLightDiffuse;
float4 cLightAmbient;
float4 vLightDir;
texture tBaseTexture;
texture tDamageTexture;
float4x4 matViewProj;
float4x4 matWorld;
float3 WarFogParams;
texture WarFogTexture;
texture tShadowMap;
float4x4 matLightViewProj;
float4x4 matShadowTexProj;
float4 vBillBrdUp;
float4 vBillBrdRight;
technique TechDraw { pass P0 { } }
technique TechShadow { pass P0 { } }
technique TechDeferLightDef { pass P0 { } }
technique TechDrawInst { pass P0 { } }
technique TechShadowInst { pass P0 { } }
)";
    // The remaining techniques are taken from the variant table itself, so the text follows
    // changes to it. Names are narrowed character by character, which suits plain ASCII only.
    for (const models::MeshInstancingVariant& variant : models::kMeshInstancingVariants) {
        for (const wchar_t* technique : variant.Techniques)
            text += "technique " + std::string(technique, technique + std::wcslen(technique)) +
                    " { pass P0 { } }\n";
    }
    return text;
}

models::ModelState& ShownObjects::Show(const boost::intrusive_ptr<models::Model>& model,
                                       const math::vec3& position) {
    Object object{model, std::make_unique<models::ModelState>()};
    model->InitState(*object.State);
    object.State->World.SetTranslation(position);
    objects_.push_back(std::move(object));
    // The state lives on the heap, so this reference, and the state's address held by its effect
    // instances, survive growth of objects_. Remove or Clear ends it.
    return *objects_.back().State;
}

void ShownObjects::BatchFrame(managers::InstancingManager& manager) {
    manager.BeginFrame();
    for (const Object& object : objects_)
        object.Model->AddToInstanceBatch(manager, *object.State);
    manager.Flush();
}

void ShownObjects::QueueUnbatched() {
    for (const Object& object : objects_)
        object.Model->QueueSubsetsFiltered(*object.State);
}

void ShownObjects::Remove(std::size_t object) {
    // Later objects move down by one: after Remove(1) the former object 2 is State(1).
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(object));
}

} // namespace instancing_test
