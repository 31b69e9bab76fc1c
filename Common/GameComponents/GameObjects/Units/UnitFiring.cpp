// A unit's guns at work: aiming, arming a burst, the per-tick firing update, ammunition and the
// ends of a firing sequence.
#include <algorithm>
#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

constexpr std::int32_t kFireResultAimed = 2;
constexpr std::int32_t kFireResultEnded = 4;
// The secondary guns look for infantry every 50 to 59 ticks.
constexpr std::int32_t kAutoFirePeriod = 50;
constexpr std::int32_t kAutoFireJitter = 10;

// The range test relies on the move-to states being contiguous in the enum; a state inserted
// between the two ends would count as one of them.
bool IsMoveToGunState(std::int32_t state) {
    return state >= Armament::GS_MoveToDirect && state <= Armament::GS_MoveToBombardment;
}

} // namespace

// --- aiming ---

bool Unit::AimGun(std::int32_t gunIndex, const math::vec3& point) {
    // Aircraft are refused here, so neither the aiming flag nor the turret lock is set for them.
    if (!Armament.IsValidGunIndex(gunIndex) || (GameObjectFlags & object_flags::kAir)) return false;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    const TurretDescriptor* turretDesc = Armament.GetGunTurret(gun);
    if (turretDesc == nullptr) {
        if (!AimWholeUnitGun(gunIndex, point)) return false;
        FireFlags |= fire_flags::kGunAiming;
        return true;
    }
    Armament::Turret& turret = *Armament.GetTurret(gun);
    // The target is brought into the unit's own frame and taken relative to the turret's mounting
    // point, so the bearing below doesn't depend on where the unit stands or faces.
    const math::vec3 local =
        ToOwnerFrame(point, CurrentState().Transformation.GetMatrix()) - turret.Position;
    const float e = math::GetAngle(local.x, local.z);
    float f = e + gun.BaseBearing;
    if (f > math::PI) f = gun.BaseBearing - e;
    // Negative f is held against the right limit and positive f against the left one. With both
    // limits at 0.5, an f of 0.4 stays with the turret, while -0.6 or 0.6 passes the aiming on to
    // the whole unit.
    if ((f < 0.0f && std::fabs(f) > turretDesc->TurnRightAngle) || f > turretDesc->TurnLeftAngle) {
        // Beyond the turret's reach: the unit turns the gun onto the target.
        if (!AimWholeUnitGun(gunIndex, point)) return false;
        FireFlags |= fire_flags::kGunAiming;
        turret.Locked = true;
        return true;
    }
    // Mode 1 leaves the aiming to the turret; mode 0, set by AimWholeUnitGun, is the one
    // TurnWholeUnitForGun acts on. The lock holds until FinishFiring releases it.
    gun.AimingMode = 1;
    FireFlags |= fire_flags::kGunAiming;
    turret.Locked = true;
    return true;
}

// Works out the point the unit has to face and stores it in TurnPosition; the turn itself is
// started later by TurnWholeUnitForGun. Infantry face the target directly, and a unit that can't
// rotate fails before the gun is touched.
bool Unit::AimWholeUnitGun(std::int32_t gunIndex, const math::vec3& point) {
    if (!Armament.IsValidGunIndex(gunIndex)) return false;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    if (IsInfantry()) {
        gun.TurnPosition = point;
        gun.AimingMode = 0;
        return true;
    }
    if (!CanRotate()) return false;
    const math::vec3 muzzle = GetModel().GetLocatorPosition(GetGunFireLocator(gunIndex));
    const float a = math::GetAngle(muzzle.x, muzzle.z);
    // A muzzle straight ahead needs no correction, so facing the target is enough.
    if (std::fabs(a) <= math::EPSILON) {
        gun.TurnPosition = point;
    } else {
        // The unit faces the target with this gun: the target's bearing less the gun's.
        const math::vec3 position = GetPosition();
        const math::vec3 offset = point - position;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // This turns the offset by -a about the vertical axis and keeps its length and height. For
        // a gun at a = PI/2, an offset of (10, 0) in x and z becomes (0, -10): the unit faces a
        // quarter turn away from the target, and the gun then points at it.
        gun.TurnPosition = position + math::vec3(offset.x * c + offset.z * s, offset.y,
                                                 -offset.x * s + offset.z * c);
    }
    gun.AimingMode = 0;
    return true;
}

