// A unit's shots: bursts, muzzle effects and sounds, shells and the fire transform; the rays of
// direct shots, hits, explosions and the recoil are the shared shot code's.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/GunShots.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

// Built afresh on each call, so the dispersion factor follows the unit's experience at that
// moment. The armament's description is read here, so it must exist before any caller gets this
// far.
GunShots Unit::Shots() {
    return GunShots(*this, Armament, GetExperienceFactor(Armament.GetDesc()->DispersionDecCoef));
}

// A soldier firing from a window uses his HouseFireTransform and the base is ignored. For other
// guns the muzzle locator's transform is multiplied by the base, so the caller chooses between the
// drawn and the simulated placement.
math::mat4x4 Unit::GetGunFireTransform(const Armament::Gun& gun, const math::mat4x4& base) const {
    if (gun.GunFlags & Armament::GunFromWindow) {
        if (const auto* soldier = dynamic_cast<const Soldier*>(this))
            return soldier->HouseFireTransform;
    }
    return math::Multiply(GetLocatorTransform(GetGunFireLocator(gun.Index)), base);
}

void Unit::Fire(Armament::Gun& gun) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    FireFlags &= ~fire_flags::kGunFired;
    // Only a ground unit's gun with its burst still whole is marked, and GunFirstShotChecked keeps
    // the later calls from marking it again while it stays set. A gun of single shots is checked
    // but never becomes GunFirstOfBurst.
    if (!(gun.GunFlags & Armament::GunFirstShotChecked) && gun.BurstCount == gun.BurstShots &&
        !(GameObjectFlags & (object_flags::kAir | object_flags::kNaval))) {
        gun.GunFlags |= Armament::GunFirstShotChecked;
        if (desc.BurstShots > 1) gun.GunFlags |= Armament::GunFirstOfBurst;
    }
    if (IsInfantry()) {
        PlayFireAnimation((gun.GunFlags & Armament::GunArmed) != 0);
        FireFlags &= ~fire_flags::kInFirePosition;
        // Leaving before UpdateBurst means no round is spent while the bazooka soldier is still
        // getting into posture; his animation has already been asked for above.
        if (desc.IsBazooka && !IsInFirePosture()) return;
    }
    // UpdateBurst must stay the left operand: the burst has to advance even when nobody listens
    // for the firing callback.
    if (UpdateBurst(gun) && (Callbacks & callback_kinds::kFiring))
        OnCallback(callback_kinds::kFiring, 4, gun.Index);
}

bool Unit::UpdateBurst(Armament::Gun& gun) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // A full crew gives 1; two free seats with a coefficient of 0.25 give 1.5.
    const float seatsFactor =
        1.0f + static_cast<float>(Crew.GetFreeCount()) * desc.ReloadTimeIncCoef;
    const float factor = GetExperienceFactor(Armament.GetDesc()->BurstReloadDecCoef * seatsFactor);
    return Shots().UpdateBurst(gun, factor, [this, &gun] { Shoot(gun); });
}

void Unit::Shoot(Armament::Gun& gun) {
    // Effects start from the drawn placement, while the shell below starts from the current
    // state's, so what is drawn does not shift the shell's path.
    AttachGunParticles(gun, GetGunFireTransform(gun, GetRenderTransform()));
    ConsumeGunAmmo(gun.Index);
    if (gun.GunFlags & Armament::GunBallistic)
        CreateShell(gun, GetGunFireTransform(gun, CurrentState().Transformation.GetMatrix()));
    else
        gun.GunFlags |= Armament::GunShotInFlight;
}

void Unit::AttachGunParticles(Armament::Gun& gun, const math::mat4x4& fireTransform) {
    const GunShots shots = Shots();
    if (const partsys::ParticleSystemPtr system = shots.MakeMuzzleParticles(gun, fireTransform))
        KeepParticleSystem(system);
    // The count drops before the sound is played, so the sound code gets a gun whose burst already
    // includes this shot: 3 left has become 2.
    --gun.BurstCount;
    shots.PlayShotSound(gun, (FireFlags & kSharedBurstSoundFireFlag) != 0, GunEffectCount);
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    if (desc.RockPower > 0.0f) SetRockImpulse(GetGunFireLocator(gun.Index), desc.RockPower);
}

void Unit::CreateShell(Armament::Gun& gun, const math::mat4x4& fireTransform) {
    const UnitState& current = CurrentUnitState();
    // The shell is also handed the unit's own velocity, its forward direction times its speed per
    // tick.
    Shots().LaunchShell(gun, fireTransform, GetForwardDirection(current) * current.CurrentSpeed);
}

void Unit::SpawnExplosion(std::int32_t gunIndex, const math::vec3& point, float distance,
                          std::int32_t kind) {
    // Shots() reads through the description, so a unit without one has to leave first.
    if (Armament.GetDesc() == nullptr) return;
    Shots().SpawnExplosion(gunIndex, point, distance, kind);
}

} // namespace objects
