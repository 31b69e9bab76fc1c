// A supply unit's service with one object: starting and ending it, the leash and distance
// checks the follow update runs, the supplying callback that moves the goods, the crew member
// who carries them, and the supply micro-AI that chooses what to serve.
#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::int32_t kSupplyObjectCategory = 2;
constexpr float kSupplyingFollowFactor = 1.5f;
constexpr float kSupplyingHomeShare = 0.25f;
constexpr float kSupplyingLowStock = 0.1f;
constexpr float kSupplyingLowFuelCustomer = 0.33f;
constexpr float kSupplyingDamagedCustomer = 0.9f;
constexpr float kSupplyingLowAmmoCustomer = 0.5f;
constexpr float kSupplyingWoundedCustomer = 0.5f;

// Callback results of a service: not yet there, there, ended.
constexpr std::int32_t kSupplyingAway = 1;
constexpr std::int32_t kSupplyingThere = 2;
constexpr std::int32_t kSupplyingEnded = 5;

struct SupplyingReach {
    float RangeMultiplier;
    float RepairRadius;
};
// Indexed by MicroAIBehaviour: invalid, aggressive, normal, cautious.
constexpr SupplyingReach kSupplyingReach[] = {
    {0.0f, 0.0f}, {3.0f, 75.0f}, {2.0f, 50.0f}, {1.0f, 25.0f}};

const SupplyingReach& SupplyingReachOf(std::int32_t behaviour) {
    constexpr std::int32_t count = sizeof(kSupplyingReach) / sizeof(kSupplyingReach[0]);
    return kSupplyingReach[behaviour >= 0 && behaviour < count ? behaviour : 0];
}

bool SupplyingEngineRuns(const GameObject& object) {
    const Unit* unit = AsUnit(const_cast<GameObject*>(&object));
    return unit != nullptr && (unit->MovingFlags & moving_flags::kEngineOn) != 0;
}

// Whether the unit needs the service of a supplier of the type.
bool SupplyingNeeds(const Unit& unit, std::int32_t type) {
    const UnitDesc& desc = unit.GetUnitDesc();
    switch (type) {
        case supply_types::kFuel:
            return desc.SupplyType != supply_types::kFuel &&
                   unit.Fuel < kSupplyingLowFuelCustomer * static_cast<float>(desc.Fuel);
        case supply_types::kRepair:
            return !unit.IsInfantry() && unit.Health < kSupplyingDamagedCustomer * desc.Health;
        case supply_types::kAmmo:
            return desc.SupplyType != supply_types::kAmmo &&
                   (static_cast<float>(unit.GetAmmo1()) <
                        kSupplyingLowAmmoCustomer * static_cast<float>(desc.Armament.Ammo1) ||
                    static_cast<float>(unit.GetAmmo2()) <
                        kSupplyingLowAmmoCustomer * static_cast<float>(desc.Armament.Ammo2));
        case supply_types::kMedical:
            return unit.IsInfantry() && unit.Health < kSupplyingWoundedCustomer * desc.Health;
        default:
            return true;
    }
}

} // namespace

float Unit::GetSupplyDistance(const GameObject& object) const {
    return kSupplyingFollowFactor * (GetDesc().BoundingRadius + object.GetDesc().BoundingRadius);
}

void Unit::StartSupplyWith(const GameObjectPtr& object) {
    Callbacks |= callback_kinds::kSupply;
    SuppliedObject = object;
    SuppliedObjectPosition = object->GetPosition();
    Unit* unit = AsUnit(object.get());
    switch (GetDesc().SupplyType) {
        case supply_types::kRepair:
            if (unit != nullptr) ++unit->RepairCount;
            Service.RearmRepair = 1;
            break;
        case supply_types::kAmmo: {
            ServiceBookkeeping& book = unit != nullptr ? Service : object->Service;
            book.RearmAmmo1 = book.RearmAmmo2 = 1;
            book.AllowAmmo2 = 0;
            break;
        }
        case supply_types::kMedical:
            CarriesSuppliedObject = 0;
            break;
        default:
            break;
    }
    if (unit != nullptr) {
        SetFollowUnit(unit, GetSupplyDistance(*object));
        unit->RuntimeFlags |= runtime_flags::kSupplying;
    } else if (GetMoveAbility() == kMoveAbilityFree) {
        // A depot stands still: the unit drives to it once, the distance check does the rest.
        StartMoving(SuppliedObjectPosition, GetSupplyDistance(*object), false);
    }
    RuntimeFlags &= ~runtime_flags::kSupplyBegun;
    MicroAIState = MAS_Service;
}

void Unit::StopSupplying() {
    ReleaseCarriedPatient();
    StopMovingAndNotify();
    ClearFollowUnit();
    RuntimeFlags &= ~runtime_flags::kSupplyBegun;
    if (Unit* unit = AsUnit(SuppliedObject.get())) unit->RuntimeFlags &= ~runtime_flags::kSupplying;
    Callbacks &= ~callback_kinds::kSupply;
    SuppliedObject.reset();
    ReturnUnloadedCrew();
}

