#pragma once
#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/ResourceRegistry.h"

namespace render {

// The renderer's one effect of that kind: the registered one, or a new one on the kind's
// effect file, registered so that the next caller shares it.
template <class Effect>
boost::intrusive_ptr<Effect> SharedEffect(Renderer& renderer) {
    ResourceRegistry& registry = renderer.GetResourceRegistry();
    if (auto* found = dynamic_cast<Effect*>(registry.Find(Effect::kName)))
        return boost::intrusive_ptr<Effect>(found);
    boost::intrusive_ptr<Effect> effect(new Effect(renderer.LoadEffectImpl(Effect::kFile)));
    registry.Register(*effect);
    return effect;
}

// The same on a renderer that may be missing: none without one.
template <class Effect>
boost::intrusive_ptr<Effect> SharedEffect(Renderer* renderer) {
    if (renderer == nullptr) return nullptr;
    return SharedEffect<Effect>(*renderer);
}

} // namespace render
