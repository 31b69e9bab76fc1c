// The unit's stored part, and its save record: filled before saving, applied after loading,
// and its saved ids turned back into links once every object exists.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

constexpr std::uint32_t kSaveCrewOrPassenger = object_flags::kCrew | object_flags::kPassenger;
constexpr int kSaveHouseCategory = 4;

std::int32_t SavedIdOf(const GameObjectPtr& object) {
    return object ? object->Id : 0;
}

// The object of a saved id, null for 0 or an id no object has. One inside another (a crewman,
// a passenger, a garrison member) is off the map's index, as in play where the link still holds
// it: its owner lists it.
GameObjectPtr FindSavedObject(std::int32_t id) {
    if (id == 0) return nullptr;
    const managers::ObjectManager& manager = managers::ObjectManager::Instance();
    GameObjectPtr object = manager.GetObject(id);
    if (object && object->Id != 0) return object;
    for (const boost::intrusive_ptr<Player>& player : manager.GetPlayers()) {
        const std::vector<GameObjectPtr>& owned = player->GetObjects();
        const auto found = LowerBoundById(owned.begin(), owned.end(), id);
        if (found != owned.end() && (*found)->Id == id) return *found;
    }
    return nullptr;
}

// Only units are linked where the link is a unit.
UnitPtr FindSavedUnit(std::int32_t id) {
    return AsUnitPtr(FindSavedObject(id));
}

} // namespace

template <class Archive>
void Unit::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("GameObject", boost::serialization::base_object<GameObject>(*this));
    ar& make_nvp("Crew", Crew);
    ar& make_nvp("Passengers", Passengers);
    auto cannonCrew = poly::Collection(CannonCrew);
    ar& make_nvp("CannonCrew", cannonCrew);
    ar& make_nvp("MovingBehaviour", MovingBehaviour);
    ar& make_nvp("FiringBehaviour", FiringBehaviour);
    ar& make_nvp("SoldierBehaviour", SoldierBehaviour);
    ar& make_nvp("Armament", Armament);
    ar& make_nvp("MicroAIBehaviour", MicroAIBehaviour);
}

UnitSaveState* Unit::GetUnitSaveState() const {
    return dynamic_cast<UnitSaveState*>(GetSaveState());
}

void Unit::FillSaveState() {
    // The members are written inside the unit, so their records come first.
    Crew.FillMembersSaveState();
    Passengers.FillMembersSaveState();
    GameObject::FillSaveState();
    if (UnitSaveState* record = GetUnitSaveState()) FillUnitSaveState(*record);
}

