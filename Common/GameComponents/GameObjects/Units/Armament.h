#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace objects {

class ArmamentDesc;
class GameObject;
class ObjectModel;
struct GunDescriptor;
struct TurretDescriptor;

// The live weapons of a unit or a house: one gun per gun descriptor and one turret per turret
// descriptor of the owner's armament desc, the two ammunition counters and a flag word. Guns
// and turrets have the positions of their descriptors.
class Armament {
public:
    // Gun states.
    enum GunStateKind : std::int32_t {
        GS_Idle = 0,
        GS_Aimed = 1,
        GS_MoveToDirect = 2,
        GS_MoveToBallistic = 3,
        GS_MoveToZenith = 4,
        GS_MoveToBombardment = 5,
        GS_Aiming = 6,
        GS_AimFailed = 7,
        GS_Reverse = 8,
        GS_Ready = 9,
        GS_TryToFire = 10,
        GS_Grenade = 11,
        GS_BurstFire = 12,
        GS_Count = 13
    };
    // "Idle", "Aimed", … "BurstFire"; null outside the states.
    static const wchar_t* GetGunStateName(std::int32_t state);

    // ArmamentFlags bits.
    enum : std::uint32_t {
        Firing = 0x1,        // a firing sequence runs
        TurretsTurned = 0x4, // a turret angle changed this tick
        StocksMoved = 0x8,   // a stock angle or fire type changed this tick
        BarrelsMoved = 0x10, // a barrel recoil value changed this tick
        AllShortOfCrew = 0x20,
        AllOutOfAmmo = 0x40,
        // What the model update consumes.
        ModelChanges = TurretsTurned | StocksMoved | BarrelsMoved,
    };

    // GunFlags bits.
    enum : std::uint32_t {
        GunAimFixed = 0x2,
        GunShotInFlight = 0x4,
        GunBurstDone = 0x8,
        GunBallistic = 0x10,
        GunRecoiling = 0x20,
        GunReleased = 0x40,
        GunArmed = 0x80,
        GunSequenceEnded = 0x100,
        GunHoldsFiring = 0x200,
        GunHoldsChanged = 0x400,
        GunAutoFire = 0x800,
        GunFirstOfBurst = 0x1000,
        GunFromWindow = 0x2000,
        GunFirstShotChecked = 0x4000,
        GunHasTarget = 0x8000,
        GunOutOfAmmo = 0x10000,
        GunShortOfCrew = 0x20000,
        GunCrewIncomplete = 0x40000,
    };

    // What ChooseGun and TestFire answer when no gun can fire: the reason, most telling first.
    enum GunChoiceFailure : std::int32_t {
        kNoGunAvailable = -994, // no desc, or no guns
        kTargetTooFar = -995,   // beyond every range, no range asked for
        kNoFireMode = -996,     // inside the dead zones
        kAllOutOfAmmo = -997,
        kAllShortOfCrew = -998,
        kTargetOutOfRange = -999, // beyond every range; the range needed is reported
        kNoGunChosen = -1000,     // outside the sectors, or no priority high enough
    };
    // How ChooseGun and TestFire measure the ranges.
    struct FireRangeTest {
        float RangeFactor = 1.0f;
        bool SkipSectorTest = false;
        // Out of range reports the largest range needed instead of "too far".
        bool ReportRequiredRange = false;
    };

    // Which counters SetAmmo fills from the desc.
    enum AmmoKinds : std::uint32_t { FillAmmo1 = 0x1, FillAmmo2 = 0x2, FillBothAmmo = 0x3 };
    // Whether crew seats are still free, for CheckCrew.
    enum class CrewSeats { AllTaken, SomeFree };

    // One of the two states of a gun: the current one and the next one this tick writes.
    struct GunState {
        std::int32_t State = GS_Idle;
        std::int32_t FireType = 0;   // 0 direct, 1 ballistic, 2 zenith, 3 bombardment
        float StockTurnAngle = 0.0f; // radians
        float RecoilSpeed = 0.0f;    // negative backwards
        float RecoilAmount = 0.0f;   // 0 at rest, negative when recoiled
        bool DelayFlag = false;      // a shot sequence holds the gun in its ready state

