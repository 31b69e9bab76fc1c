#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/AuxBatch.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"

namespace render {

// A solid colour: debug shapes, selection outlines and the auxiliary batch. One per renderer
// (Renderer::GetColoringEffect).
class ColoringEffect : public BasicEffect {
public:
    static const wchar_t* const kName; // in the renderer's registry
    static const wchar_t* const kFile; // given to LoadEffectImpl
    static constexpr std::int32_t kPriority = 1000;

    explicit ColoringEffect(EffectImplPtr impl);
    ~ColoringEffect() override;

    // Technique 0 and the current camera's view-projection.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    // A group of the auxiliary batch: its colour, world matrix and draw state (the mode word
    // is the line width, the flags the shader's switches).
    void SetParameters(const math::color4& color, const math::mat4x4& world, const AuxState& state);

    EffectHandle GetWorldHandle() const { return world_; }
    EffectHandle GetViewProjectionHandle() const { return viewProjection_; }
    EffectHandle GetColorHandle() const { return color_; }
    EffectHandle GetParametersHandle() const { return parameters_; }

private:
    EffectHandle world_;
    EffectHandle viewProjection_;
    EffectHandle color_;
    EffectHandle parameters_;
};

using ColoringEffectPtr = boost::intrusive_ptr<ColoringEffect>;

// A draw in one colour. Draws of equal colour and parameters share a node of the render queue.
class ColoringEffectInstance : public EffectInstance {
public:
    // On the process-wide renderer's coloring effect.
    ColoringEffectInstance();
    // On that renderer's coloring effect (a back end's own instance).
    explicit ColoringEffectInstance(ColoringEffectPtr effect);

    void Apply() override;
    // At depth 0: the same instance, or the same colour and parameters within EPSILON.
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    // Depth 0 the colour and parameters, depth 1 the world matrix.
    void SetPassParameters(std::int32_t depth) override;

    math::color4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    math::mat4x4 World;
    // Line width, then three switches read by the shader.
    math::vec4 Parameters{3.0f, 1.0f, 1.0f, 0.0f};

private:
    ColoringEffect& GetColoringEffect() const;
};

} // namespace render
