/*
 * Ties a depot's life to its stock of fuel or ammunition. Stock changes go to the base class first
 * and then through UpdateBoxes, which picks the number of visible stacks or lets an emptied depot
 * die without remains. Hits are passed to the shared standing damage functions, with DamageGroup
 * taken from the desc in ReinitializeFromDesc. Dying with remains can set off the desc's explosion
 * and swaps the intact model group for the debris.
 */
#include "Common/GameComponents/GameObjects/World/Supply.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/StandingDamage.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr int kSupplyFuelDepot = 1;
constexpr int kSupplyAmmoDepot = 3;

} // namespace

Supply::Supply() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Supply::Supply(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Supply::~Supply() = default;

const SupplyDesc& Supply::GetSupplyDesc() const {
    return static_cast<const SupplyDesc&>(GetDesc());
}

// Only the stock that matches the desc's type is weighed: a fuel depot with 4.9 fuel does not
// explode, whatever its ammunition, and one with 5 does. Other types count as explosive regardless
// of stock.
bool Supply::HoldsExplosiveStock() const {
    const int type = GetSupplyDesc().SupplyType;
    if (type == kSupplyFuelDepot) return Fuel >= kExplosiveStock;
    if (type == kSupplyAmmoDepot) return static_cast<float>(Ammo) >= kExplosiveStock;
    return true;
}

// Exceptions raised while creating the explosion pass through to the callers, and both of them
// catch and log these.
GameObjectPtr Supply::SetOffExplosion(std::int32_t id, const Transformation& place) {
    const GameObjectPtr explosion = managers::ObjectManager::Instance().CreateObject(
        GetSupplyDesc().DieExplosionDesc, id, place);
    // The leaf id is checked first because only a Detonation has this Start, and the static cast
    // relies on it. Start comes before the object is activated and put on the map.
    if (explosion->GetLeafId() == descs::kDetonationLeaf)
        static_cast<Detonation&>(*explosion)
            .Start(this, map::GameMap::Instance().GetTerrainType(place.GetPosition()), -1.0f);
    explosion->Activate();
    map::GameMap::Instance().AddObject(explosion);
    return explosion;
}

void Supply::Die(Remains remains) {
    bool withRemains = remains == Remains::With;
    if (withRemains) {
        const SupplyDesc& desc = GetSupplyDesc();
        // The explosion belongs to the path with remains. A depot that runs dry dies through
        // UpdateBoxes with Remains::Without and so skips both the blast and the debris.
        if (!desc.DieExplosionDesc.empty() && HoldsExplosiveStock()) {
            // A broken explosion desc must not keep the depot from dying.
            try {
                Transformation place;
                // The blast stands upright at the depot's position instead of taking over its full
                // transformation, as SpawnEffect does.
                place.Set(GetPosition(), math::vec3::UNIT_Y, 0.0f);
                SetOffExplosion(++managers::ObjectManager::Instance().ObjectIds, place);
            } catch (const std::exception&) {
                debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") %
                           desc.DieExplosionDesc % DescName);
            }
        }
        ObjectModel& model = GetModel();
        const int intact = model.FindGroupIndex(L"part_a");
        const int debris = model.FindGroupIndex(L"debris_part_a");
        // Both groups must exist for the swap. If either is missing there is no debris to show,
        // and the depot dies without remains.
        if (intact >= 0 && debris >= 0) {
            model.SwitchGroups(intact, debris);
        } else {
            withRemains = false;
        }
    }
    LeafBase::Die(withRemains ? Remains::With : Remains::Without);
}

void Supply::SpawnEffect(bool falling, const math::vec3& direction) {
    // Any stock left is enough here, without the threshold of 5 that Die applies: a single round
    // of ammunition already leads to the explosion.
    if (Ammo <= 0 && Fuel <= 0.0f) {
        GameObject::SpawnEffect(falling, direction);
        return;
    }
    const std::wstring& name = GetSupplyDesc().DieExplosionDesc;
    if (name.empty()) return;
    try {
        const GameObjectPtr explosion = SetOffExplosion(
            ++managers::ObjectManager::Instance().ObjectIds, CurrentState().Transformation);
        // The explosion takes over the depot's shown flag, and only when it is set.
        if (RenderFlags & render_flags::kShown) explosion->RenderFlags |= render_flags::kShown;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % name % DescName);
    }
}

