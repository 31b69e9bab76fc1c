#pragma once
#include <string>
#include <vector>

#include "Common/Engine/EffectImpl.h"

namespace render {

class ConsoleRenderer;

// The console back end's effect: it takes every call and draws nothing. Beginning gives no
// passes, so the render queue draws nothing with it. It leaves the console renderer's effect
// registry when it goes.
class ConsoleEffectImpl : public EffectImpl {
public:
    explicit ConsoleEffectImpl(ConsoleRenderer& renderer);
    ~ConsoleEffectImpl() override;

    // Keeps the name.
    void Load(const std::wstring& name) override;
    std::int32_t Begin() override;
    void BeginPass(std::int32_t pass) override;
    void EndPass() override;
    void End() override;
    // 0.
    EffectHandle GetTechniqueByName(const std::wstring& name) override;
    void GetTechniqueNames(std::vector<std::wstring>& names) override;
    void GetParameterNames(std::vector<std::wstring>& names) override;
    bool HasParameter(const std::wstring& name) override;
    std::wstring GetParameterInfo(const std::wstring& name) override;
    // 1.
    EffectHandle GetParameterByName(const std::wstring& name) override;
    void SetTechnique(EffectHandle technique) override;
    void SetValue(EffectHandle parameter, const void* data, std::int32_t bytes) override;
    void SetTexture(EffectHandle parameter, TexturePtr texture) override;
    void SetMatrixPointerArray(EffectHandle parameter, const math::mat4x4* const* matrices,
                               std::int32_t count) override;
    void SetMatrixPointers(EffectHandle parameter, const math::mat4x4* const* matrices) override;
    void SetMatrixArray(EffectHandle parameter, const math::mat4x4* matrices) override;
    void SetMatrix(EffectHandle parameter, const math::mat4x4& matrix) override;
    void SetVectorArray(EffectHandle parameter, const math::vec4* vectors,
                        std::int32_t count) override;
    void SetVectors(EffectHandle parameter, const math::vec4* vectors) override;
    void SetVector(EffectHandle parameter, const math::vec4& vector) override;
    void SetVector3Array(EffectHandle parameter, const math::vec3* vectors) override;
    void SetVector3(EffectHandle parameter, const math::vec3& vector) override;
    void SetVector2Array(EffectHandle parameter, const math::vec2* vectors) override;
    void SetVector2(EffectHandle parameter, const math::vec2& vector) override;
    void SetFloatArray(EffectHandle parameter, const float* values) override;
    void SetFloat(EffectHandle parameter, float value) override;
    void SetIntArray(EffectHandle parameter, const std::int32_t* values) override;
    void SetInt(EffectHandle parameter, std::int32_t value) override;
    void SetBoolArray(EffectHandle parameter, const std::uint8_t* values) override;
    void SetBool(EffectHandle parameter, bool value) override;

private:
    // The back end it belongs to, which none of its calls needs yet.
    [[maybe_unused]] ConsoleRenderer& renderer_;
    // What the parameter information of every parameter is.
    std::wstring parameterInfo_;
};

} // namespace render
