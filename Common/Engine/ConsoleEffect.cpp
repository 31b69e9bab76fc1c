/*
 * Lets code that drives effects run without a graphics device. Lookups succeed with fixed answers,
 * the setters discard what they are given, and Begin reports zero passes, so a caller that loops
 * over the passes draws nothing. The name is the one thing a caller can change, which leaves no
 * order of calls to keep between Begin, the setters and End.
 */
#include "Common/Engine/ConsoleEffect.h"

namespace render {

ConsoleEffectImpl::ConsoleEffectImpl(ConsoleRenderer& renderer) : renderer_(renderer) {}

ConsoleEffectImpl::~ConsoleEffectImpl() {
    // Runs in this destructor, while the object is still a ConsoleEffectImpl for virtual calls.
    LeaveRegistry();
}

void ConsoleEffectImpl::Load(const std::wstring& name) {
    // No shader file is opened here, so a name without a file behind it goes unnoticed.
    SetName(name);
}

std::int32_t ConsoleEffectImpl::Begin() {
    return 0;
}

// Has nothing to do, as Begin announces no pass to start.
void ConsoleEffectImpl::BeginPass(std::int32_t) {}

void ConsoleEffectImpl::EndPass() {}

void ConsoleEffectImpl::End() {}

EffectHandle ConsoleEffectImpl::GetTechniqueByName(const std::wstring&) {
    return 0;
}

// The caller's list is neither filled nor cleared, so names already in it remain.
void ConsoleEffectImpl::GetTechniqueNames(std::vector<std::wstring>&) {}

void ConsoleEffectImpl::GetParameterNames(std::vector<std::wstring>&) {}

bool ConsoleEffectImpl::HasParameter(const std::wstring&) {
    // Agrees with GetParameterByName, which has a handle for any name.
    return true;
}

std::wstring ConsoleEffectImpl::GetParameterInfo(const std::wstring&) {
    return parameterInfo_;
}

EffectHandle ConsoleEffectImpl::GetParameterByName(const std::wstring&) {
    // One handle serves every name, so parameters can't be told apart by it; the setters ignore
    // it. ColoringEffect, for instance, gets 1 for each of its four handles.
    return 1;
}

void ConsoleEffectImpl::SetTechnique(EffectHandle) {}

// The data pointer is not read, here or in the other setters, so nothing is kept after the call.
void ConsoleEffectImpl::SetValue(EffectHandle, const void*, std::int32_t) {}

void ConsoleEffectImpl::SetTexture(EffectHandle, TexturePtr) {}

void ConsoleEffectImpl::SetMatrixPointerArray(EffectHandle, const math::mat4x4* const*,
                                              std::int32_t) {}

void ConsoleEffectImpl::SetMatrixPointers(EffectHandle, const math::mat4x4* const*) {}

void ConsoleEffectImpl::SetMatrixArray(EffectHandle, const math::mat4x4*) {}

void ConsoleEffectImpl::SetMatrix(EffectHandle, const math::mat4x4&) {}

void ConsoleEffectImpl::SetVectorArray(EffectHandle, const math::vec4*, std::int32_t) {}

void ConsoleEffectImpl::SetVectors(EffectHandle, const math::vec4*) {}

void ConsoleEffectImpl::SetVector(EffectHandle, const math::vec4&) {}

void ConsoleEffectImpl::SetVector3Array(EffectHandle, const math::vec3*) {}

void ConsoleEffectImpl::SetVector3(EffectHandle, const math::vec3&) {}

void ConsoleEffectImpl::SetVector2Array(EffectHandle, const math::vec2*) {}

void ConsoleEffectImpl::SetVector2(EffectHandle, const math::vec2&) {}

void ConsoleEffectImpl::SetFloatArray(EffectHandle, const float*) {}

void ConsoleEffectImpl::SetFloat(EffectHandle, float) {}

void ConsoleEffectImpl::SetIntArray(EffectHandle, const std::int32_t*) {}

void ConsoleEffectImpl::SetInt(EffectHandle, std::int32_t) {}

void ConsoleEffectImpl::SetBoolArray(EffectHandle, const std::uint8_t*) {}

void ConsoleEffectImpl::SetBool(EffectHandle, bool) {}

} // namespace render