void Supply::FixPlacement() {
    FixStandingPlacement();
}

void Supply::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    const SupplyDesc& desc = GetSupplyDesc();
    if (!(GameObjectFlags & object_flags::kNoHealth)) DamageGroup = desc.AllGroup;
    const bool boxes = desc.SupplyType == kSupplyFuelDepot || desc.SupplyType == kSupplyAmmoDepot;
    // A box depot starts at the desc's stage count, and UpdateBoxes touches the model only once
    // the computed stage differs from it.
    BoxStage = boxes ? desc.BoxStageCount : 0;
}

void Supply::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t,
                         const math::vec3&, float) {
    standing_damage::OnDirectHit(*this, attacker, damage);
}

void Supply::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                         const std::vector<models::Model::DamageZoneHit>& zones,
                         const math::vec3& centre, float radius) {
    standing_damage::OnSplashHit(*this, attacker, damage, zones, centre, radius);
}

void Supply::TakeDamage(const GameObjectPtr&, float amount) {
    standing_damage::TakeDamage(*this, DamageGroup, amount);
}

bool Supply::ConsumeFuel(float amount) {
    // The base class must change the stock first, since UpdateBoxes reads the new amount. The
    // depot may already be dying when this returns.
    const bool left = LeafBase::ConsumeFuel(amount);
    UpdateBoxes();
    return left;
}

void Supply::AddFuel(float amount) {
    LeafBase::AddFuel(amount);
    UpdateBoxes();
}

void Supply::ConsumeAmmo(std::int32_t count) {
    LeafBase::ConsumeAmmo(count);
    UpdateBoxes();
}

void Supply::AddAmmo(std::int32_t count) {
    LeafBase::AddAmmo(count);
    UpdateBoxes();
}

void Supply::UpdateBoxes() {
    const SupplyDesc& desc = GetSupplyDesc();
    // Without box stages nothing below runs, so running out of stock does not kill such a depot
    // here.
    if (desc.BoxStageCount == 0) return;
    // The stage from the stock s against the full stock m: 4 above three quarters, 3 above
    // half, 2 above a quarter, else 1.
    auto stageOf = [](auto stock, auto full) -> std::int32_t {
        // Multiplying instead of dividing avoids rounding whole counts. With 100 as the full
        // stock, 76 gives 304 > 300 and stage 4, 75 gives stage 3, and 25 gives stage 1.
        if (4 * stock > 3 * full) return 4;
        if (4 * stock > 2 * full) return 3;
        if (4 * stock > full) return 2;
        return 1;
    };
    std::int32_t stage = 0;
    if (desc.SupplyType == kSupplyFuelDepot) {
        // Less than one unit of fuel counts as empty, so 0.5 ends the depot. The check for dying
        // keeps further stock changes from starting a second death.
        if (Fuel < 1.0f) {
            if (!IsDyingOrDead()) Die(Remains::Without);
            return;
        }
        stage = stageOf(Fuel, GetMaxFuel());
    } else if (desc.SupplyType == kSupplyAmmoDepot) {
        if (Ammo < 1) {
            if (!IsDyingOrDead()) Die(Remains::Without);
            return;
        }
        stage = stageOf(Ammo, GetMaxAmmo());
    } else {
        return;
    }
    // This test comes after the empty checks, so a depot whose stage count differs from the group
    // count can still die of an empty stock; it just never switches its stacks.
    if (desc.BoxStageCount != SupplyDesc::kBoxGroupCount || stage == BoxStage) return;
    ShowBoxStage(stage);
    BoxStage = stage;
}

void Supply::ShowBoxStage(std::int32_t stage) {
    // "boxes_01" stays; each further stack shows while the stage reaches it.
    const SupplyDesc& desc = GetSupplyDesc();
    // At stage 3, stacks 1 and 2 are shown and any from 3 on are hidden. Every stack from 1 up is
    // set each time, so refilling brings stacks back too.
    for (int stack = 1; stack < SupplyDesc::kBoxGroupCount; ++stack)
        GetModel().SetGroupVisible(desc.BoxGroups[stack], stack < stage);
}

template <class Archive>
void SupplyState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void SupplySaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
}

template <class Archive>
void Supply::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::SupplyState)
HV3_INSTANTIATE_SERIALIZE(objects::SupplySaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Supply::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Supply)
