#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/Engine/EffectImpl.h"
#include "Common/Engine/ManagedResource.h"
#include "Common/Engine/Texture.h"

namespace render {

class BasicEffect;
using BasicEffectPtr = boost::intrusive_ptr<BasicEffect>;

// An engine effect: one per kind, found by its name in the renderer's resource registry, owning
// the implementation it draws with. Subclasses select a technique and set the per-frame
// parameters in Begin, and leave the registry in their destructors.
class BasicEffect : public common::basic_counted, public BasicManagedResource {
public:
    explicit BasicEffect(EffectImplPtr impl);
    ~BasicEffect() override;

    // Nothing, in every effect.
    virtual void Refresh();
    // The number of passes.
    virtual std::int32_t Begin();
    virtual void BeginPass(std::int32_t pass);
    virtual void EndPass();
    virtual void End();
    // The render queue draws effects of smaller priority first.
    virtual std::int32_t GetPriority() const;
    // Whether the other is this very effect.
    virtual bool IsSame(BasicEffectPtr other) const;

    // The subclass's registry name; the base has none but still counts as named.
    std::wstring GetName() const override;
    bool HasName() const override { return true; }

    void SetTexture(EffectHandle parameter, TexturePtr texture);
    const EffectImplPtr& GetImpl() const { return impl_; }

private:
    EffectImplPtr impl_;
};

} // namespace render
