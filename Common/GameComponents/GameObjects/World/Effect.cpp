/*
 * Shows one randomly chosen particle system and plays a sound, then ends itself when its lifetime
 * is used up. The desc supplies the lifetime, the list of systems and the sound. The countdown in
 * Live goes by elapsed ticks, not by calls, unlike that of Detonation.
 */
#include "Common/GameComponents/GameObjects/World/Effect.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

Effect::Effect() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Effect::Effect(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Effect::~Effect() = default;

void Effect::Initialize() {
    LeafBase::Initialize();
    TimeToLive = static_cast<const EffectDesc&>(GetDesc()).TimeToLive;
}

void Effect::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    const std::vector<std::wstring>& systems =
        static_cast<const EffectDesc&>(GetDesc()).ParticleSystems;
    // An empty list or an empty drawn name leaves the effect without particles; its sound and
    // lifetime are unaffected.
    if (systems.empty()) return;
    const std::wstring& name = systems[static_cast<std::size_t>(
        math::GetGameRandom().Next(static_cast<int>(systems.size())))];
    if (name.empty()) return;
    partsys::ParticleSystemPtr system = PartSysManager::Instance().CreateParticleSystem(name);
    // The system is placed from the current state before the effect takes it over.
    system->SetTransform(CurrentState().Transformation.GetMatrix());
    KeepParticleSystem(system);
}

void Effect::Activate() {
    PlaySound(GetDesc().Sounds.IdleSound, 1);
}

void Effect::Live(std::int32_t tick) {
    LeafBase::Live(tick);
    // A lifetime that starts at 0 or below is never counted, so such an effect doesn't end itself.
    if (TimeToLive <= 0) return;
    // Epoch minus tick is the elapsed time, negated: epoch 100 at tick 103 turns 5 left into 2.
    // Reaching 0 or passing it ends the effect in the same call.
    TimeToLive += CurrentState().Epoch - tick;
    if (TimeToLive <= 0) Die(Remains::Without);
}

void Effect::RenderEditor() {
    // Render is empty, so a white marker makes the effect visible in the editor.
    RenderMarker(math::color4(1.0f, 1.0f, 1.0f, 1.0f));
}

template <class Archive>
void EffectState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void EffectSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

template <class Archive>
void Effect::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
    // Stores the ticks left, so a loaded effect resumes its countdown and doesn't start over.
    ar& boost::serialization::make_nvp("TimeToLive", TimeToLive);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::EffectState)
HV3_INSTANTIATE_SERIALIZE(objects::EffectSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Effect::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Effect)
