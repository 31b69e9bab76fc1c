/*
 * Gives effects their default behaviour by passing the begin, pass, end and texture calls on to
 * the implementation object. That pointer is used without a null test, so a valid one has to be
 * supplied at construction.
 */
#include "Common/Engine/BasicEffect.h"

namespace render {

BasicEffect::BasicEffect(EffectImplPtr impl) : impl_(std::move(impl)) {}

BasicEffect::~BasicEffect() = default;

void BasicEffect::Refresh() {}

std::int32_t BasicEffect::Begin() {
    return impl_->Begin();
}

void BasicEffect::BeginPass(std::int32_t pass) {
    impl_->BeginPass(pass);
}

void BasicEffect::EndPass() {
    impl_->EndPass();
}

void BasicEffect::End() {
    impl_->End();
}

std::int32_t BasicEffect::GetPriority() const {
    return 0;
}

// Compares identity: two effects with equal settings are still different.
bool BasicEffect::IsSame(BasicEffectPtr other) const {
    return other.get() == this;
}

std::wstring BasicEffect::GetName() const {
    return std::wstring();
}

void BasicEffect::SetTexture(EffectHandle parameter, TexturePtr texture) {
    impl_->SetTexture(parameter, std::move(texture));
}

} // namespace render
