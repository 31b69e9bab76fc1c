// The house's own guns: the attack orders, aiming at an object or a place, the bursts with the
// garrison in the place of a crew, and the firing update with the shared shot code.
#include <algorithm>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Units/GunShots.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

using HouseFireState = GameObjectCommand::State;

constexpr std::int32_t kHouseDirectFire = 0;
constexpr std::int32_t kHouseBallisticFire = 1;
constexpr std::int32_t kHouseTurretAiming = 1;

// Works by range, so it relies on the move states lying next to each other in the enum, from
// GS_MoveToDirect to GS_MoveToBombardment.
bool IsHouseMoveToState(std::int32_t state) {
    return state >= Armament::GS_MoveToDirect && state <= Armament::GS_MoveToBombardment;
}

// A house without guns finishes a new attack order at once and fails an interrupted one.
void EndHouseOrderWithoutGuns(GameObjectCommand& order) {
    if (order.GetState() == HouseFireState::New)
        order.SetState(HouseFireState::Done);
    else if (order.GetState() == HouseFireState::Interrupted)
        order.SetState(HouseFireState::Failed);
}

// An attack order starts on its gun; the decision step waits until it ends.
void BeginHouseAttack(House& house, GameObjectCommand& order, std::int32_t state,
                      std::int32_t gun) {
    // Clearing the flags drops a kGunFinished left by an earlier burst, which could otherwise end
    // the new attack before its gun has fired.
    house.MicroAIFlags = 0;
    order.SetState(HouseFireState::Running);
    house.MicroAIState = state;
    house.CurrentGun = gun;
}

// Both a finished and an interrupted attack end as Done here; only a house without guns fails an
// interrupted order. StopFiring works on CurrentGun, the gun BeginHouseAttack chose.
void EndHouseAttack(House& house, GameObjectCommand& order) {
    house.MicroAIFlags = 0;
    house.StopFiring();
    order.SetState(HouseFireState::Done);
    house.MicroAIState = House::HouseFree;
}

} // namespace

// The description is checked first, so the guns are counted only when there is one.
bool House::HasGuns() const {
    return Armament.GetDesc() != nullptr && Armament.GetGunCount() > 0;
}

GunShots House::Shots() {
    // A house has no crew experience: the guns' own accuracy.
    return GunShots(*this, Armament, 1.0f);
}

// The result is in the house's own frame; UpdateFiring moves it into the world and FirePlace
// compares it with a point in the same frame. A bad index or a gun without fire locators gives the
// zero vector, the house's origin.
math::vec3 House::GetGunMuzzle(std::int32_t gunIndex) const {
    const std::vector<GunDescriptor>& guns = GetHouseDesc().Armament.GunDescs;
    if (gunIndex < 0 || gunIndex >= static_cast<std::int32_t>(guns.size()) ||
        guns[gunIndex].FireLocators.empty())
        return math::vec3::ZERO;
    return GetLocatorPosition(guns[gunIndex].FireLocators.front());
}

// --- the attack orders ---

