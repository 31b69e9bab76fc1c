/*
 * Keeps the guns and turrets of one object: their bones, ammunition, crew and ammunition flags,
 * and the angles shown on the model. Initialize reads bones and rest angles from the model, and
 * Reset then brings the guns to their starting state from them, so it has to come second. Guns and
 * turrets have a present and a next pose; ApplyTurretAngles makes the next one present and moves
 * the bones flagged as changed. CheckCrew and CheckAmmo leave flags that IsReady reads later.
 */
#include "Common/GameComponents/GameObjects/Units/Armament.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

namespace objects {

namespace {

// The stock elevates about -X and the barrel recoils along +Z of their bones.
const math::vec3 kArmamentStockAxis{-1.0f, 0.0f, 0.0f};

// The elevation of a locator's +Z axis over the horizontal plane: pi/2 minus its angle to up.
float ArmamentLocatorElevation(const math::mat4x4& transform) {
    const math::vec3 axis{transform.data[2][0], transform.data[2][1], transform.data[2][2]};
    const float length = axis.Length();
    // An axis of no length has no direction, and the division below would fail on it.
    if (length <= math::EPSILON) return 0.0f;
    // Rounding can push the ratio slightly past 1, where acos gives no number.
    const float cosine = std::clamp(axis.y / length, -1.0f, 1.0f);
    // An axis of (0, 1, 1) has a cosine of about 0.707 and an elevation of pi/4; a level one gives
    // 0 and one straight up pi/2.
    return math::HALF_PI - std::acos(cosine);
}

} // namespace

// Goes through the inverse of the owner's transform, so a point at the owner's origin comes out as
// zero.
math::vec3 ToOwnerFrame(const math::vec3& point, const math::mat4x4& ownerTransform) {
    math::mat4x4 inverse;
    math::mat4x4::FastInverse(inverse, ownerTransform);
    return math::TransformCoord(point, inverse);
}

bool IsFlyingAircraft(const GameObject& object) {
    if (!(object.GameObjectFlags & object_flags::kAir)) return false;
    // The air flag alone is not enough: an air object that is no Airplane gives false.
    const auto* airplane = dynamic_cast<const Airplane*>(&object);
    return airplane != nullptr && airplane->IsFlying();
}

// The state is the index, so the names must keep the order of the GS_ codes. A code below 0 or
// from GS_Count up gives null, which the caller has to expect.
const wchar_t* Armament::GetGunStateName(std::int32_t state) {
    static const wchar_t* const names[GS_Count] = {L"Idle",         L"Aimed",
                                                   L"MoveToDirect", L"MoveToBallistic",
                                                   L"MoveToZenith", L"MoveToBombardment",
                                                   L"Aiming",       L"AimFailed",
                                                   L"Reverse",      L"Ready",
                                                   L"TryToFire",    L"Grenade",
                                                   L"BurstFire"};
    return state >= 0 && state < GS_Count ? names[state] : nullptr;
}

// --- Gun ---

Armament::Gun::Gun() = default;
Armament::Gun::~Gun() = default;
Armament::Gun::Gun(const Gun&) = default;
Armament::Gun& Armament::Gun::operator=(const Gun&) = default;

void Armament::Gun::Initialize(std::int32_t gunIndex, const GunDescriptor& desc,
                               const ObjectModel& model) {
    Index = gunIndex;
    // Stays 0 for a gun with no fire locator or an invalid first one; otherwise it is the angle of
    // that locator's x and z about the model's origin.
    BaseBearing = 0.0f;
    if (!desc.FireLocators.empty() && model.IsValidLocator(desc.FireLocators.front())) {
        const math::vec3 origin = model.GetLocatorPosition(desc.FireLocators.front());
        BaseBearing = math::GetAngle(origin.x, origin.z);
    }
    // A bone of -1 means the gun has none, and the posing methods skip it.
    StockBone = -1;
    StockZeroAngle = 0.0f;
    if (model.IsValidLocator(desc.StockLocator)) {
        StockBone = model.GetAttachedLocatorBone(desc.StockLocator);
        // The elevation the stock has in the model as built; Reset returns the stock to it.
        StockZeroAngle = ArmamentLocatorElevation(model.GetLocatorTransform(desc.StockLocator));
    }
    BarrelBone = model.IsValidLocator(desc.BarrelLocator)
                     ? model.GetAttachedLocatorBone(desc.BarrelLocator)
                     : -1;
}

void Armament::Gun::Reset(const GunDescriptor& desc) {
    TargetObject.reset();
    ExplosionPoint = TargetPosition = LocalTarget = TurnPosition = PointOnObject = math::vec3();
    // Assigned whole, so the crew and ammunition marks go too until CheckCrew and CheckAmmo set
    // them again.
    GunFlags = GunReleased;
    BurstTimer = DelayTimer = WaitingCommandTimer = ExplosionTimer = 0;
    BurstCount = BurstShots = 0;
    Current.StockTurnAngle = StockZeroAngle;
    // A gun without a turret gets mode 0, the one FindGunAimedByWholeUnit looks for.
    AimingMode = desc.TurretNumber >= 0 ? 1 : 0;
    Current.FireType = desc.DefaultFireType;
    // Copied last, so that the next ApplyTurretAngles does not bring back a pose from before the
    // reset.
    Next = Current;
}

// --- Turret ---

void Armament::Turret::Initialize(const TurretDescriptor& desc, const ObjectModel& model) {
    // Cleared before the locator test, so an invalid locator leaves a turret without a bone.
    BaseBone = -1;
    Position = math::vec3();
    if (!model.IsValidLocator(desc.BaseLocator)) return;
    BaseBone = model.GetAttachedLocatorBone(desc.BaseLocator);
    Position = model.GetLocatorPosition(desc.BaseLocator);
}

// --- Armament ---

Armament::Armament() = default;
Armament::~Armament() = default;

void Armament::Initialize(const ArmamentDesc& desc, const ObjectModel& model) {
    // Only the address is kept: the desc must outlive its use here, or be replaced by another
    // Initialize or Reset.
    desc_ = &desc;
    // Gun i belongs to GunDescs[i] throughout; the checks below pair them by index.
    Guns.resize(desc.GunDescs.size());
    Turrets.resize(desc.TurretDescs.size());
    for (std::size_t i = 0; i < Guns.size(); ++i)
        Guns[i].Initialize(static_cast<std::int32_t>(i), desc.GunDescs[i], model);
    for (std::size_t i = 0; i < Turrets.size(); ++i)
        Turrets[i].Initialize(desc.TurretDescs[i], model);
}

void Armament::Reset(const ArmamentDesc& desc) {
    desc_ = &desc;
    // Drops pending model changes as well. The bones are not touched here, so the model shows the
    // reset pose only after UpdateModel.
    ArmamentFlags = 0;
    Guns.resize(desc.GunDescs.size());
    Turrets.resize(desc.TurretDescs.size());
    for (std::size_t i = 0; i < Guns.size(); ++i)
        Guns[i].Reset(desc.GunDescs[i]);
    for (Turret& turret : Turrets) {
        turret.TurnAngle = turret.NextTurnAngle = 0.0f;
        turret.Locked = turret.TurnToZeroFlag = turret.TurretSoundPlayingFlag = false;
    }
}

void Armament::ResetWithAmmo(const ArmamentDesc& desc) {
    SetAmmo(desc, FillBothAmmo);
    Reset(desc);
}

void Armament::SetAmmo(const ArmamentDesc& desc, AmmoKinds kinds) {
    // A kind left out of the mask keeps its present count.
    if (kinds & FillAmmo1) Ammo1 = desc.Ammo1;
    if (kinds & FillAmmo2) Ammo2 = desc.Ammo2;
}

// One gun with enough crew is enough for true: with minimums of 2 and 4 and a crew of 3, only the
// second gun is marked short. With a desc but no guns the answer is false.
bool Armament::CheckCrew(std::int32_t crewCount, CrewSeats seats) {
    if (desc_ == nullptr) return true;
    bool allShort = true;
    // The shorter of the two lists, so that neither is read past its end.
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    for (std::size_t i = 0; i < count; ++i) {
        const GunDescriptor& gun = desc_->GunDescs[i];
        std::uint32_t& flags = Guns[i].GunFlags;
        flags &= ~(GunShortOfCrew | GunCrewIncomplete);
        if (crewCount < gun.MinShooting)
            flags |= GunShortOfCrew;
        else
            allShort = false;
        // Concerns only guns whose reload time depends on the crew, and is set apart from the
        // shortage above: a gun can have crew enough to shoot and still be incomplete.
        if (seats == CrewSeats::SomeFree && gun.ReloadTimeIncCoef > 0.0f)
            flags |= GunCrewIncomplete;
    }
    if (allShort)
        ArmamentFlags |= AllShortOfCrew;
    else
        ArmamentFlags &= ~AllShortOfCrew;
    return !allShort;
}

bool Armament::CheckAmmo() {
    if (desc_ == nullptr) return true;
    bool allOut = true;
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Measured by the longest burst the gun might fire, not by a single shot.
        if (!HasAmmoForBurst(desc_->GunDescs[i])) {
            Guns[i].GunFlags |= GunOutOfAmmo;
        } else {
            Guns[i].GunFlags &= ~GunOutOfAmmo;
            allOut = false;
        }
    }
    if (allOut)
        ArmamentFlags |= AllOutOfAmmo;
    else
        ArmamentFlags &= ~AllOutOfAmmo;
    return !allOut;
}

