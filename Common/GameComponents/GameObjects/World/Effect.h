#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"

namespace objects {

struct EffectState : GameObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class EffectSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A sound and a particle system at a place for a while; it dies by itself when its lifetime
// runs out.
class Effect : public GameObjectLeaf<Effect, GameObject, EffectState, EffectSaveState, EffectDesc,
                                     descs::kEffectLeaf> {
public:
    static constexpr std::int32_t kCategory = 1;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFogged;
    static constexpr std::uint32_t kClassFlags = 0;

    Effect();
    Effect(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Effect() override;

    void Initialize() override;
    // One particle system of the desc's list, drawn at random, at the effect's place.
    void ReinitializeFromDesc() override;
    // Only the desc's first sound.
    void Activate() override;
    // The lifetime drops by the ticks since the last applied state.
    void Live(std::int32_t tick) override;
    void Render() override {}
    void RenderShadow() override {}
    void RenderEditor() override;

    std::int32_t TimeToLive = 0; // ticks left; 0 or below: until something else ends it

private:
    friend class boost::serialization::access;
    // "Leaf", "TimeToLive".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Effect, "Effect")
BOOST_CLASS_EXPORT_KEY2(objects::EffectSaveState, "EffectSave")