void House::ExecuteAttackObject(GameObjectCommand& order, const GameObjectPtr& target,
                                const math::vec3& pointOnObject) {
    // Called repeatedly as the order moves through its states: New picks a gun, Running fires when
    // the gun is released and waits for the finished mark, and an interruption or a lost target
    // ends the attack.
    if (!HasGuns()) {
        EndHouseOrderWithoutGuns(order);
        return;
    }
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    if (order.GetState() == HouseFireState::New) {
        if (!target || !target->IsEnemy(*this)) {
            order.SetState(HouseFireState::Failed);
            return;
        }
        // The aim point is given in the target's frame. It goes through the world into the house's
        // frame, where ChooseGun is given it.
        const math::vec3 world =
            math::TransformCoord(pointOnObject, target->CurrentState().Transformation.GetMatrix());
        float required = 0.0f;
        const std::int32_t gun = Armament.ChooseGun(*target, ToOwnerFrame(world, placement),
                                                    required, true, Armament::FireRangeTest());
        // A negative index means that no gun can take the target, and the order fails without
        // changing the house's attack state.
        if (gun < 0) {
            order.SetState(HouseFireState::Failed);
            return;
        }
        BeginHouseAttack(*this, order, AttackingObject, gun);
        return;
    }
    const HouseFireState state = order.GetState();
    if (state != HouseFireState::Running && state != HouseFireState::Interrupted) return;
    // A target that is gone or no longer an enemy ends a running attack as Done, while the same
    // finding on a new order above makes it Failed.
    if (state == HouseFireState::Interrupted || !target || !target->IsEnemy(*this)) {
        EndHouseAttack(*this, order);
        return;
    }
    if (!Armament.IsValidGunIndex(CurrentGun)) return;
    Armament::Gun& gun = Armament.Guns[CurrentGun];
    // StartBurst clears GunReleased, so the calls that follow wait for the burst instead of
    // restarting it.
    if (gun.GunFlags & Armament::GunReleased) {
        FireAt(target, pointOnObject, CurrentGun);
        gun.GunFlags |= Armament::GunHoldsChanged;
    } else if (MicroAIFlags & kGunFinished) {
        // The mark is set by UpdateFiring when the target is lost and by FireGun when the burst
        // ends. It is taken down here so that it is answered once.
        MicroAIFlags &= ~kGunFinished;
        if (order.GetOrderType() == order_types::kInterface) {
            // The player's order chooses a gun again next tick and fires on.
            order.SetState(HouseFireState::New);
        } else {
            // Orders from other sources end after a single burst.
            EndHouseAttack(*this, order);
        }
    }
}

void House::ExecuteAttackPlace(GameObjectCommand& order, const math::vec3& point) {
    if (!HasGuns()) {
        EndHouseOrderWithoutGuns(order);
        return;
    }
    if (order.GetState() == HouseFireState::New) {
        float required = 0.0f;
        // The place is a world point, so it is brought into the house's frame before the guns are
        // tested against it.
        const std::int32_t gun =
            Armament.TestFire(ToOwnerFrame(point, CurrentState().Transformation.GetMatrix()),
                              required, Armament::FireRangeTest());
        if (gun < 0) {
            order.SetState(HouseFireState::Failed);
            return;
        }
        BeginHouseAttack(*this, order, AttackingPlace, gun);
        return;
    }
    const HouseFireState state = order.GetState();
    if (state != HouseFireState::Running && state != HouseFireState::Interrupted) return;
    // The finished mark is read before the released gun, so a place gets one burst per order.
    // Unlike an attack on an object, the player's order is not renewed here.
    if (state == HouseFireState::Interrupted || (MicroAIFlags & kGunFinished)) {
        EndHouseAttack(*this, order);
        return;
    }
    if (!Armament.IsValidGunIndex(CurrentGun)) return;
    Armament::Gun& gun = Armament.Guns[CurrentGun];
    if (gun.GunFlags & Armament::GunReleased) {
        FirePlace(point, CurrentGun);
        gun.GunFlags |= Armament::GunHoldsChanged;
    }
}

// --- aiming and bursts ---

void House::FireAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                   std::int32_t gunIndex) {
    if (!HasGuns() || !Armament.IsValidGunIndex(gunIndex)) return;
    // The target has to be set before StartBurst, which arms the gun for whatever it is aimed at.
    Armament.Guns[gunIndex].SetTarget(target, pointOnObject,
                                      CurrentState().Transformation.GetMatrix());
    StartBurst(gunIndex);
}

void House::FirePlace(const math::vec3& point, std::int32_t gunIndex) {
    if (!HasGuns() || !Armament.IsValidGunIndex(gunIndex)) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    // Both points are in the house's frame, so the house's own position and heading do not affect
    // the distance.
    const float distance = (GetGunMuzzle(gunIndex) - ToOwnerFrame(point, placement)).Length();
    // Direct fire comes first wherever it reaches. With a direct radius of 50 and a dead zone of
    // 30, a place at 40 is fired on directly and one at 60 ballistically; at exactly 50 the strict
    // comparison already passes to ballistic.
    if (desc.CanFireDirect && distance < desc.DirectMaxRadius) {
        gun.SetFireType(kHouseDirectFire, point, placement);
    } else if (desc.CanFireBallistic && distance > desc.BallisticDeadZone) {
        gun.SetFireType(kHouseBallisticFire, point, placement);
    } else {
        // Neither kind of fire fits the distance, so the burst is not started and the gun keeps
        // its released state.
        debug::Log(boost::wformat(L"Incorrect distance to fire (%d)") % Id);
        return;
    }
    StartBurst(gunIndex);
}