void Unit::NotifySupplyCallback(std::int32_t result) {
    if (Callbacks & callback_kinds::kSupply) OnCallback(callback_kinds::kSupply, result, 0);
}

bool Unit::CheckSupplyDistance() {
    if ((RuntimeFlags & runtime_flags::kPlayerOrder) || GetDesc().SupplyType == 0 ||
        !SuppliedObject)
        return false;
    const math::vec3 offset = SuppliedObject->GetPosition() - GetPosition();
    if (math::vec2(offset.x, offset.z).Length() >
        GetSupplyDistance(*SuppliedObject) + math::EPSILON) {
        NotifySupplyCallback(kSupplyingAway);
        return false;
    }
    NotifySupplyCallback(kSupplyingThere);
    return true;
}

bool Unit::CheckSupplyLeash(bool arrived) {
    if (!SuppliedObject) return false;
    const GameObject& object = *SuppliedObject;
    const bool sameOwner = object.GetPlayer() && GetPlayer() && object.GetPlayer() == GetPlayer();
    const float leash =
        GetUnitDesc().AlarmRange * SupplyingReachOf(MicroAIBehaviour).RangeMultiplier;
    const bool strayed = (GetPosition() - Dislocation).Length() > leash + math::EPSILON;
    // One that got into another carrier since is its holder's: an ambulance would list him too.
    const Unit* unit = AsUnit(SuppliedObject.get());
    const bool takenInElsewhere =
        unit != nullptr && !unit->IsOutside() && !Passengers.Contains(unit);
    if (!object.IsDyingOrDead() && (object.Category == kSupplyObjectCategory || sameOwner) &&
        !strayed && !takenInElsewhere && !(arrived && SupplyingEngineRuns(object)))
        return false;
    StopSupplying();
    MicroAIState = MAS_Free;
    return true;
}

bool Unit::CheckUnloadSupplyCrew(const math::vec3& point) {
    const GameObjectPtr last = Crew.Members.empty() ? nullptr : Crew.Members.back();
    const UnitPtr member = AsUnitPtr(last);
    if (!member) {
        debug::Log(boost::wformat(L"Incorrect unload supplying crew: unit(%s) id(%d)") % Name % Id);
        return false;
    }
    Crew.Remove(member.get());
    UnloadedCrew = member;
    UnloadUnit(member, UnloadHealth::Intact, UnloadSide::Beside, point, UnloadTarget::Point);
    member->MarkSupplyCrewAway();
    member->StartSupplyAnimation(GetDesc().SupplyType);
    return true;
}

void Unit::MarkSupplyCrewAway() {
    // Still of the crew while away, and not to be selected apart.
    GameObjectFlags |= object_flags::kCrew;
    MicroAIState = MAS_Crew;
    GameObjectFlags &= ~object_flags::kSelectable;
    MicroAIFlags |= microai_flags::kUnloadingBoxes;
}

void Unit::ReleaseUnloadedCrew() {
    const UnitPtr member = UnloadedCrew;
    if (!member) return;
    if (member->IsDyingOrDead()) {
        member->LeaveCrewDead();
    } else {
        member->LeaveCrewAsFreeSoldier();
    }
    UnloadedCrew.reset();
}

void Unit::LeaveCrewDead() {
    // Let go by his carrier, he lies outside any holder as no crew member: a load makes him so,
    // with no carrier's link to mark him again.
    GameObjectFlags &= ~object_flags::kCrew;
}

void Unit::TakePatientAboard(const GameObjectPtr& patient) {
    if (!Passengers.Contains(patient.get())) {
        if (Passengers.IsFull()) return;
        InsertPassenger(patient);
        // Aboard as every boarder gets in: out of his trench place, whatever he was doing on the
        // ground given up, so that nothing there stays his while he rides or once he is out.
        if (Unit* unit = AsUnit(patient.get())) unit->LeaveGroundForHolder();
        // Held by the ambulance that lists him, as a loaded mission holds him: killed or taken
        // out of the game aboard, he leaves it at once.
        patient->SetContainer(this);
        // Seated as any passenger taken aboard is, and as a load seats him again.
        UpdateSeatEffects();
    }
    CarriesSuppliedObject = 1;
}

void Unit::ReleaseCarriedPatient() {
    if (!CarriesSuppliedObject) return;
    CarriesSuppliedObject = 0;
    const GameObjectPtr patient = SuppliedObject;
    if (!patient || !Passengers.Contains(patient.get())) return;
    if (!patient->IsDyingOrDead()) {
        UnloadPassenger(patient);
        return;
    }
    // One killed or removed aboard has left play already: he only leaves his seat, and a body
    // left lying is nobody's passenger.
    DropPassenger(patient);
    patient->GameObjectFlags &= ~(object_flags::kPassenger | object_flags::kInContainer);
}

void Unit::LeaveCrewAsFreeSoldier() {
    GameObjectFlags |= object_flags::kSelectable;
    GameObjectFlags &= ~object_flags::kCrew;
    MicroAIFlags &= ~microai_flags::kUnloadingBoxes;
    // His carrying ends: a soldier stands idle again.
    StopSupplying();
    MicroAIState = MAS_Free;
}