void Unit::FillUnitSaveState(UnitSaveState& record) {
    using namespace unit_save_flags;
    std::uint32_t flags = 0;
    if (Parent) {
        record.Parent = Parent->Id;
        flags |= kParent;
    }
    if (Child) {
        record.Child = Child->Id;
        flags |= kChild;
    }
    if (Path) {
        record.Waypoints.clear();
        for (const map::PathPoint& point : Path->GetPoints())
            record.Waypoints.push_back(point.Position);
        flags |= kWaypoints;
    }
    if (!(GameObjectFlags & object_flags::kSoldier)) {
        if (PartDamage.AshesValue > 0.0f) {
            record.AshesValue = PartDamage.AshesValue;
            flags |= kAshes;
        }
        record.Damages = PartDamage.FillSaveStates();
        if (!record.Damages.empty()) flags |= kDamages;
    }
    const bool contained = (GameObjectFlags & kSaveCrewOrPassenger) != 0;
    const UnitState& next = NextUnitState();
    if (!contained && next.MovingState != UMS_Stopped) {
        flags |= kMoving;
        record.MovingState = next.MovingState;
        record.Dislocation = Dislocation;
        record.RouteDestination = next.RouteDestination;
        record.CurrentTurnSpeed = next.CurrentTurnSpeed;
        record.RequiredTurnSpeed = next.RequiredTurnSpeed;
        record.MaxTurnSpeed = next.MaxTurnSpeed;
        record.TurnAcceleration = next.TurnAcceleration;
        record.UnitBattleState = UnitBattleState;
        record.MovingStyle = MovingStyle;
        if (next.MovingState == UMS_TurningOnPlace) {
            record.Waypoint = next.TurnTarget;
        } else {
            flags |= kSpeeds;
            record.Waypoint = next.Waypoint;
            record.CurrentSpeed = next.CurrentSpeed;
            record.RequiredSpeed = next.RequiredSpeed;
            record.MaxSpeed = next.MaxSpeed;
            record.Acceleration = next.Acceleration;
            record.DistanceToDest = DistanceToDest;
        }
    }
    if (!contained) {
        flags |= kMicroAI;
        record.MicroAIState = MicroAIState;
        record.MicroAIFlags = MicroAIFlags;
        record.MicroAITarget = SavedIdOf(MicroAITarget);
        record.CheckMicroAITimeout = CheckMicroAITimeout;
        record.CheckSupplyTimeout = CheckSupplyTimeout;
        record.MovingFlags = MovingFlags;
        record.SuspendCount = (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended))
                                  ? SuspendCount
                                  : 0;
        record.FireFlags = FireFlags;
        record.FiringTimer = FiringTimer;
        record.GunIndex = GunIndex;
        record.Callbacks = Callbacks;
        if (SuppliedObject) {
            flags |= kSupply;
            record.SuppliedObject = SuppliedObject;
            record.SuppliedObjectPosition = SuppliedObjectPosition;
            record.UnloadedCrew = UnloadedCrew;
        } else if (UnloadedCrew && IsBoxComing()) {
            // The crew member out to put a box down is linked only here: the box's place
            // stands in for the box to come.
            flags |= kSupply;
            record.SuppliedObjectPosition = UnloadAll.BoxPosition;
            record.UnloadedCrew = UnloadedCrew;
        }
    }
    // A followed unit that left play (one that disappeared, say) is dropped at the next follow
    // check; a load, which links by id, would not find it either: the link is not stored.
    if (FollowUnit && FindSavedUnit(FollowUnit->Id) == FollowUnit) {
        flags |= kFollow;
        record.FollowUnit = FollowUnit->Id;
        record.FollowDistance = FollowDistance;
        record.FollowTimer = FollowTimer;
    }
    if (StateChanger) {
        flags |= kStateChanger;
        record.StateChanger = StateChanger->Id;
    }
    if (Group) {
        flags |= kGroup;
        record.GroupName = Group->GetGroupName();
        record.CheckGroupMAITimeout = CheckGroupMAITimeout;
    }
    if (RepairCount > 0) {
        flags |= kRepair;
        record.RepairCount = RepairCount;
    }
    record.UnitFlags = flags;
}

