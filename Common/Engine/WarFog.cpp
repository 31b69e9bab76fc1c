/*
 * Keeps the process-wide war-fog source and switch and passes them on to effects as shader
 * parameters. ApplyWarFog reads both on every call, so a change takes effect the next time an
 * effect applies its war fog.
 */
#include "Common/Engine/WarFog.h"

namespace render {

namespace {

struct WarFogState {
    const WarFogSource* Source = nullptr;
    bool Enabled = true;
};

WarFogState& GetWarFogState() {
    static WarFogState state;
    return state;
}

} // namespace

void SetWarFogSource(const WarFogSource* source) {
    // Only the pointer is kept, without ownership: a source has to be replaced or cleared here
    // before it is destroyed.
    GetWarFogState().Source = source;
}

const WarFogSource* GetWarFogSource() {
    return GetWarFogState().Source;
}

bool IsWarFogEnabled() {
    return GetWarFogState().Enabled;
}

void EnableWarFog(bool enable) {
    GetWarFogState().Enabled = enable;
}

void WarFogHelper::BindParameters(EffectImpl& impl) {
    params_ = impl.GetParameterByName(L"WarFogParams");
    texture_ = impl.GetParameterByName(L"WarFogTexture");
}

void WarFogHelper::ApplyWarFog(EffectImpl& impl) const {
    const WarFogSource* source = GetWarFogSource();
    if (IsWarFogEnabled() && source != nullptr) {
        impl.SetVector3(params_, source->GetWarFogParams());
        impl.SetTexture(texture_, source->GetWarFogTexture());
    } else {
        // Both parameters are written here too, so values from an earlier source do not linger in
        // the effect.
        impl.SetVector3(params_, kNoWarFog);
        impl.SetTexture(texture_, nullptr);
    }
}

void WarFogHelper::ResetWarFog(EffectImpl& impl) const {
    impl.SetTexture(texture_, nullptr);
}

} // namespace render
