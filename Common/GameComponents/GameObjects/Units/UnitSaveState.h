#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"

namespace objects {

// Bits of UnitFlags: which groups of a unit's save record are present.
namespace unit_save_flags {
constexpr std::uint32_t kParent = 0x4;
constexpr std::uint32_t kChild = 0x8;
constexpr std::uint32_t kWaypoints = 0x10;
constexpr std::uint32_t kDamages = 0x20;
constexpr std::uint32_t kAshes = 0x40;
// The moving group: only for a unit that is neither crew nor passenger and moves.
constexpr std::uint32_t kMoving = 0x80;
// The speeds: moving, and not turning on the spot.
constexpr std::uint32_t kSpeeds = 0x100;
// The micro-AI group: only for a unit that is neither crew nor passenger.
constexpr std::uint32_t kMicroAI = 0x200;
constexpr std::uint32_t kFollow = 0x400;
constexpr std::uint32_t kStateChanger = 0x800;
constexpr std::uint32_t kGroup = 0x1000;
constexpr std::uint32_t kRepair = 0x2000;
// With the micro-AI group: the object being serviced and the crew member away.
constexpr std::uint32_t kSupply = 0x4000;
} // namespace unit_save_flags

// What a unit gathers for saving beyond the object's part; the unit kinds store it under
// "UnitSave" in their own records. Object links are ids (0: none) except the supplied object
// and the crew member away, which the archive writes as objects.
class UnitSaveState : public GameObjectSaveState {
public:
    // One damage part whose damage is not zero.
    struct UnitDamagePartState {
        // The damage part's kind.
        std::int32_t DamagePartId = 0;
        float Damage = 0.0f;
        // The running timer of that kind; 0 when none.
        std::int32_t Timeout = 0;

        // "DamagePartId", "Damage", "Timeout".
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::uint32_t UnitFlags = 0;
    std::int32_t Parent = 0;
    std::int32_t Child = 0;
    std::vector<math::vec3> Waypoints;
    float AshesValue = 0.0f;
    std::vector<UnitDamagePartState> Damages;
    std::int32_t MovingState = 0;
    math::vec3 Dislocation;
    math::vec3 RouteDestination;
    math::vec3 Waypoint;
    float CurrentTurnSpeed = 0.0f;
    float RequiredTurnSpeed = 0.0f;
    float MaxTurnSpeed = 0.0f;
    float TurnAcceleration = 0.0f;
    float CurrentSpeed = 0.0f;
    float RequiredSpeed = 0.0f;
    float MaxSpeed = 0.0f;
    float Acceleration = 0.0f;
    float DistanceToDest = 0.0f;
    std::int32_t SuspendCount = 0;
    std::uint32_t Callbacks = 0;
    std::int32_t UnitBattleState = 0;
    std::int32_t MovingStyle = 0;
    std::int32_t MicroAIState = 0;
    std::uint32_t MicroAIFlags = 0;
    std::int32_t MicroAITarget = 0;
    std::int32_t CheckMicroAITimeout = 0;
    std::int32_t CheckSupplyTimeout = 0;
    std::int32_t CheckGroupMAITimeout = 0;
    std::uint32_t MovingFlags = 0;
    std::uint32_t FireFlags = 0;
    std::int32_t FiringTimer = 0;
    std::int32_t GunIndex = 0;
    GameObjectPtr SuppliedObject;
    math::vec3 SuppliedObjectPosition;
    GameObjectPtr UnloadedCrew;
    std::int32_t FollowUnit = 0;
    float FollowDistance = 0.0f;
    std::int32_t FollowTimer = 0;
    std::int32_t StateChanger = 0;
    std::wstring GroupName;
    std::int32_t RepairCount = 0;

    // "GameObjectSave", "UnitFlags", then the groups UnitFlags names, in the order of the file.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