void Unit::OnSupplyCallback(std::int32_t result) {
    if (result == kSupplyingAway) {
        CheckSupplyLeash(false);
        return;
    }
    if (result == kSupplyingEnded) {
        StopSupplying();
        MicroAIState = MAS_Free;
        return;
    }
    if (result != kSupplyingThere || CheckSupplyLeash(true)) return;
    const auto endService = [this] {
        StopSupplying();
        MicroAIState = MAS_Free;
    };
    if (!SuppliedObject || (UnloadedCrew && UnloadedCrew->IsDyingOrDead())) {
        endService();
        return;
    }
    const std::int32_t type = GetDesc().SupplyType;
    const GameObjectPtr object = SuppliedObject;
    Unit* unit = AsUnit(object.get());
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        StopMovingAndNotify();
        ClearFollowUnit();
        if (type != supply_types::kMedical) {
            if (!UnloadedCrew && !CheckUnloadSupplyCrew(object->GetPosition())) {
                endService();
                return;
            }
        } else if (unit != nullptr) {
            TakePatientAboard(object);
        }
    }
    if (SupplyingEngineRuns(*object)) {
        endService();
        return;
    }
    std::wstring voice;
    bool over = false;
    switch (type) {
        case supply_types::kFuel:
            over = unit != nullptr ? RefuelStep(*unit, *this, voice)
                                   : RefuelStep(*this, *object, voice);
            break;
        case supply_types::kAmmo:
            over = unit != nullptr ? ResupplyStep(*unit, *this, voice)
                                   : ResupplyStep(*this, *object, voice);
            break;
        case supply_types::kRepair:
            over = unit != nullptr && RepairStep(*unit, *this, voice);
            break;
        case supply_types::kMedical:
            if (unit == nullptr) break;
            over = HealStep(*unit, voice);
            if (over) ReleaseCarriedPatient();
            break;
        default:
            break;
    }
    if (over) endService();
}

void Unit::UpdateSupplyAI() {
    const UnitDesc& desc = GetUnitDesc();
    const std::int32_t type = desc.SupplyType;
    if (CheckSupplyTimeout != 0 || !IsOutside() || (MovingFlags & moving_flags::kSwitching) ||
        (MicroAIFlags & microai_flags::kUnloadingBoxes) || MovingBehaviour != 2 ||
        GetMoveAbility() != kMoveAbilityFree || type == 0)
        return;
    const math::vec3 here = GetPosition();
    if ((here - Dislocation).Length() > kSupplyingHomeShare * desc.AlarmRange + math::EPSILON) {
        StartMoving(Dislocation, desc.DistanceToDestination, false);
        return;
    }
    const SupplyingReach& reach = SupplyingReachOf(MicroAIBehaviour);
    const float range = desc.AlarmRange * reach.RangeMultiplier;
    const bool lowStock =
        (type == supply_types::kAmmo &&
         static_cast<float>(Ammo) <= kSupplyingLowStock * static_cast<float>(desc.Ammo)) ||
        (type == supply_types::kFuel && Fuel <= kSupplyingLowStock * static_cast<float>(desc.Fuel));
    GameObjectPtr best;
    if (lowStock) {
        // Own stock first: the nearest depot around the dislocation that holds the goods.
        map::GameMap::ObjectList around;
        map::GameMap::Instance().FindObjects(Dislocation, range, around, kSupplyObjectCategory,
                                             kSupplyObjectCategory);
        float bestDistance = range * range;
        for (const map::MapObjectPtr& found : around) {
            GameObjectPtr depot = AsGameObject(found);
            if (!depot || depot->Category != kSupplyObjectCategory) continue;
            if (type == supply_types::kFuel ? !(depot->Fuel > 0.0f) : depot->Ammo < 1) continue;
            const float distance = (depot->GetPosition() - here).LengthSquared();
            if (distance + math::EPSILON < bestDistance) {
                bestDistance = distance;
                best = depot;
            }
        }
    } else if (GetPlayer()) {
        float radius = desc.AlarmRange * reach.RangeMultiplier;
        if (type == supply_types::kRepair) radius = reach.RepairRadius;
        if (type == supply_types::kMedical) radius = desc.AlarmRange;
        float bestDistance = radius * radius;
        // Only the player's units near the dislocation can be chosen; they are visited in list
        // order, so the nearest first listed wins as in a walk of the whole list.
        GetPlayer()->ForEachObjectNear(Dislocation, radius, [&](const GameObjectPtr& object) {
            const Unit* unit = AsUnit(object.get());
            if (unit == nullptr || unit == this || unit->IsDyingOrDead() || !unit->IsOutside() ||
                unit->Parent || (unit->MovingFlags & moving_flags::kEngineOn) ||
                !SupplyingNeeds(*unit, type))
                return;
            const float distance = (unit->GetPosition() - Dislocation).LengthSquared();
            if (distance + math::EPSILON < bestDistance) {
                bestDistance = distance;
                best = object;
            }
        });
    }
    if (best) StartSupplyWith(best);
}

} // namespace objects