// Expects the gun to have its target or fire type already; it only loads the burst, resets the
// flags and takes hold of the turret.
void House::StartBurst(std::int32_t gunIndex) {
    if (!HasGuns() || !Armament.IsValidGunIndex(gunIndex)) return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    // BurstShots keeps the size of the burst while BurstCount runs down from it. FireGun knows the
    // first shot by the two still being equal.
    gun.BurstShots = gun.BurstCount = Armament::DrawBurstShots(Armament.GetGunDesc(gun));
    // The fire type chose direct or ballistic shots; the burst keeps that choice.
    gun.GunFlags &=
        ~(Armament::GunReleased | Armament::GunSequenceEnded | Armament::GunFirstShotChecked);
    gun.GunFlags |= Armament::GunArmed;
    // A gun may have no turret. One that has is locked for the burst, and FinishGun unlocks it.
    if (Armament::Turret* turret = Armament.GetTurret(gun)) {
        gun.AimingMode = kHouseTurretAiming;
        turret->Locked = true;
        turret->TurnToZeroFlag = false;
    }
}

// Stops only CurrentGun, the one the attack order works with.
void House::StopFiring() {
    if (!HasGuns() || !Armament.IsValidGunIndex(CurrentGun)) return;
    Armament::Gun& gun = Armament.Guns[CurrentGun];
    StopSound(Armament.GetGunDesc(gun).Sound);
    FiringTimer = 0;
    FinishGun(gun);
    // FinishGun does not raise this flag itself. Without it a later order would find a gun that
    // looks busy and would not start a burst.
    gun.GunFlags |= Armament::GunReleased;
    Armament.ArmamentFlags &= ~Armament::Firing;
}

// Lets go of target and turret, undoing what aiming and StartBurst set up. Callers that want the
// gun free for a new burst at once raise GunReleased afterwards.
void House::FinishGun(Armament::Gun& gun) {
    Armament.ArmamentFlags &= ~Armament::Firing;
    gun.TargetObject.reset();
    gun.GunFlags &= ~(Armament::GunRecoiling | Armament::GunHasTarget);
    if (Armament::Turret* turret = Armament.GetTurret(gun)) turret->Locked = false;
    gun.Release(*Armament.GetDesc(), Armament.GetGunDesc(gun).TurretNumber);
}

// --- the firing update ---

