/*
 * Supplies the fallback behaviour of an effect whose back end overrides nothing. The four drawing
 * calls do nothing, while the lookups and setters throw NotRealized through one shared function. A
 * back end must therefore override each lookup and setter its effects use. The exception text is
 * the same for all of them, so it does not tell which call was left out.
 */
#include "Common/Engine/EffectImpl.h"

#include "Common/Engine/RenderErrors.h"

namespace render {
namespace {

// Being noreturn, this can end functions that have a result type without a return statement after
// it.
[[noreturn]] void Generic() {
    throw NotRealized(L"Calling function of Generic EffectImpl");
}

} // namespace

// With zero passes, a caller looping from 0 up to this result never reaches BeginPass or EndPass.
std::int32_t EffectImpl::Begin() {
    return 0;
}

void EffectImpl::BeginPass(std::int32_t) {}

void EffectImpl::EndPass() {}

void EffectImpl::End() {}

EffectHandle EffectImpl::GetTechniqueByName(const std::wstring&) {
    Generic();
}

EffectHandle EffectImpl::GetPassByName(EffectHandle, const std::wstring&) {
    Generic();
}

void EffectImpl::GetTechniqueNames(std::vector<std::wstring>&) {
    Generic();
}

void EffectImpl::GetParameterNames(std::vector<std::wstring>&) {
    Generic();
}

// Throws instead of answering false, so it cannot be used to probe an implementation that does not
// override it.
bool EffectImpl::HasParameter(const std::wstring&) {
    Generic();
}

std::wstring EffectImpl::GetParameterInfo(const std::wstring&) {
    Generic();
}

// Helpers such as ShadowHelper call this in their constructors, so they cannot be built on an
// implementation without an override.
EffectHandle EffectImpl::GetParameterByName(const std::wstring&) {
    Generic();
}

void EffectImpl::SetTechnique(EffectHandle) {
    Generic();
}

void EffectImpl::SetValue(EffectHandle, const void*, std::int32_t) {
    Generic();
}

// The pointer is passed by value, and it is cleared before the throw so that it no longer refers
// to the texture while the exception travels.
void EffectImpl::SetTexture(EffectHandle, TexturePtr texture) {
    texture.reset();
    Generic();
}

void EffectImpl::SetMatrixPointerArray(EffectHandle, const math::mat4x4* const*, std::int32_t) {
    Generic();
}

void EffectImpl::SetMatrixPointers(EffectHandle, const math::mat4x4* const*) {
    Generic();
}

void EffectImpl::SetMatrixArray(EffectHandle, const math::mat4x4*) {
    Generic();
}

void EffectImpl::SetMatrix(EffectHandle, const math::mat4x4&) {
    Generic();
}

void EffectImpl::SetVectorArray(EffectHandle, const math::vec4*, std::int32_t) {
    Generic();
}

void EffectImpl::SetVectors(EffectHandle, const math::vec4*) {
    Generic();
}

void EffectImpl::SetVector(EffectHandle, const math::vec4&) {
    Generic();
}

void EffectImpl::SetVector3Array(EffectHandle, const math::vec3*) {
    Generic();
}

void EffectImpl::SetVector3(EffectHandle, const math::vec3&) {
    Generic();
}

void EffectImpl::SetVector2Array(EffectHandle, const math::vec2*) {
    Generic();
}

void EffectImpl::SetVector2(EffectHandle, const math::vec2&) {
    Generic();
}

void EffectImpl::SetFloatArray(EffectHandle, const float*) {
    Generic();
}

void EffectImpl::SetFloat(EffectHandle, float) {
    Generic();
}

void EffectImpl::SetIntArray(EffectHandle, const std::int32_t*) {
    Generic();
}

void EffectImpl::SetInt(EffectHandle, std::int32_t) {
    Generic();
}

void EffectImpl::SetBoolArray(EffectHandle, const std::uint8_t*) {
    Generic();
}

void EffectImpl::SetBool(EffectHandle, bool) {
    Generic();
}

} // namespace render
