#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"

namespace objects {

class ObjectModel;
class UnitDesc;

// Kinds of a unit's damage parts.
enum class DamagePartKind : std::int32_t {
    None = 0,
    Hull = 1,
    Engine = 2,
    Turret = 3,
    LeftTrack = 4,
    RightTrack = 5,
    Chassis = 6,
    Cargo = 7,
    CrewCompartment = 8,
};

// The unit operations a damage part calls when it is destroyed, when a hit reaches inside and
// when a direct hit passes on to the hull; the unit dispatches them.
enum class DamageHandler : std::int32_t {
    None,
    SwitchPartAnimation,
    OnLeftTrackDestroyed,
    OnRightTrackDestroyed,
    OnEngineFire,
    OnImmobilized,
    DamageCrew,
    DamageCrewShare,
    DamagePassengers,
    ForwardHitToHull,
};

// One damage part: what it has taken, when it breaks, how a hit spreads from it and how it
// looks intact and destroyed.
struct DamagePart {
    DamagePartKind Kind = DamagePartKind::None;
    float Damage = 0.0f;
    float Limit = 0.0f; // 0: never destroyed
    float CrewFactor = 0.0f;
    float PassengerFactor = 0.0f;
    float ForwardFactor = 0.0f;
    float SplashFactor = 1.0f;
    float GeneralFactor = 1.0f;
    std::int32_t IntactGroup = -1; // model frame groups, -1 none
    std::int32_t DestroyedGroup = -1;
    std::int32_t ShownGroup = -1;
    DamageHandler OnDestroyed = DamageHandler::None;
    DamageHandler FirstInside = DamageHandler::None;
    DamageHandler SecondInside = DamageHandler::None;
    DamageHandler Forward = DamageHandler::None;
    bool Destroyed = false; // the destroyed handler has done its work
};

// One damage zone of the unit's model: its armour and the part hits on it feed.
struct DamageZoneArmour {
    std::int32_t Zone = 0;
    float Armour = 0.0f;
    std::int32_t Part = -1;
};

// A unit's damage parts, the armour of its model's damage zones, the lookup of the parts, the
// accumulated ashes and the timers of the parts that heal themselves.
class UnitDamageParts {
public:
    static constexpr std::size_t kMaxParts = 16;
    // Timers, in this order: left track, right track, engine fire, immobilisation.
    enum Timer { LeftTrackTimer, RightTrackTimer, EngineFireTimer, ImmobilizedTimer, TimerCount };

    // Builds the zones and the parts of a unit from its desc on its model. Objects without
    // health and infantry (flags of the object) get neither, and their timers and ashes stay;
    // airfields get zone records but no parts; cannons get a gun and a crew part.
    void Initialize(const UnitDesc& desc, const ObjectModel& model, std::uint32_t objectFlags,
                    int leafId);

    std::int32_t GetDamagePartCount() const { return Count; }
    // The kind of the part of a table entry and its damage over its limit (0 for a part that
    // never breaks); kind 0 and ratio 0 outside the table.
    DamagePartKind GetDamagePart(std::int32_t index, float& ratio) const;
    // The part of a table entry; null outside the table.
    DamagePart* GetPartAt(std::int32_t index);
    // The first part of a kind; null when there is none.
    DamagePart* FindPart(DamagePartKind kind);
    // The timer a kind runs (track, engine, chassis); TimerCount for the others.
    static Timer TimerOfKind(DamagePartKind kind);

    // Save records: every part whose damage is not within math::EPSILON of 0, with the timer of
    // its kind (0 for kinds without one).
    std::vector<UnitSaveState::UnitDamagePartState> FillSaveStates() const;
    // The first part of each saved kind takes the saved damage, and the kind's timer a saved
    // timeout that is not 0; kinds the unit does not have are skipped.
    void RestoreSaveStates(const std::vector<UnitSaveState::UnitDamagePartState>& saved);

    std::vector<DamagePart> Parts;
    std::vector<DamageZoneArmour> Zones;
    // Part indices in creation order, -1 past Count.
    std::array<std::int32_t, kMaxParts> Table;
    std::int32_t Count = 0;
    // The left-track, right-track, engine and chassis parts; -1 when absent.
    std::int32_t LeftTrackPart = -1;
    std::int32_t RightTrackPart = -1;
    std::int32_t EnginePart = -1;
    std::int32_t ChassisPart = -1;
    float AshesValue = 0.0f;
    std::array<std::int32_t, TimerCount> Timers{};

    UnitDamageParts();

private:
    void AddPart(const DamagePart& part, std::int32_t zone, float armour);
};

} // namespace objects