void Unit::RestoreFromSaveState() {
    RuntimeFlags &= ~runtime_flags::kInVisibility;
    // Only a unit whose death completed while it stayed on the map (sinking, falling, a death
    // played out) is saved with no orders at all: it is dead again, and keeps the empty masks
    // and the emptied seats its death left rather than those of its desc.
    const bool dead = AvailableOrders == 0;
    const std::size_t seats = Passengers.Members.size();
    if (dead) GameObjectFlags |= object_flags::kDead;
    GameObject::RestoreFromSaveState();
    if (dead) {
        AvailableOrders = 0;
        Passengers.Members.resize(seats);
    }
    Dislocation = GetPosition();
    const UnitDesc& desc = GetUnitDesc();
    // Members beyond the desc's seats are dropped from the end.
    Crew.RemoveLast(static_cast<std::int32_t>(Crew.Members.size()) - desc.Crew);
    Passengers.RemoveLast(static_cast<std::int32_t>(Passengers.Members.size()) - desc.Passengers);
    try {
        Crew.AttachMembers(this, CargoRole::Crew);
        Passengers.AttachMembers(this, CargoRole::Passenger);
    } catch (...) {
        // Attached members hold this unit: a unit that fails goes with its members.
        auto detach = [](GameObject& member) { member.ClearContainer(); };
        Crew.ForEachMember(detach);
        Passengers.ForEachMember(detach);
        throw;
    }
    if (GameObjectFlags & object_flags::kCrew) MicroAIState = MAS_Crew;
    if (!(GameObjectFlags & object_flags::kSoldier)) UpdateSeatEffects();
    if (Armament.GetGunCount() > 0) {
        // A gun armed on a target (and not done with its burst) still owes its callback.
        if (Armament.HasGunAimingAtTarget()) {
            Callbacks |= callback_kinds::kFiring;
        } else {
            Callbacks &= ~callback_kinds::kFiring;
        }
        Armament.RepairRestoredGuns();
        Armament.UpdateModel(GetModel(), CurrentState().Transformation.GetMatrix());
    }
    ExperienceViewFactor = GetExperienceFactor(desc.VisibilityRangeIncCoef);
    const GameObjectPtr& holder = GetHolder();
    if (holder && holder->Category == kSaveHouseCategory) {
        if (const auto* house = dynamic_cast<const HouseDesc*>(&holder->GetDesc()))
            ContainerViewFactor = house->AdjustVisibilityRange;
    }
}

void Unit::RestoreLinks() {
    Crew.ForEachMember([](GameObject& member) { member.RestoreLinks(); });
    Passengers.ForEachMember([](GameObject& member) { member.RestoreLinks(); });
    if (const UnitSaveState* record = GetUnitSaveState()) RestoreLinksFromRecord(*record);
    ResumeAimingWholeUnit();
    // A loaded mission is not activated until it runs: the destroyed parts it was saved with
    // stop, burn and look as they did from the load on.
    UpdateDamageParts();
    if (MovingFlags & moving_flags::kEngineOn) {
        // Started again so that its exhausts and sound run.
        MovingFlags &= ~moving_flags::kEngineOn;
        StartEngine();
    }
    ReleaseSaveState();
    if (GameObjectFlags & object_flags::kDead) ResumeDeath();
}

void Unit::ResumeAimingWholeUnit() {
    // Whether the unit turns to aim is not stored, and its gun waits for the turn's end for
    // ever without it: the turn on the spot goes on toward the gun's turn position, and a unit
    // that stands facing it has its gun aimed.
    const Armament::Gun* gun = Armament.FindGunAimedByWholeUnit();
    if (gun == nullptr) return;
    if (NextUnitState().MovingState == UMS_TurningOnPlace)
        AimingWholeUnitState = kAimingWholeUnitTurning;
    else if (IsFacing(gun->TurnPosition))
        AimingWholeUnitState = kAimingWholeUnitDone;
}