std::int32_t Armament::DrawBurstShots(const GunDescriptor& gun) {
    std::int32_t shots = gun.BurstShots;
    // A burst of 5 with a dispersion of 3 gives 5 to 7 shots. A single-shot gun takes no number
    // from the shared generator, so it does not shift later draws.
    if (gun.BurstShots > 1 && gun.BurstDispersion != 0)
        shots += math::GetGameRandom().Next(gun.BurstDispersion);
    return shots;
}

std::int32_t Armament::GetAmmoOf(const GunDescriptor& gun) const {
    // Any value other than 0 means the second counter.
    return gun.UseAmmo == 0 ? Ammo1 : Ammo2;
}

// Eight shots at 2 rounds each need 16: a counter of 16 passes, 15 does not.
bool Armament::HasAmmoForShots(const GunDescriptor& gun, std::int64_t shots) const {
    const std::int64_t counter = GetAmmoOf(gun);
    // In 64 bits: a desc's burst times its rounds per shot may pass the int range.
    return shots * gun.AmmoAmount <= counter;
}

bool Armament::HasAmmoForBurst(const GunDescriptor& gun) const {
    // A dispersion that is not positive draws nothing (DrawBurstShots).
    std::int64_t shots = gun.BurstShots;
    if (gun.BurstShots > 1 && gun.BurstDispersion > 0) shots += gun.BurstDispersion;
    return HasAmmoForShots(gun, shots);
}