void House::UpdateFiring() {
    // The order within one update matters: lost targets are dropped first, then the armament
    // ticks, and only then are the new gun states acted upon.
    if (IsDyingOrDead() || !HasGuns()) return;
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    for (Armament::Gun& gun : Armament.Guns) {
        if (!gun.UpdateTarget(placement)) continue;
        // This refers to the gun's own pointer, which FinishGun resets, so the target has to be
        // examined before that call.
        const GameObjectPtr& target = gun.TargetObject;
        if ((!target || target->IsDyingOrDead()) && gun.Index == CurrentGun)
            MicroAIFlags |= kGunFinished;
        // A gun in the middle of its burst is left to fire it out; the others are released
        // straight away.
        if (gun.Next.State != Armament::GS_BurstFire) {
            FinishGun(gun);
            gun.GunFlags |= Armament::GunReleased;
        }
    }
    Armament.Tick(false);
    const GunShots shots = Shots();
    for (Armament::Gun& gun : Armament.Guns) {
        if (!Armament.GetDesc()->IsValidGunIndex(gun.Index)) continue;
        const std::int32_t state = gun.Next.State;
        if (state == Armament::GS_Idle) {
        } else if (IsHouseMoveToState(state) && gun.IsFireTypeState()) {
            gun.StartAiming(placement);
            Armament::Turret* turret = Armament.GetTurret(gun);
            // The flag keeps the turning sound from being started again on every update while the
            // turret moves.
            if (turret != nullptr && !turret->TurretSoundPlayingFlag) {
                PlaySound(Armament.GetGunTurret(gun)->TurnTurretSound, 0);
                turret->TurretSoundPlayingFlag = true;
            }
        } else if (state != Armament::GS_Aimed) {
            // Reached by the states that are neither idle, aimed nor a fitting move state. The gun
            // fires if its burst is not done and it is ready.
            if (!(gun.GunFlags & Armament::GunBurstDone) && Armament.IsGunReadyToFire(gun)) {
                FireGun(gun);
            } else if (state == Armament::GS_TryToFire && FiringTimer-- <= 1) {
                // The timer is compared before it is lowered: starting from 3, the gun goes back
                // to aiming on the third update spent waiting here.
                gun.Next.State = Armament::GS_Aiming;
            }
        }
        // This runs for idle guns too, because recoil and shots in flight can outlast the state
        // that caused them.
        const math::vec3 origin = GetGunMuzzle(gun.Index).Transformed(placement);
        if (shots.FollowShotsAndRecoil(gun, origin)) FinishGun(gun);
    }
}

void House::FireGun(Armament::Gun& gun) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // Holds only before the first shot, since ShootGun lowers BurstCount. The flag keeps the check
    // from repeating while the gun waits to fire.
    if (!(gun.GunFlags & Armament::GunFirstShotChecked) && gun.BurstCount == gun.BurstShots) {
        gun.GunFlags |= Armament::GunFirstShotChecked;
        if (desc.BurstShots > 1) gun.GunFlags |= Armament::GunFirstOfBurst;
    }
    // Every free place of the garrison slows the reload as a missing crew member would.
    const float factor =
        static_cast<float>(Garrison.GetFreeCount()) * desc.ReloadTimeIncCoef + 1.0f;
    // With 3 free places and a coefficient of 0.2 the factor is 1.6; a full garrison gives 1. The
    // shot itself is passed in as a callback, and a true result marks the end of the burst.
    if (!Shots().UpdateBurst(gun, factor, [this, &gun] { ShootGun(gun); })) return;
    // Attack orders follow only CurrentGun, so another gun's finished burst must not end them.
    if (gun.Index == CurrentGun) MicroAIFlags |= kGunFinished;
}

void House::ShootGun(Armament::Gun& gun) {
    const GunShots shots = Shots();
    const std::int32_t locator = Armament.GetGunDesc(gun).FireLocators.empty()
                                     ? -1
                                     : Armament.GetGunDesc(gun).FireLocators.front();
    const math::mat4x4 muzzle = GetLocatorTransform(locator);
    // The muzzle is in the house's frame. Particles are placed with the render transform, while
    // the shell below starts from the current state's placement.
    if (const partsys::ParticleSystemPtr system =
            shots.MakeMuzzleParticles(gun, math::Multiply(muzzle, GetRenderTransform())))
        KeepParticleSystem(system);
    --gun.BurstCount;
    std::int32_t effectCount = 0;
    shots.PlayShotSound(gun, false, effectCount);
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // The gun's ammunition kind picks which of the two counters the shot draws from.
    std::int32_t& counter = desc.UseAmmo == 0 ? Armament.Ammo1 : Armament.Ammo2;
    // The count stops at zero: with 3 left and 5 needed per shot it becomes 0, not -2.
    counter = std::max(counter - desc.AmmoAmount, 0);
    Armament.CheckAmmo();
    // A ballistic gun launches its shell at once. A direct shot is only marked as in flight, and
    // UpdateFiring passes the gun to FollowShotsAndRecoil later in the same update.
    if (gun.GunFlags & Armament::GunBallistic)
        shots.LaunchShell(gun, math::Multiply(muzzle, CurrentState().Transformation.GetMatrix()),
                          math::vec3::ZERO);
    else
        gun.GunFlags |= Armament::GunShotInFlight;
}

} // namespace objects