// A gun without a turret has no turret to wait for, so it is reported as aimed as soon as the
// order is given. The index is used unchecked, so callers validate it first, and they set the
// kFiring callback bit beforehand because NotifyFireCallback drops the call without it.
void Unit::NotifyTurretlessGun(std::int32_t gunIndex) {
    if (GameObjectFlags & (object_flags::kAir | object_flags::kNaval)) return;
    if (Armament.GetGunTurret(Armament.Guns[gunIndex]) == nullptr)
        NotifyFireCallback(gunIndex, kFireResultAimed);
}

// Called again once the unit has turned, this moves the state from turning to done. UpdateFiring
// hands the done state to Armament.Tick. Guns aimed by their turret are left alone.
void Unit::TurnWholeUnitForGun(const Armament::Gun& gun) {
    if (gun.AimingMode != 0) return;
    if (IsFacing(gun.TurnPosition)) {
        AimingWholeUnitState = kAimingWholeUnitDone;
    } else {
        AimingWholeUnitState = kAimingWholeUnitTurning;
        TurnTo(gun.TurnPosition, true);
    }
}

// The point is given in the target's own frame and becomes a world point only for AimGun. The turn
// comes last because AimGun is what chooses the aiming mode and the point to face.
void Unit::AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                    std::int32_t gunIndex) {
    if (!target || !Armament.IsValidGunIndex(gunIndex)) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    Callbacks |= callback_kinds::kFiring;
    NotifyTurretlessGun(gunIndex);
    gun.SetTarget(target, pointOnObject, CurrentState().Transformation.GetMatrix());
    AimGun(gunIndex,
           math::TransformCoord(pointOnObject, target->CurrentState().Transformation.GetMatrix()));
    PrepareBurst(gunIndex);
    TurnWholeUnitForGun(gun);
}

// Chooses the fire type from the distance between muzzle and target. With a direct radius of 100
// and an experience factor of 1.2, a target at 110 gets type 0; one at 150 gets type 1 if the gun
// fires ballistic and its dead zone is below 150. When neither fits, a default type of 3 is taken,
// and otherwise the gun is left unchanged.
void Unit::CheckFireDistance(const math::vec3& point, std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    const float factor = GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef);
    const math::mat4x4& transform = CurrentState().Transformation.GetMatrix();
    // Both points are in the model's frame, so their difference is a true distance without
    // transforming the muzzle to the world.
    const float distance = (GetModel().GetLocatorPosition(GetGunFireLocator(gunIndex)) -
                            ToOwnerFrame(point, transform))
                               .Length();
    std::int32_t fireType = 0;
    if (desc.CanFireDirect && distance < desc.DirectMaxRadius * factor) {
        fireType = 0;
    } else if (desc.CanFireBallistic && distance > desc.BallisticDeadZone) {
        fireType = 1;
    } else if (desc.DefaultFireType == 3) {
        fireType = 3;
    } else {
        debug::Log(boost::wformat(L"Incorrect distance to fire (%d)") % Id);
        return;
    }
    gun.SetFireType(fireType, point, transform);
    Callbacks |= callback_kinds::kFiring;
    NotifyTurretlessGun(gunIndex);
    PrepareBurst(gunIndex);
    TurnWholeUnitForGun(gun);
}

