/*
 * Keeps the effect an instance draws with and compares instances by that pointer, not by name or
 * parameters.
 */
#include "Common/Engine/EffectInstance.h"

namespace render {

EffectInstance::EffectInstance(BasicEffectPtr effect) : effect_(std::move(effect)) {}

EffectInstance::~EffectInstance() = default;

bool EffectInstance::SameEffect(const EffectInstance& other) const {
    return effect_ == other.effect_;
}

std::wstring EffectInstance::GetName() const {
    return std::wstring();
}

} // namespace render