bool Armament::IsReady() const {
    // Only as fresh as the last CheckCrew and CheckAmmo, since it counts nothing itself. An
    // armament without guns is not ready.
    return !Guns.empty() && (ArmamentFlags & (AllShortOfCrew | AllOutOfAmmo)) == 0;
}

bool Armament::HasGunAimingAtTarget() const {
    return std::any_of(Guns.begin(), Guns.end(), [](const Gun& gun) {
        return (gun.GunFlags & GunArmed) && !(gun.GunFlags & GunBurstDone) && gun.HasTarget();
    });
}

// Gives the first match in gun order. The pointer leads into Guns and must not be kept across a
// resize in Initialize or Reset.
const Armament::Gun* Armament::FindGunAimedByWholeUnit() const {
    for (const Gun& gun : Guns) {
        if (gun.AimingMode == 0 && gun.Next.State != GS_Idle && (gun.GunFlags & GunArmed) &&
            !(gun.GunFlags & (GunReleased | GunBurstDone)))
            return &gun;
    }
    return nullptr;
}

void Armament::PoseGun(ObjectModel& model, const Gun& gun, const GunState& state) const {
    if (gun.StockBone >= 0)
        model.SetBoneRotation(gun.StockBone, kArmamentStockAxis, state.StockTurnAngle);
    if (gun.BarrelBone >= 0)
        model.SetBonePosition(gun.BarrelBone, math::vec3{0.0f, 0.0f, state.RecoilAmount});
}

bool Armament::ApplyTurretAngles(ObjectModel& model) {
    // Taken once at the start, as the flags are cleared before the return value is worked out.
    const std::uint32_t changes = ArmamentFlags & ModelChanges;
    for (Turret& turret : Turrets) {
        // The angle is taken over even when no change is flagged; the flag decides only whether
        // the bone is written.
        turret.TurnAngle = turret.NextTurnAngle;
        if ((changes & TurretsTurned) && turret.BaseBone >= 0)
            model.SetBoneRotation(turret.BaseBone, math::vec3::UNIT_Y, turret.TurnAngle);
    }
    for (Gun& gun : Guns) {
        gun.Current = gun.Next;
        if ((changes & StocksMoved) && gun.StockBone >= 0)
            model.SetBoneRotation(gun.StockBone, kArmamentStockAxis, gun.Current.StockTurnAngle);
        if ((changes & BarrelsMoved) && gun.BarrelBone >= 0)
            model.SetBonePosition(gun.BarrelBone, math::vec3{0.0f, 0.0f, gun.Current.RecoilAmount});
    }
    ArmamentFlags &= ~ModelChanges;
    // One update after all the bones are set, and none when nothing changed.
    if (changes != 0) model.UpdateBones();
    // Recoil alone gives false: the result tells only of turrets turned or stocks moved.
    return (changes & (TurretsTurned | StocksMoved)) != 0;
}

// Writes every bone from the present pose whatever the flags say, and unlike ApplyTurretAngles
// does not take over the next one.
void Armament::UpdateModel(ObjectModel& model, const math::mat4x4& transform) {
    for (const Turret& turret : Turrets) {
        if (turret.BaseBone >= 0)
            model.SetBoneRotation(turret.BaseBone, math::vec3::UNIT_Y, turret.TurnAngle);
    }
    for (Gun& gun : Guns) {
        PoseGun(model, gun, gun.Current);
        // An idle gun keeps its old local target; for the others it is worked out again from the
        // owner's transform passed in.
        if (gun.Current.State != GS_Idle)
            gun.LocalTarget = ToOwnerFrame(gun.TargetPosition, transform);
    }
    ArmamentFlags &= ~ModelChanges;
    model.UpdateBones();
}

// Lets go of the target objects only; target positions and gun flags stay until Reset.
void Armament::ReleaseTargets() {
    for (Gun& gun : Guns)
        gun.TargetObject.reset();
}

} // namespace objects