// Starts a sequence afresh: the shot count is drawn once and given to both counters, and the marks
// of the previous sequence are cleared before the gun is armed. A turret on its way back to zero
// is stopped, so that it can be aimed again.
void Unit::PrepareBurst(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    gun.BurstShots = gun.BurstCount = Armament::DrawBurstShots(Armament.GetGunDesc(gun));
    gun.GunFlags &=
        ~(Armament::GunReleased | Armament::GunSequenceEnded | Armament::GunFirstShotChecked);
    gun.GunFlags |= Armament::GunArmed;
    if (Armament::Turret* turret = Armament.GetTurret(gun)) turret->TurnToZeroFlag = false;
}

// The new burst is drawn before the state changes, so a gun that has its desc enters GS_Aimed with
// fresh counters and armed.
void Unit::StartReload(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex)) return;
    PrepareBurst(gunIndex);
    Armament.Guns[gunIndex].Next.State = Armament::GS_Aimed;
}

bool Unit::CanGunFireAt(const math::vec3& point, std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex)) return false;
    // Both in the model's frame, where the turrets are placed.
    const math::vec3 muzzle = GetModel().GetLocatorPosition(GetGunFireLocator(gunIndex));
    return Armament.IsOutsideDeadZone(
        ToOwnerFrame(point, CurrentState().Transformation.GetMatrix()), muzzle, gunIndex);
}

// --- ammunition ---

bool Unit::HasAmmoForBurst(std::int32_t gunIndex) const {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return false;
    return Armament.HasAmmoForBurst(Armament.GetGunDesc(Armament.Guns[gunIndex]));
}

// The store stops at zero, but the crew's experience follows the count asked for: with 3 rounds
// left and a count of 5, the store becomes 0 and experience is given for 5.
void Unit::ConsumeAmmo1(std::int32_t count) {
    Armament.Ammo1 = std::max(Armament.Ammo1 - count, 0);
    AddCrewExperience(static_cast<float>(count) * GetUnitDesc().ExperiencePerAmmo1);
    OnAmmoChanged();
}

void Unit::ConsumeAmmo2(std::int32_t count) {
    Armament.Ammo2 = std::max(Armament.Ammo2 - count, 0);
    AddCrewExperience(static_cast<float>(count) * GetUnitDesc().ExperiencePerAmmo2);
    OnAmmoChanged();
    // The second store also bears on whether the unit can move, so this is checked again after the
    // new amount is in place.
    UpdateMoveAbility();
}

void Unit::ConsumeGunAmmo(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return;
    const GunDescriptor& desc = Armament.GetGunDesc(Armament.Guns[gunIndex]);
    // UseAmmo 0 draws on the first store; all other values draw on the second.
    if (desc.UseAmmo == 0)
        ConsumeAmmo1(desc.AmmoAmount);
    else
        ConsumeAmmo2(desc.AmmoAmount);
}

// The mark is kept twice, on the gun and on the unit. FinishFiring and StopFiring clear both
// together, so a new place that ends firing has to do the same.
void Unit::MarkGunFiring(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex)) return;
    Armament.Guns[gunIndex].GunFlags |= Armament::GunHoldsFiring;
    RuntimeFlags |= runtime_flags::kPlayerFire;
}

void Unit::SetGunChanged(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex)) return;
    Armament.Guns[gunIndex].GunFlags |= Armament::GunHoldsChanged;
    RuntimeFlags |= runtime_flags::kGunChanged;
}

void Unit::NotifyFireCallback(std::int32_t gunIndex, std::int32_t result) {
    if (Callbacks & callback_kinds::kFiring) OnCallback(callback_kinds::kFiring, result, gunIndex);
}

// --- the tick ---

