/*
 * Moves a unit's save record to or from an archive, with one routine for both directions. The base
 * record and the flag word come first, and the flags then decide which groups of fields follow.
 * Loading therefore has to meet the groups in the order saving wrote them, and a group whose bit
 * is clear leaves its fields as they were in the record. Damage parts are nested records with a
 * routine of their own.
 */
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

// The three fields have no flags of their own: the owning record's kDamages bit covers the whole
// list.
template <class Archive>
void UnitSaveState::UnitDamagePartState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("DamagePartId", DamagePartId);
    ar& make_nvp("Damage", Damage);
    ar& make_nvp("Timeout", Timeout);
}

template <class Archive>
void UnitSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    using namespace unit_save_flags;
    ar& make_nvp("GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
    // Must precede every group, because on loading the tests below use the value just read. With
    // 0x1080, for example, only the moving fields without speeds and the group's name and timeout
    // follow.
    ar& make_nvp("UnitFlags", UnitFlags);
    if (UnitFlags & kParent) ar& make_nvp("Parent", Parent);
    if (UnitFlags & kChild) ar& make_nvp("Child", Child);
    if (UnitFlags & kWaypoints) {
        // The wrapper needs a name because make_nvp takes a non-const reference, which a temporary
        // cannot bind to.
        auto waypoints = poly::Collection(Waypoints);
        ar& make_nvp("Waypoints", waypoints);
    }
    if (UnitFlags & kDamages) {
        auto damages = poly::Collection(Damages);
        ar& make_nvp("Damages", damages);
    }
    if (UnitFlags & kAshes) ar& make_nvp("AshesValue", AshesValue);
    if (UnitFlags & kMoving) {
        ar& make_nvp("MovingState", MovingState);
        ar& make_nvp("Dislocation", Dislocation);
        ar& make_nvp("RouteDestination", RouteDestination);
        ar& make_nvp("Waypoint", Waypoint);
        ar& make_nvp("CurrentTurnSpeed", CurrentTurnSpeed);
        ar& make_nvp("RequiredTurnSpeed", RequiredTurnSpeed);
        ar& make_nvp("MaxTurnSpeed", MaxTurnSpeed);
        ar& make_nvp("TurnAcceleration", TurnAcceleration);
    }
    // Has its own bit because a unit turning on the spot stores 0x80 without 0x100 and so has no
    // speeds.
    if (UnitFlags & kSpeeds) {
        ar& make_nvp("CurrentSpeed", CurrentSpeed);
        ar& make_nvp("RequiredSpeed", RequiredSpeed);
        ar& make_nvp("MaxSpeed", MaxSpeed);
        ar& make_nvp("Acceleration", Acceleration);
        ar& make_nvp("DistanceToDest", DistanceToDest);
    }
    // The rest of the moving group comes after the speeds; joining it to the block above would
    // change the stored order.
    if (UnitFlags & kMoving) {
        ar& make_nvp("UnitBattleState", UnitBattleState);
        ar& make_nvp("MovingStyle", MovingStyle);
    }
    if (UnitFlags & kMicroAI) {
        ar& make_nvp("MicroAIState", MicroAIState);
        ar& make_nvp("MicroAIFlags", MicroAIFlags);
        ar& make_nvp("MicroAITarget", MicroAITarget);
        ar& make_nvp("CheckMicroAITimeout", CheckMicroAITimeout);
        ar& make_nvp("CheckSupplyTimeout", CheckSupplyTimeout);
        ar& make_nvp("MovingFlags", MovingFlags);
        ar& make_nvp("SuspendCount", SuspendCount);
        ar& make_nvp("FireFlags", FireFlags);
        ar& make_nvp("FiringTimer", FiringTimer);
        ar& make_nvp("GunIndex", GunIndex);
        // Tested only inside the micro-AI group, so kSupply without kMicroAI stores nothing.
        // Callbacks follows these fields, not GunIndex directly, when the bit is set.
        if (UnitFlags & kSupply) {
            ar& make_nvp("SuppliedObject", SuppliedObject);
            ar& make_nvp("SuppliedObjectPosition", SuppliedObjectPosition);
            ar& make_nvp("UnloadedCrew", UnloadedCrew);
        }
        ar& make_nvp("Callbacks", Callbacks);
    }
    if (UnitFlags & kFollow) {
        ar& make_nvp("FollowUnit", FollowUnit);
        ar& make_nvp("FollowDistance", FollowDistance);
        ar& make_nvp("FollowTimer", FollowTimer);
    }
    if (UnitFlags & kStateChanger) ar& make_nvp("StateChanger", StateChanger);
    if (UnitFlags & kGroup) {
        ar& make_nvp("GroupName", GroupName);
        ar& make_nvp("CheckGroupMAITimeout", CheckGroupMAITimeout);
    }
    if (UnitFlags & kRepair) ar& make_nvp("RepairCount", RepairCount);
}

} // namespace objects

// The serialize templates are defined in this source file, so their instantiations have to be made
// here for other sources to link to them.
HV3_INSTANTIATE_SERIALIZE(objects::UnitSaveState::UnitDamagePartState)
HV3_INSTANTIATE_SERIALIZE(objects::UnitSaveState)
