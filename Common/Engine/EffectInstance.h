#pragma once
#include <cstdint>
#include <string>

#include "Common/Engine/BasicEffect.h"

namespace render {

// One draw's parameters for an effect. The render queue groups draws by effect and asks the
// instances how to merge them: PassType gives the kind of node to build at a depth of the
// queue's tree, Equals whether another instance may share a node at that depth.
class EffectInstance {
public:
    explicit EffectInstance(BasicEffectPtr effect);
    virtual ~EffectInstance();
    EffectInstance(const EffectInstance&) = default;
    EffectInstance& operator=(const EffectInstance&) = default;

    // Sets every parameter of the instance on the effect's implementation.
    virtual void Apply() = 0;
    virtual bool Equals(std::int32_t depth, const EffectInstance& other) const = 0;
    // 1..5, the render queue's node types.
    virtual std::int32_t PassType(std::int32_t depth) const = 0;
    // Sets the parameters that belong to that depth.
    virtual void SetPassParameters(std::int32_t depth) = 0;
    virtual bool SameEffect(const EffectInstance& other) const;
    // Empty.
    virtual std::wstring GetName() const;

    BasicEffectPtr GetEffect() const { return effect_; }

    // A mark of the instance's own, 0 when made; the instance classes that need one use it.
    std::int32_t GetFlags() const { return flags_; }
    void SetFlags(std::int32_t flags) { flags_ = flags; }

protected:
    BasicEffectPtr effect_;

private:
    std::int32_t flags_ = 0;
};

} // namespace render