void Unit::UpdateFiring() {
    // An armament is bound to its desc only when the desc has guns.
    if (IsDyingOrDead() || Armament.GetDesc() == nullptr || Armament.GetGunCount() == 0 ||
        (Armament.ArmamentFlags & Armament::AllShortOfCrew))
        return;
    const math::mat4x4& transform = CurrentState().Transformation.GetMatrix();
    for (Armament::Gun& gun : Armament.Guns) {
        if (!gun.UpdateTarget(transform)) continue;
        // This is a reference to the gun's own pointer, which FinishFiring resets, so the target
        // has to be judged and the callback sent before that call.
        const GameObjectPtr& target = gun.TargetObject;
        if ((!target || target->IsDyingOrDead()) && (Callbacks & callback_kinds::kFiring))
            OnCallback(callback_kinds::kFiring, kFireResultEnded, gun.Index);
        // A gun in the middle of a burst is not cut short when its target goes; the others are
        // finished and released at once.
        if (gun.Next.State != Armament::GS_BurstFire) {
            FinishFiring(gun.Index, Armament.GetGunDesc(gun).TurretNumber);
            gun.GunFlags |= Armament::GunReleased;
        }
    }
    if (!IsInfantry() && !(GameObjectFlags & object_flags::kAir) && !IsCannon() &&
        FiringBehaviour == 2)
        AutoFireSecondaryGuns();
    // The tick runs after lost targets are dropped and automatic targets are set, so it works on
    // those new states. The firing pass below then acts on the states it leaves behind.
    Armament.Tick(AimingWholeUnitState == kAimingWholeUnitDone);
    for (Armament::Gun& gun : Armament.Guns) {
        if (Armament.GetDesc()->IsValidGunIndex(gun.Index)) UpdateGunFiring(gun);
    }
}

void Unit::UpdateGunFiring(Armament::Gun& gun) {
    const TurretDescriptor* turretDesc = Armament.GetGunTurret(gun);
    Armament::Turret* turret = Armament.GetTurret(gun);
    const bool armed = (gun.GunFlags & Armament::GunArmed) != 0;
    const std::int32_t state = gun.Next.State;
    if (IsInfantry()) {
        if (state == Armament::GS_Aiming || state == Armament::GS_Aimed) {
            // Infantry with kTracks set first go into the fire position and take aim only when
            // that animation has ended. kInFirePosition keeps the entry from starting again on the
            // next tick.
            if ((MovingFlags & moving_flags::kTracks) &&
                !(FireFlags & fire_flags::kInFirePosition)) {
                EnterFirePosition(armed);
                FireFlags |= fire_flags::kReaimAfterAnimation | fire_flags::kInFirePosition;
            } else {
                TakeAimPosture(armed);
            }
        }
        if (GetAnimationEndTick() <= CurrentState().Epoch &&
            (FireFlags & fire_flags::kReaimAfterAnimation)) {
            TakeAimPosture(armed);
            FireFlags &= ~fire_flags::kReaimAfterAnimation;
        }
    }
    // turretDesc is read only when there is a turret, so a turretless gun returns early. The
    // playing flag keeps the sound from being restarted each tick.
    auto startTurretSound = [&] {
        if (turret == nullptr || turret->TurretSoundPlayingFlag) return;
        PlaySound(turretDesc->TurnTurretSound, 0);
        turret->TurretSoundPlayingFlag = true;
    };
    if (state == Armament::GS_Idle) {
        if (IsInfantry() && !IsCrew()) LeaveFirePosition(armed);
        if (turret != nullptr && turret->TurretSoundPlayingFlag) {
            StopSound(turretDesc->TurnTurretSound);
            turret->TurretSoundPlayingFlag = false;
        }
    } else if (IsMoveToGunState(state) && gun.IsFireTypeState()) {
        gun.StartAiming(CurrentState().Transformation.GetMatrix());
        startTurretSound();
    } else {
        bool turretAimed = false;
        if (turret != nullptr) {
            // TurretAimed is one flag for the whole armament. The first gun with a turret to reach
            // this branch takes and clears it, so the aimed callback is sent once.
            turretAimed = Armament.TurretAimed;
            Armament.TurretAimed = false;
        }
        const UnitState& current = CurrentUnitState();
        const bool standing = std::fabs(current.CurrentSpeed) <= math::EPSILON &&
                              std::fabs(current.CurrentTurnSpeed) <= math::EPSILON;
        // The tests run in order and at most one of them acts in a tick. To start firing, a ground
        // or naval unit has to stand still, neither driving nor turning; aircraft are exempt, and
        // a burst already under way goes on while the unit moves.
        if (turretAimed && !(GameObjectFlags & (object_flags::kAir | object_flags::kNaval))) {
            NotifyFireCallback(gun.Index, kFireResultAimed);
        } else if (state == Armament::GS_Aimed) {
            if (turret != nullptr) StopSound(turretDesc->TurnTurretSound);
        } else if (!(gun.GunFlags & Armament::GunBurstDone) && Armament.IsGunReadyToFire(gun) &&
                   ((GameObjectFlags & object_flags::kAir) || standing ||
                    state == Armament::GS_BurstFire) &&
                   SoldierReadyTest()) {
            Fire(gun);
        } else if (state == Armament::GS_Reverse && turret != nullptr && turret->TurnToZeroFlag) {
            startTurretSound();
        } else if (state == Armament::GS_TryToFire &&
                   !(GameObjectFlags & (object_flags::kAir | object_flags::kNaval))) {
            // The timer is compared before it is lowered, so a value of 3 holds the gun for two
            // ticks and lets it go on the third. The timer belongs to the unit, not to the gun.
            if (FiringTimer-- <= 1) {
                gun.Next.State =
                    (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger))
                        ? Armament::GS_Aimed
                        : Armament::GS_Aiming;
            }
        }
    }
    const math::vec3 origin = math::TransformCoord(GetLocatorPosition(GetGunFireLocator(gun.Index)),
                                                   CurrentState().Transformation.GetMatrix());
    // This runs whatever the state was above, so shots and recoil are followed even while the gun
    // is idle. A true result ends the sequence.
    if (Shots().FollowShotsAndRecoil(gun, origin))
        FinishFiring(gun.Index, Armament.GetGunDesc(gun).TurretNumber);
}

