/*
 * Lets a tree take reduced damage, lose its crown and finally fall. Both hit handlers scale the
 * damage and end in TakeDamage, which lowers the health, hides the crown below the desc's level
 * and calls Die at zero. The crown flag also selects the effect of a blast, and
 * ReinitializeFromDesc sets it again.
 */
#include "Common/GameComponents/GameObjects/World/Tree.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

Tree::Tree() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Tree::Tree(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Tree::~Tree() = default;

const TreeDesc& Tree::GetTreeDesc() const {
    return static_cast<const TreeDesc&>(GetDesc());
}

void Tree::FixPlacement() {
    // Dead trees are left out, so a felled one is not stood up again. The upright flag is not
    // consulted here.
    if (!(GameObjectFlags & (object_flags::kDead | object_flags::kFixedPlacement)) &&
        (GameObjectFlags & object_flags::kTransformChanged)) {
        PutNextOnGround();
        StandNextUpright();
    }
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

void Tree::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    crownStanding_ = true;
}

void Tree::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t,
                       const math::vec3&, float) {
    // The threshold is compared with the unscaled damage: 200 does nothing, while 300 passes and
    // costs about 100 health.
    if (IsDyingOrDead() || damage <= kDirectHitThreshold) return;
    TakeDamage(attacker, damage * kDirectHitShare);
}

void Tree::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                       const std::vector<models::Model::DamageZoneHit>&, const math::vec3&, float) {
    if (IsDyingOrDead()) return;
    const TreeDesc& desc = GetTreeDesc();
    // The effect is chosen before the damage is applied, so the blast that takes the crown still
    // uses the effect of a tree that has one.
    const std::wstring& effect = crownStanding_ ? desc.DestructionEffect : desc.LeavesEffect;
    if (!effect.empty()) {
        // A blast must not stop at a tree whose effect desc is broken.
        try {
            const GameObjectPtr spawned = CreateGameObject(effect, CurrentState().Transformation);
            spawned->Activate();
            map::GameMap::Instance().AddObject(spawned);
        } catch (const std::exception&) {
            debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % effect % DescName);
        }
    }
    // The share is about 1/33: a blast of 330 takes about 10 health.
    TakeDamage(attacker, damage * kSplashShare);
}

void Tree::TakeDamage(const GameObjectPtr&, float amount) {
    if (IsDyingOrDead()) return;
    DecreaseHealth(amount);
    const TreeDesc& desc = GetTreeDesc();
    // The health is cut to a whole number first: with a level of 50, 50.9 and 50.0 keep the crown
    // and 49.9 loses it. The flag drops even if the model has no crown group, so this runs once.
    if (crownStanding_ && static_cast<int>(Health) < desc.CrownLevel) {
        if (desc.CrownGroup >= 0) GetModel().SetGroupVisible(desc.CrownGroup, false);
        crownStanding_ = false;
    }
    // Checked after the crown, so one heavy hit can take the crown and fell the tree together.
    if (Health <= 0.0f) Die(Remains::With);
}

math::box Tree::GetWorldBoundingBox() const {
    const ObjectModel& model = GetModel();
    // The zone's box is in model space and has to be moved by the current transformation; without
    // a valid zone 0 the base class's box serves.
    if (!model.IsValidDamageZone(0)) return LeafBase::GetWorldBoundingBox();
    return math::box::Transform(model.GetDamageZoneBox(0),
                                CurrentState().Transformation.GetMatrix());
}

template <class Archive>
void TreeState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void TreeSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
}

template <class Archive>
void Tree::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::TreeState)
HV3_INSTANTIATE_SERIALIZE(objects::TreeSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Tree::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Tree)
