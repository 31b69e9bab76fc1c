/*
 * Gives static scenery its destruction and its damage display. Hits arrive through OnDirectHit and
 * OnSplashHit, which pass them to the shared standing_damage functions; those call back into
 * TakeDamage, which adds the stand's damage group, and call Die when the health is used up. Die
 * swaps the model's groups and leaves the remains.
 */
#include "Common/GameComponents/GameObjects/World/Stand.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/World/StandingDamage.h"

namespace objects {

Stand::Stand() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Stand::Stand(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Stand::~Stand() = default;

void Stand::Die(Remains remains) {
    if (remains == Remains::With) {
        ObjectModel& model = GetModel();
        const int intact = model.FindGroupIndex(L"part_a");
        const int debris = model.FindGroupIndex(L"debris_part_a");
        // Done before the death and the remains, so that both find the model already showing
        // debris. A model lacking either group keeps its look, as hiding one without the other
        // would leave a gap or an overlap.
        if (intact >= 0 && debris >= 0) model.SwitchGroups(intact, debris);
    }
    // Names GameObject directly, so a Die defined by a class in between is bypassed; the remains
    // are therefore created here, after the object has died.
    GameObject::Die(remains);
    if (remains == Remains::With) CreateStandingRemains();
}

void Stand::FixPlacement() {
    FixStandingPlacement();
}

void Stand::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    // A stand without health keeps the default of -1, which standing_damage::TakeDamage reads as
    // no group to update. The base call has to come first to bind the desc.
    if (!(GameObjectFlags & object_flags::kNoHealth)) DamageGroup = GetDesc().AllGroup;
}

void Stand::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t,
                        const math::vec3&, float) {
    // Calibre, zone, point and distance play no part: a direct hit costs its full damage wherever
    // it lands.
    standing_damage::OnDirectHit(*this, attacker, damage);
}

void Stand::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                        const std::vector<models::Model::DamageZoneHit>& zones,
                        const math::vec3& centre, float radius) {
    standing_damage::OnSplashHit(*this, attacker, damage, zones, centre, radius);
}

void Stand::TakeDamage(const GameObjectPtr&, float amount) {
    standing_damage::TakeDamage(*this, DamageGroup, amount);
}

template <class Archive>
void StandState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void StandSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
}

template <class Archive>
void Stand::serialize(Archive& ar, const unsigned int) {
    // DamageGroup is not written, since ReinitializeFromDesc takes it from the desc again.
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::StandState)
HV3_INSTANTIATE_SERIALIZE(objects::StandSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Stand::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Stand)