        // "State"; unless idle "RecoilSpeed", "RecoilAmount", "DelayFlag"; then
        // "StockTurnAngle" (radians) and "FireType".
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    class Gun {
    public:
        Gun();
        ~Gun();
        Gun(const Gun&);
        Gun& operator=(const Gun&);

        // The model's part of the gun: index, the bearing of its fire origin, its stock and
        // barrel bones and the stock's rest elevation. Nothing of its state changes.
        void Initialize(std::int32_t gunIndex, const GunDescriptor& desc, const ObjectModel& model);
        // Back to rest: no target, zero points and timers (ReloadTimer keeps its value), the
        // stock at its rest elevation, the aiming mode of the descriptor (turret or whole
        // unit), the default fire type, the next state the current one.
        void Reset(const GunDescriptor& desc);

        bool HasTarget() const { return TargetObject != nullptr; }

        // Aims at an object: the point is in the target's frame; a flying aircraft is fired
        // at in zenith, anything else directly. The owner transform gives the local target.
        void SetTarget(const boost::intrusive_ptr<GameObject>& target, const math::vec3& point,
                       const math::mat4x4& ownerTransform);
        // Aims at a place with a fire type (0 direct, 1 ballistic, 3 bombardment; another
        // value keeps the state).
        void SetFireType(std::int32_t fireType, const math::vec3& point,
                         const math::mat4x4& ownerTransform);
        // The target position alone, for fire set up by its owner.
        void SetPosition(const math::vec3& point) { TargetPosition = point; }
        // Follows the target object; true when it is lost (gone, dying or dead, off the map).
        // Idle and reversing guns have nothing to follow.
        bool UpdateTarget(const math::mat4x4& ownerTransform);
        // The stock has reached its fire type: the turret or the unit turns to the target.
        void StartAiming(const math::mat4x4& ownerTransform);
        // Ready or burst fire, and the delay before the first shot of a sequence has passed
        // (drawn from the game generator when the sequence starts).
        bool IsReadyToFire(const GunDescriptor& desc);
        // The flight time of a direct shot over the distance starts on its first call; true
        // once it has passed.
        bool StartDelay(float distance);
        // A MoveTo state whose stock has reached its fire type.
        bool IsFireTypeState() const;
        // Moves the stock one step toward the elevation of the fire type; true once there.
        // Throws "Unknown FireType" outside 0..3.
        bool MoveStock(const GunDescriptor& desc, std::int32_t fireType);
        // The end of an armed sequence: idle, or reversing with the turret's waiting time.
        void Release(const ArmamentDesc& armament, std::int32_t turretIndex);

        std::int32_t Index = 0;
        std::int32_t ReloadTimer = 0; // ticks
        std::int32_t DelayTimer = 0;
        std::int32_t WaitingCommandTimer = 0;
        std::int32_t ExplosionTimer = 0;
        math::vec3 ExplosionPoint;
        std::uint32_t GunFlags = GunReleased;
        // Bearing of the first fire locator in the model, from +X toward +Z.
        float BaseBearing = 0.0f;
        math::vec3 TargetPosition;
        // TargetPosition in the owner's frame.
        math::vec3 LocalTarget;
        // Where the whole unit turns so that this gun faces the target.
        math::vec3 TurnPosition;
        boost::intrusive_ptr<GameObject> TargetObject;
        // The aimed point in the target's own frame.
        math::vec3 PointOnObject;
        std::int32_t BurstTimer = 0; // ticks
        std::int32_t BurstCount = 0; // shots left
        std::int32_t BurstShots = 0;
        std::int32_t ParticleCursor = 0;
        // Elevation of the stock bone at rest, radians.
        float StockZeroAngle = 0.0f;
        std::int32_t AimingMode = 0; // 0 the whole unit turns, 1 the turret turns
        std::int32_t StockBone = -1;
        std::int32_t BarrelBone = -1;
        GunState Current;
        GunState Next;

        // "GunState"; unless idle the timers (seconds), points, flags, burst, aiming mode,
        // "GunFire" with the target and "TargetPosition".
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    struct Turret {
        // The base bone and the model position of the base locator (the model origin when it
        // is not a valid locator).
        void Initialize(const TurretDescriptor& desc, const ObjectModel& model);

        std::int32_t BaseBone = -1;
        math::vec3 Position;
        float TurnAngle = 0.0f; // radians, current
        float NextTurnAngle = 0.0f;
        bool Locked = false;         // a gun aims with this turret
        bool TurnToZeroFlag = false; // turning back to rest
        bool TurretSoundPlayingFlag = false;

        // "TurnToZeroFlag", "Locked", "TurretSoundPlayingFlag", "TurnAngle" (degrees).
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    Armament();
    ~Armament();
    Armament(const Armament&) = delete;
    Armament& operator=(const Armament&) = delete;

    // Binds the desc and the model: the lists take the desc's counts, keeping the entries
    // they have (gun states read from a file survive the rebind), and each gun and turret
    // takes its model part.
    void Initialize(const ArmamentDesc& desc, const ObjectModel& model);
    // Flags 0, the lists at the desc's counts, every gun reset, every turret at rest.
    void Reset(const ArmamentDesc& desc);
    // The desc's capacities in both counters, then Reset.
    void ResetWithAmmo(const ArmamentDesc& desc);
    // The desc's capacities into the counters asked for.
    void SetAmmo(const ArmamentDesc& desc, AmmoKinds kinds);
    // Marks the guns whose MinShooting the crew does not reach, and those that reload slower
    // for a crew with free seats; AllShortOfCrew when every gun is short. False only when every
    // gun is short of crew.
    bool CheckCrew(std::int32_t crewCount, CrewSeats seats);
    // Marks the guns whose counter cannot pay one burst; AllOutOfAmmo when every gun is out.
    // False only when every gun is out of ammunition.
    bool CheckAmmo();
    // The shots of the gun's next burst: the desc's, plus a part drawn from the game generator
    // for a burst with a dispersion.
    static std::int32_t DrawBurstShots(const GunDescriptor& gun);
    // The counter the gun uses: its "UseAmmo" 0 the first, else the second.
    std::int32_t GetAmmoOf(const GunDescriptor& gun) const;
    // Whether the counter the gun uses pays that many shots.
    bool HasAmmoForShots(const GunDescriptor& gun, std::int64_t shots) const;
    // Whether it pays the longest burst the gun may draw.
    bool HasAmmoForBurst(const GunDescriptor& gun) const;
    // The next turret angles and gun states become current and the changed bones are posed;
    // true when a turret turned or a stock moved.
    bool ApplyTurretAngles(ObjectModel& model);
    // Poses every bone from the current values (after a restore) and recomputes the local
    // targets of the guns that are not idle in the owner's frame (transform: the owner's).
    void UpdateModel(ObjectModel& model, const math::mat4x4& transform);
    // Every gun lets go of its target object.
    void ReleaseTargets();

    // The gun with the highest priority against the target (its desc's target type) that can
    // fire along the vector from the fire origin; a GunChoiceFailure otherwise. A priority of
    // 1.0 counts only when low priorities are accepted. requiredRange takes the largest range
    // needed when the test reports it.
    std::int32_t ChooseGun(const GameObject& target, const math::vec3& toTarget,
                           float& requiredRange, bool acceptLowPriority,
                           const FireRangeTest& test) const;
    // The first gun that can fire at a place along the vector, without priorities.
    std::int32_t TestFire(const math::vec3& toPlace, float& requiredRange,
                          const FireRangeTest& test) const;
    // Whether the point lies beyond the gun's dead zones, measured from its turret (from the
    // fallback origin for a gun without turret); inside them only a zenith gun may fire.
    bool IsOutsideDeadZone(const math::vec3& point, const math::vec3& fallbackOrigin,
                           std::int32_t gunIndex) const;
    // One stock step of the gun toward the fire type.
    bool SetAimingMode(std::int32_t gunIndex, std::int32_t fireType);
    // One tick of every gun's state machine; wholeUnitAimed: the unit faces the target of the
    // guns that aim by turning it.
    void Tick(bool wholeUnitAimed);
    bool IsGunReadyToFire(Gun& gun) const;
    void SetTurnToZero(std::int32_t turretIndex, bool value);
    // Every gun released and its sequence dropped; no turret turns back.
    void CancelAll();
    // Reversing guns wait 10 ticks again before their turrets turn back.
    void ResetGunTimers();
    // The bones between the current and next turret and stock angles (fraction 0..1).
    void Animate(ObjectModel& model, float fraction) const;
    // Values a file may hold that no tick could run: an aiming mode outside 0..1 takes the
    // gun's reset value, a fire type outside 0..3 the descriptor's default.
    void RepairRestoredGuns();
    // The turret the gun turns with, or null.
    const TurretDescriptor* GetGunTurret(const Gun& gun) const;
    Turret* GetTurret(const Gun& gun);
    const GunDescriptor& GetGunDesc(const Gun& gun) const;

    const ArmamentDesc* GetDesc() const { return desc_; }
    std::int32_t GetGunCount() const { return static_cast<std::int32_t>(Guns.size()); }
    bool IsValidGunIndex(std::int32_t index) const { return index >= 0 && index < GetGunCount(); }
    // At least one gun, and not every gun short of crew or out of ammunition.
    bool IsReady() const;
    // A gun's firing sequence is armed on a target object and its burst is not finished: a
    // restored owner then waits for the firing callback.
    bool HasGunAimingAtTarget() const;
    // The gun whose firing sequence waits on its owner turning to face the turn position
    // (aiming mode 0), the sequence not released nor its burst finished; null when none.
    const Gun* FindGunAimedByWholeUnit() const;

    std::vector<Gun> Guns;
    std::vector<Turret> Turrets;
    std::int32_t Ammo1 = 0;
    std::int32_t Ammo2 = 0;
    std::uint32_t ArmamentFlags = 0;
    // Set when a turret finished turning onto its target this tick; the firing update reads
    // and clears it.
    bool TurretAimed = false;

private:
    void TickGun(Gun& gun, const GunDescriptor& desc, bool wholeUnitAimed);
    void Aim(Gun& gun, std::int32_t aimedState, bool wholeUnitAimed);
    void TurnTurret(Gun& gun, std::int32_t aimedState);
    void TurnTurretBack(Gun& gun, Turret& turret, const TurretDescriptor& desc);
    void PoseGun(ObjectModel& model, const Gun& gun, const GunState& state) const;

    const ArmamentDesc* desc_ = nullptr;

    friend class boost::serialization::access;
    // "Guns"; with guns "Turrets", "ArmamentFlags", "Ammo1", "Ammo2".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// What building an armament gives its owner: the bone of every turret base, gun barrel and gun
// stock (-1 where the descriptor names no locator), and the bits it adds to the owner's
// ability and fire flags.
struct ArmamentBones {
    std::vector<std::int32_t> TurretBaseBones;
    std::vector<std::int32_t> BarrelBones;
    std::vector<std::int32_t> StockBones;
    std::uint32_t AbilityFlags = 0;
    std::uint32_t FireFlags = 0;
};

// The point (world) in the frame of the owner's transform.
math::vec3 ToOwnerFrame(const math::vec3& point, const math::mat4x4& ownerTransform);
// An aircraft in the air: guns fire at it in zenith and its shots explode where they end.
bool IsFlyingAircraft(const GameObject& object);

// Ability bits an armament gives a unit.
namespace armament_abilities {
constexpr std::uint32_t kCanFire = 0x4;
constexpr std::uint32_t kDirectFire = 0x80;
constexpr std::uint32_t kBallisticFire = 0x100;
constexpr std::uint32_t kZenithFire = 0x200;
} // namespace armament_abilities

// Fire flag: two or more multi-shot guns share one shot sound.
constexpr std::uint32_t kSharedBurstSoundFireFlag = 0x400;

// Builds the armament of an owner from its desc on its model, checking the desc: the priority
// table has 16 rows, every turret base, barrel and stock locator that is named is valid and
// carried by a bone, every fire locator is valid, and a ballistic gun names a shell desc that
// loads as one. Fails with common::failure naming the owner's desc; a desc without guns builds
// nothing and gives nothing.
ArmamentBones BuildArmament(Armament& armament, const ArmamentDesc& desc, const ObjectModel& model,
                            const std::wstring& descName);

} // namespace objects
