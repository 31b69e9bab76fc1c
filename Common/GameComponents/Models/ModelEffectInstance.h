#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/EffectInstance.h"

namespace managers {
class InstanceMesh;
}

namespace models {

class Model;
class ModelState;
class SkinEffect;
class Subset;

// One subset of one object's model as the render queue draws it: pointers to the state's
// transforms of the subset's palette bones, one vector per frame of the subset (its palette
// index, its damage, 1 when visible), and the object's world matrix. Instances of subsets of
// one material share the material's setting; passes below share nothing between objects.
// The base's flag marks an instance that an instancing batch draws this frame.
class ModelEffectInstance : public render::EffectInstance {
public:
    ~ModelEffectInstance() override;
    ModelEffectInstance(const ModelEffectInstance&) = delete;
    ModelEffectInstance& operator=(const ModelEffectInstance&) = delete;

    // Takes the subset of the model for the state: the palette bones' transforms, the frames'
    // palette indices, damage and visibility, and the start frame.
    void Bind(const Model& model, ModelState& state, const Subset& subset);
    // The frames' damage and visibility from the state (again after its frames changed); the
    // batch learns that frame data changed.
    void UpdateFrames(const ModelState& state);
    void SetWorldMatrix(const math::mat4x4* world) { world_ = world; }

    // Queued in that batch: a destroyed instance leaves it at once.
    void LinkBatch(managers::InstanceMesh* mesh) { batchMesh_ = mesh; }
    // Drawn by that batch this frame: the state is marked batched.
    void SetBatched(managers::InstanceMesh* mesh);
    // Out of its batch, which drops it and learns that an instance left.
    void ClearBatched();
    // Out of its batch, which is being emptied.
    void ResetBatch();
    bool IsBatched() const { return (GetFlags() & kBatched) != 0; }
    managers::InstanceMesh* GetBatchMesh() const { return batchMesh_; }

    // SetMaterial, then SetInstanceParameters.
    void Apply() override;
    // Pass 0: subsets of the same material; later passes: instances of one object.
    bool Equals(std::int32_t pass, const render::EffectInstance& other) const override;
    // 1 for pass 0, 2 for pass 1, 3 later.
    std::int32_t PassType(std::int32_t pass) const override;
    // Pass 0 the material, pass 2 the instance's own parameters.
    void SetPassParameters(std::int32_t pass) override;

    void SetMaterial();
    void SetInstanceParameters();
    bool IsSameMaterial(const ModelEffectInstance& other) const;

    // The index of the subset's instancing effect: its EffectClass bucket minus one (-1 for a
    // subset that is not instanced).
    std::int32_t GetInstancingIndex() const;
    const Subset* GetSubset() const { return subset_; }
    const ModelState* GetState() const { return state_; }
    // The world matrix; the identity while none is given.
    const math::mat4x4& GetWorldMatrix() const;
    const math::vec4& GetParams() const { return params_; }
    // Palette order: the Transform of each palette bone in the state.
    const std::vector<const math::mat4x4*>& GetBoneTransforms() const { return bones_; }
    // One per frame of the subset, from its StartFrame.
    const std::vector<math::vec4>& GetFrameVectors() const { return frames_; }

protected:
    explicit ModelEffectInstance(render::BasicEffectPtr effect);

private:
    static constexpr std::int32_t kBatched = 0x1;

    SkinEffect& GetSkinEffect() const;

    managers::InstanceMesh* batchMesh_ = nullptr;
    // Sized for the subset when bound: palettes hold at most 36 bones and subsets draw at
    // most 80 frames, but most hold one or a few.
    std::vector<const math::mat4x4*> bones_;
    std::vector<math::vec4> frames_;
    const math::mat4x4* world_ = nullptr;
    // (StartFrame, the renderer's cull mode for the engine's code 3, 0, 0).
    math::vec4 params_;
    const Subset* subset_ = nullptr;
    ModelState* state_ = nullptr;
};

// A mesh subset, drawn with the skinned-mesh effect.
class MeshEffectInstance : public ModelEffectInstance {
public:
    explicit MeshEffectInstance(render::BasicEffectPtr effect);
};

// A billboard subset, drawn with the skinned-billboard effect.
class BillboardEffectInstance : public ModelEffectInstance {
public:
    explicit BillboardEffectInstance(render::BasicEffectPtr effect);
};

// The instance a subset is drawn with: a billboard's when its EffectClass has bit 0 set, else a
// mesh's. Null without a renderer, which nothing is drawn on.
std::unique_ptr<ModelEffectInstance> CreateSubsetEffectInstance(const Subset& subset);

// The two skinned effects, each taken from the renderer when first needed, for making the
// instances of many subsets in a row.
struct SubsetEffects {
    boost::intrusive_ptr<SkinEffect> Mesh;
    boost::intrusive_ptr<SkinEffect> Billboard;
};
std::unique_ptr<ModelEffectInstance> CreateSubsetEffectInstance(const Subset& subset,
                                                                SubsetEffects& effects);

} // namespace models