void Unit::AutoFireSecondaryGuns() {
    if (--AutoFireCountdown > 0) return;
    math::RandomGenerator& random = math::GetGameRandom();
    // The countdown is renewed before CanFire() is asked, so a unit that can't fire also waits a
    // full period before the next try.
    AutoFireCountdown = kAutoFirePeriod + random.Next(kAutoFireJitter);
    if (!CanFire()) return;
    for (Armament::Gun& gun : Armament.Guns) {
        if (gun.Index == GunIndex || !Armament.GetDesc()->IsValidGunIndex(gun.Index)) continue;
        const GunDescriptor& desc = Armament.GetGunDesc(gun);
        // The main gun is skipped above; of the rest, only burst guns that are idle or returning
        // are taken, so an aimed or firing gun isn't disturbed.
        if ((gun.Next.State != Armament::GS_Idle && gun.Next.State != Armament::GS_Reverse) ||
            desc.BurstShots <= 1)
            continue;
        const std::int32_t shots = Armament::DrawBurstShots(desc);
        // One gun short of ammunition ends the search for the guns after it as well.
        if (!Armament.HasAmmoForShots(desc, shots)) break;
        math::vec3 point;
        if (!FindAutoTarget(gun.Index, point)) continue;
        gun.TargetPosition = point;
        gun.Next.State = Armament::GS_Aimed;
        gun.GunFlags &= ~(Armament::GunBurstDone | Armament::GunBallistic |
                          Armament::GunSequenceEnded | Armament::GunFirstShotChecked);
        gun.GunFlags |= Armament::GunAutoFire | Armament::GunArmed;
        // The shots checked against the ammunition are the shots loaded. PrepareBurst would draw a
        // new number, which might exceed what was checked.
        gun.BurstShots = gun.BurstCount = shots;
        gun.AimingMode = desc.TurretNumber >= 0 ? 1 : 0;
    }
}