void Unit::RestoreLinksFromRecord(const UnitSaveState& record) {
    using namespace unit_save_flags;
    const std::uint32_t flags = record.UnitFlags;
    if (record.Parent != 0) Parent = FindSavedUnit(record.Parent);
    if (record.Child != 0) Child = FindSavedUnit(record.Child);
    if (flags & kWaypoints) {
        const map::PathPtr path(new map::Path);
        map::GridMap& grid = map::GameMap::Instance().GetGridMap();
        for (const math::vec3& point : record.Waypoints)
            path->PushBack(point, grid.GetCellAtPoint(point));
        SetPath(path);
    }
    if (!(GameObjectFlags & object_flags::kSoldier)) {
        if (flags & kAshes) PartDamage.AshesValue = record.AshesValue;
        if (flags & kDamages) PartDamage.RestoreSaveStates(record.Damages);
    }
    if (flags & kMoving) {
        UnitState& next = NextUnitStateRef();
        // A state outside the machine's is taken as standing.
        next.MovingState = record.MovingState >= 0 && record.MovingState < UMS_Count
                               ? record.MovingState
                               : UMS_Stopped;
        if (next.MovingState == UMS_TurningOnPlace) {
            next.Waypoint = GetPosition();
            next.TurnTarget = record.Waypoint;
        } else {
            next.CurrentSpeed = record.CurrentSpeed;
            next.RequiredSpeed = record.RequiredSpeed;
            next.MaxSpeed = record.MaxSpeed;
            next.Acceleration = record.Acceleration;
            DistanceToDest = record.DistanceToDest;
            next.Waypoint = record.Waypoint;
            next.TurnTarget = record.Waypoint;
        }
        Dislocation = record.Dislocation;
        next.CurrentTurnSpeed = record.CurrentTurnSpeed;
        next.RequiredTurnSpeed = record.RequiredTurnSpeed;
        next.MaxTurnSpeed = record.MaxTurnSpeed;
        next.TurnAcceleration = record.TurnAcceleration;
        next.RouteDestination = record.RouteDestination;
        UnitBattleState = record.UnitBattleState;
        MovingStyle = record.MovingStyle;
    }
    if (flags & kMicroAI) {
        if (record.MicroAIState >= 0 && record.MicroAIState < MAS_Count) {
            MicroAIState = record.MicroAIState;
        } else if (GameObjectFlags & object_flags::kCrew) {
            MicroAIState = MAS_Crew;
        } else if (GameObjectFlags & object_flags::kPassenger) {
            MicroAIState = MAS_Passenger;
        } else {
            MicroAIState = MAS_Free;
        }
        MicroAIFlags = record.MicroAIFlags;
        if (record.MicroAITarget != 0) MicroAITarget = FindSavedObject(record.MicroAITarget);
        CheckMicroAITimeout = record.CheckMicroAITimeout;
        CheckSupplyTimeout = record.CheckSupplyTimeout;
        MovingFlags = record.MovingFlags;
        if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended))
            SuspendCount = record.SuspendCount;
        FireFlags = record.FireFlags;
        FiringTimer = record.FiringTimer;
        GunIndex = record.GunIndex;
        Callbacks = record.Callbacks;
        if (flags & kSupply) {
            SuppliedObject = record.SuppliedObject;
            SuppliedObjectPosition = record.SuppliedObjectPosition;
            UnloadedCrew = AsUnitPtr(record.UnloadedCrew);
            // The member away sits in no container of the record: it is marked again as the
            // crew member out with the goods.
            if (UnloadedCrew) UnloadedCrew->MarkSupplyCrewAway();
            // Whether an ambulance carries its patient is not stored: the patient it serves
            // among its passengers is the one it took aboard.
            if (GetDesc().SupplyType == supply_types::kMedical && SuppliedObject &&
                Passengers.Contains(SuppliedObject.get()))
                CarriesSuppliedObject = 1;
        }
        if (IsBoxComing())
            ResumeUnloadingBox((flags & kSupply) ? &record.SuppliedObjectPosition : nullptr);
    }
    if (flags & kFollow) {
        FollowUnit = FindSavedUnit(record.FollowUnit);
        FollowDistance = record.FollowDistance;
        FollowTimer = record.FollowTimer;
    }
    if (flags & kStateChanger) StateChanger = FindSavedUnit(record.StateChanger);
    if (flags & kGroup) {
        // A name no group has leaves the unit without a group. The unit and its crew keep the
        // behaviours they were saved with.
        Group = UnitGroup::Find(record.GroupName);
        if (Group) Group->AddRestoredUnit(*this);
        CheckGroupMAITimeout = record.CheckGroupMAITimeout;
    }
    if (flags & kRepair) RepairCount = record.RepairCount;
}

void Unit::ReleaseSaveState() {
    GameObject::ReleaseSaveState();
    Crew.ForEachMember([](GameObject& member) { member.ReleaseSaveState(); });
    Passengers.ForEachMember([](GameObject& member) { member.ReleaseSaveState(); });
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::Unit)
