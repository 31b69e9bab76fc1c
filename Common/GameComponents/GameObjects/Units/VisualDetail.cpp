/*
 * Reads the renderer's current detail level afresh on each call, so a changed level counts from
 * the next call.
 */
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace objects {

namespace {
constexpr int kVisualDetailLow = 0;
}

bool IsVisualDetailOn() {
    const render::Renderer* renderer = ::GetRenderer();
    return renderer == nullptr || renderer->GetDetailLevel() != kVisualDetailLow;
}

} // namespace objects