// Returns the first soldier in the player's list that fits, not the nearest, and leaves the point
// untouched when none does.
bool Unit::FindAutoTarget(std::int32_t gunIndex, math::vec3& point) {
    const GunDescriptor& desc = Armament.GetGunDesc(Armament.Guns[gunIndex]);
    const math::mat4x4 muzzle = math::Multiply(GetLocatorTransform(GetGunFireLocator(gunIndex)),
                                               CurrentState().Transformation.GetMatrix());
    const math::vec3 origin = muzzle.GetTranslation();
    const math::vec3 axis = math::TransformNormal(math::vec3::UNIT_X, muzzle);
    const float h = math::GetAngle(axis.x, axis.z);
    // The two vectors are normals of the sector's edges, pointing inwards, so a target lies inside
    // when both dot products are positive. With h = 0 and both sectors PI/4, they are about (0.71,
    // -0.71) and (0.71, 0.71) in x and z: an offset of (10, 0) gives 7.1 twice and passes, while
    // (0, 10) gives -7.1 for the left and fails. Their zero y leaves height out of the test.
    const math::vec3 left(std::sin(h + desc.LeftFiringSector), 0.0f,
                          -std::cos(h + desc.LeftFiringSector));
    const math::vec3 right(-std::sin(h - desc.RightFiringSector), 0.0f,
                           std::cos(h - desc.RightFiringSector));
    const float reach =
        desc.DirectMaxRadius * GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef);
    const std::int32_t alliance = GetPlayer()->AllianceId;
    for (const GameObjectPtr& enemy : GetPlayer()->VisibleEnemies) {
        if (!enemy || enemy->IsDyingOrDead() || !(enemy->GameObjectFlags & object_flags::kSoldier))
            continue;
        const std::int32_t theirs = enemy->GetPlayer()->AllianceId;
        // Alliance 0 never counts as shared, so two players who both have 0 still fire at each
        // other.
        if (theirs != 0 && theirs == alliance) continue;
        const math::vec3 position = enemy->GetPosition();
        const math::vec3 offset = position - origin;
        const float q = offset.LengthSquared();
        // Distances are compared as squares, which spares a root: with a dead zone of 5 and a
        // reach of 50, q has to lie between 25 and 2500. The negated form also rejects a q that is
        // not a number.
        if (!(q > desc.DirectDeadZone * desc.DirectDeadZone + math::EPSILON) ||
            !(reach * reach > q + math::EPSILON))
            continue;
        if (math::Dot(offset, left) > math::EPSILON && math::Dot(offset, right) > math::EPSILON) {
            point = position;
            return true;
        }
    }
    return false;
}

// --- ending a sequence ---

void Unit::FinishFiring(std::int32_t gunIndex, std::int32_t turretIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    // Only a gun aimed by the whole unit clears the turning state; ending a turret gun leaves
    // another gun's turn in progress.
    if (gun.AimingMode == 0) AimingWholeUnitState = kAimingWholeUnitNone;
    gun.GunFlags &= ~(Armament::GunHoldsFiring | Armament::GunHoldsChanged);
    RuntimeFlags &= ~(runtime_flags::kPlayerFire | runtime_flags::kGunChanged);
    FireFlags &= ~fire_flags::kGunAiming;
    Armament.ArmamentFlags &= ~Armament::Firing;
    gun.TargetObject.reset();
    gun.GunFlags &= ~(Armament::GunRecoiling | Armament::GunHasTarget);
    // A turretless gun comes with a negative index, which must not reach the list.
    if (turretIndex >= 0 && static_cast<std::size_t>(turretIndex) < Armament.Turrets.size())
        Armament.Turrets[turretIndex].Locked = false;
    gun.Release(*Armament.GetDesc(), turretIndex);
}

