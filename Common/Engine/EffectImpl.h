#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/ManagedResource.h"
#include "Common/Engine/Texture.h"

namespace render {

// Handles of techniques, passes and parameters within an effect.
using EffectHandle = std::int32_t;

// A back end's compiled shader effect, loaded by name through the renderer and shared by name
// in the back end's effect registry. The base draws nothing: beginning gives no passes, and
// every question or parameter throws "Calling function of Generic EffectImpl" (a NotRealized).
class EffectImpl : public common::basic_counted, public BasicManagedResource {
public:
    EffectImpl() = default;

    // Binds the implementation to the effect of that name.
    virtual void Load(const std::wstring& name) = 0;
    // The number of passes of the current technique.
    virtual std::int32_t Begin();
    virtual void BeginPass(std::int32_t pass);
    virtual void EndPass();
    virtual void End();
    virtual EffectHandle GetTechniqueByName(const std::wstring& name);
    virtual EffectHandle GetPassByName(EffectHandle technique, const std::wstring& name);
    virtual void GetTechniqueNames(std::vector<std::wstring>& names);
    virtual void GetParameterNames(std::vector<std::wstring>& names);
    virtual bool HasParameter(const std::wstring& name);
    virtual std::wstring GetParameterInfo(const std::wstring& name);
    virtual EffectHandle GetParameterByName(const std::wstring& name);
    virtual void SetTechnique(EffectHandle technique);
    virtual void SetValue(EffectHandle parameter, const void* data, std::int32_t bytes);
    virtual void SetTexture(EffectHandle parameter, TexturePtr texture);
    virtual void SetMatrixPointerArray(EffectHandle parameter, const math::mat4x4* const* matrices,
                                       std::int32_t count);
    // The array forms without a count take as many elements as the parameter declares.
    virtual void SetMatrixPointers(EffectHandle parameter, const math::mat4x4* const* matrices);
    virtual void SetMatrixArray(EffectHandle parameter, const math::mat4x4* matrices);
    virtual void SetMatrix(EffectHandle parameter, const math::mat4x4& matrix);
    virtual void SetVectorArray(EffectHandle parameter, const math::vec4* vectors,
                                std::int32_t count);
    virtual void SetVectors(EffectHandle parameter, const math::vec4* vectors);
    virtual void SetVector(EffectHandle parameter, const math::vec4& vector);
    virtual void SetVector3Array(EffectHandle parameter, const math::vec3* vectors);
    // Sent with a fourth component 0.
    virtual void SetVector3(EffectHandle parameter, const math::vec3& vector);
    virtual void SetVector2Array(EffectHandle parameter, const math::vec2* vectors);
    // Sent with third and fourth components 0.
    virtual void SetVector2(EffectHandle parameter, const math::vec2& vector);
    virtual void SetFloatArray(EffectHandle parameter, const float* values);
    virtual void SetFloat(EffectHandle parameter, float value);
    virtual void SetIntArray(EffectHandle parameter, const std::int32_t* values);
    virtual void SetInt(EffectHandle parameter, std::int32_t value);
    // Byte flags, widened to integers.
    virtual void SetBoolArray(EffectHandle parameter, const std::uint8_t* values);
    virtual void SetBool(EffectHandle parameter, bool value);

    // The effect's name; an implementation without one is not registered by name.
    std::wstring GetName() const override { return name_; }
    bool HasName() const override { return !name_.empty(); }

protected:
    void SetName(const std::wstring& name) { name_ = name; }

private:
    std::wstring name_;
};

using EffectImplPtr = boost::intrusive_ptr<EffectImpl>;

} // namespace render
