#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"

namespace render {

// Geometry in its vertex colours. One per renderer (Renderer::GetVertexColoringEffect).
class VertexColoringEffect : public BasicEffect {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 1200;

    explicit VertexColoringEffect(EffectImplPtr impl);
    ~VertexColoringEffect() override;

    // Technique 0, an identity world matrix and the current camera's view-projection.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    EffectHandle GetParametersHandle() const { return parameters_; }
    EffectHandle GetWorldHandle() const { return world_; }
    EffectHandle GetViewProjectionHandle() const { return viewProjection_; }

private:
    EffectHandle parameters_;
    EffectHandle world_;
    EffectHandle viewProjection_;
};

using VertexColoringEffectPtr = boost::intrusive_ptr<VertexColoringEffect>;

// A draw in vertex colours; draws of equal parameters share a node of the render queue.
class VertexColoringEffectInstance : public EffectInstance {
public:
    // On the process-wide renderer's vertex-coloring effect.
    VertexColoringEffectInstance();

    void Apply() override;
    // At depth 0 the parameters within EPSILON; below it, always.
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    // Depth 0: the parameters and the world matrix.
    void SetPassParameters(std::int32_t depth) override;

    math::vec4 Parameters{3.0f, 1.0f, 1.0f, 0.0f};
    math::mat4x4 World;

private:
    VertexColoringEffect& GetVertexColoringEffect() const;
};

} // namespace render