void Unit::SetGunReverse(std::int32_t gunIndex, std::int32_t turretIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc()) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    // StopGun calls FinishFiring first, which clears the recoil mark and releases the gun itself.
    // StopFiring comes here directly, so for its recoiling guns the release happens at this point.
    if ((gun.GunFlags & Armament::GunRecoiling) || IsInfantry()) {
        gun.Release(*Armament.GetDesc(), turretIndex);
        if (GameObjectFlags & object_flags::kTrace)
            debug::Log(boost::wformat(L"Unit %d , gun %d, in state GS_Reverse") % Id % gunIndex);
    }
    if (gun.GunFlags & Armament::GunArmed) {
        gun.Next.DelayFlag = false;
        for (Armament::Gun& other : Armament.Guns) {
            // Gun 0 keeps its armed mark whichever gun is being reversed.
            if (other.Index != 0) other.GunFlags &= ~Armament::GunArmed;
        }
        gun.TargetObject.reset();
    }
}

void Unit::StopGun(std::int32_t gunIndex) {
    if (!Armament.IsValidGunIndex(gunIndex) || !Armament.GetDesc() ||
        !Armament.GetDesc()->IsValidGunIndex(gunIndex))
        return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    if (desc.BurstShots > 1) StopSound(desc.Sound);
    GunEffectCount = 0;
    FinishFiring(gunIndex, desc.TurretNumber);
    SetGunReverse(gunIndex, desc.TurretNumber);
    gun.GunFlags |= Armament::GunReleased;
    Armament.ArmamentFlags &= ~Armament::Firing;
}

void Unit::StopFiring() {
    // Listeners are told before the armament is checked, so they hear of the end even when there
    // is no desc. The call always names gun 0, as it stands for the whole unit.
    if (Callbacks & callback_kinds::kFiring)
        OnCallback(callback_kinds::kFiring, kFireResultEnded, 0);
    Armament.ArmamentFlags &= ~Armament::Firing;
    if (Armament.GetDesc() == nullptr) return;
    std::vector<std::wstring> sounds;
    for (Armament::Gun& gun : Armament.Guns) {
        if (!Armament.GetDesc()->IsValidGunIndex(gun.Index)) continue;
        const GunDescriptor& desc = Armament.GetGunDesc(gun);
        // The sounds are gathered before SetGunReverse can change the states they are judged by,
        // and stopped together after the loop.
        if (gun.Current.State == Armament::GS_BurstFire || gun.Next.State == Armament::GS_BurstFire)
            sounds.push_back(desc.Sound);
        SetGunReverse(gun.Index, desc.TurretNumber);
        gun.GunFlags &= ~(Armament::GunHoldsFiring | Armament::GunHoldsChanged);
        RuntimeFlags &= ~(runtime_flags::kPlayerFire | runtime_flags::kGunChanged);
    }
    GunEffectCount = 0;
    StopSoundList(sounds);
    FireFlags &= ~fire_flags::kGunAiming;
}

// Does nothing unless the armament is marked as firing, so no end callback is sent for an idle
// unit. The test has to come before StopFiring, which clears that mark.
void Unit::AbortFiring() {
    if (!(Armament.ArmamentFlags & Armament::Firing)) return;
    for (Armament::Gun& gun : Armament.Guns)
        gun.GunFlags |= Armament::GunReleased;
    StopFiring();
}

// Stops the guns that depend on where the unit faces; guns aimed by a turret carry on, and idle or
// returning guns have nothing to stop.
void Unit::StopWholeUnitGuns() {
    for (Armament::Gun& gun : Armament.Guns) {
        if (gun.Next.State != Armament::GS_Idle && gun.Next.State != Armament::GS_Reverse &&
            gun.AimingMode == 0)
            StopGun(gun.Index);
    }
}

// Unlike StopFiring, this sends no callback and stops no sounds itself.
void Unit::CancelGuns() {
    Armament.CancelAll();
    GunEffectCount = 0;
}

} // namespace objects
