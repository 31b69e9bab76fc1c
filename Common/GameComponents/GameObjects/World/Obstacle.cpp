/*
 * Gives the map a standing object that wears down under damage and finally dies, leaving remains.
 * Initialize fills Strength from the desc, ApplyDamage takes each hit off it, and serialize stores
 * what is left, so a damaged obstacle stays damaged after loading.
 */
#include "Common/GameComponents/GameObjects/World/Obstacle.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Obstacle::Obstacle() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Obstacle::Obstacle(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Obstacle::~Obstacle() = default;

void Obstacle::Initialize() {
    LeafBase::Initialize();
    Strength = static_cast<const ObstacleDesc&>(GetDesc()).Damage;
}

bool Obstacle::ApplyDamage(float amount) {
    // Death comes below 1, not at 0: from 10, a hit of 9 leaves 1 and the obstacle stands, while
    // 9.5 leaves 0.5 and kills it.
    Strength -= amount;
    // Once is enough: a second death would leave a second set of remains.
    if (Strength < 1.0f && !IsDyingOrDead()) Die(Remains::With);
    return IsDyingOrDead();
}

template <class Archive>
void ObstacleState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialObjectState", boost::serialization::base_object<SpecialObjectState>(*this));
}

template <class Archive>
void ObstacleSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialSave", boost::serialization::base_object<SpecialObjectSaveState>(*this));
}

template <class Archive>
void Obstacle::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
    // Stored under the name "Damage" though it holds the remaining strength; renaming it would
    // break reading of archives that look values up by name.
    ar& boost::serialization::make_nvp("Damage", Strength);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::ObstacleState)
HV3_INSTANTIATE_SERIALIZE(objects::ObstacleSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Obstacle::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Obstacle)
