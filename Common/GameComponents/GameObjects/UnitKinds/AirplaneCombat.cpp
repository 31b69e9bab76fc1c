// The airplane's weapons: guns strafing on the dive of an attack pass, bombs falling inside the
// release circle, and the free fire at enemies in reach while it flies. Its guns never turn:
// a gun fires where its locator points.
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/GunDescriptor.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

namespace objects {

namespace {

constexpr std::int32_t kBomberType = 2;
// A strafing gun opens fire once it points this straight at the target, and stops when it
// points away beyond the second bound.
constexpr float kStrafeStartCosine = 0.98f;
constexpr float kStrafeStopCosine = 0.9f;
// The free fire looks this many alarm ranges out, with a gun within 60 degrees of the target.
constexpr float kFreeFireRangeFactor = 3.0f;
constexpr float kFreeFireFacing = 0.5f;
// Bombs are aimed this far straight down from their locator.
constexpr float kBombDrop = 1000.0f;
// Flags a burst clears when it is armed by the pass, and those it sets.
constexpr std::uint32_t kPassBurstCleared =
    Armament::GunBurstDone | Armament::GunBallistic | Armament::GunSequenceEnded;
constexpr std::uint32_t kPassBurstSet = Armament::GunArmed | Armament::GunFirstOfBurst;

bool IsGunArmed(const Armament::Gun& gun) {
    return (gun.GunFlags & Armament::GunArmed) != 0;
}

// The burst runs out after the shot under way.
void StopPassBurst(Armament::Gun& gun) {
    gun.BurstCount = 1;
    gun.BurstShots = 1;
    gun.GunFlags &= ~(Armament::GunArmed | Armament::GunSequenceEnded);
}

void StartPassBurst(Armament::Gun& gun, std::int32_t shots) {
    gun.Next.State = Armament::GS_Aimed;
    gun.GunFlags &= ~kPassBurstCleared;
    gun.GunFlags |= kPassBurstSet;
    gun.BurstCount = shots;
    gun.BurstShots = shots;
}

} // namespace

math::mat4x4 Airplane::GetGunLocatorWorld(std::int32_t gunIndex) const {
    return math::Multiply(GetLocatorTransform(GetGunFireLocator(gunIndex)),
                          CurrentState().Transformation.GetMatrix());
}

void Airplane::StopPassGuns() {
    for (Armament::Gun& gun : Armament.Guns) {
        if (IsGunArmed(gun)) StopPassBurst(gun);
    }
}

bool Airplane::UpdateAttackWeapons(std::int32_t legs) {
    const std::int32_t bombGun = GetBombGun();
    if (legs <= 1) {
        // The last leg: the guns finish the shot under way.
        for (Armament::Gun& gun : Armament.Guns) {
            if (gun.Index == bombGun || !IsGunArmed(gun)) continue;
            gun.BurstCount = 1;
            gun.BurstShots = 1;
            gun.GunFlags &= ~Armament::GunSequenceEnded;
        }
        if (Armament.GetGunCount() == 0) return true;
        if ((MovingFlags & kBombsReleasedFlag) && bombGun >= 0 &&
            !IsGunArmed(Armament.Guns[bombGun]))
            return true;
    }
    if (legs == 2 && GetAirplaneDesc().AirplaneType != kBomberType) Strafe(bombGun);
    if (legs == 3) ClearFollowUnit();
    if (legs < 3 && bombGun >= 0) ReleaseBombs(bombGun);
    if (bombGun >= 0 && IsGunArmed(Armament.Guns[bombGun])) {
        const math::mat4x4 locator = GetGunLocatorWorld(bombGun);
        Armament.Guns[bombGun].SetPosition(locator.GetTranslation() -
                                           math::TransformNormal(math::vec3::UNIT_Y, locator) *
                                               kBombDrop);
    }
    return false;
}

void Airplane::Strafe(std::int32_t bombGun) {
    const math::vec3 toward =
        math::Normalized(PatrolCentre - CurrentState().Transformation.GetPosition());
    for (Armament::Gun& gun : Armament.Guns) {
        if (gun.Index == bombGun || !Armament.GetDesc()->IsValidGunIndex(gun.Index)) continue;
        const float facing = math::Dot(
            toward, math::TransformNormal(math::vec3::UNIT_X, GetGunLocatorWorld(gun.Index)));
        if (!IsGunArmed(gun)) {
            if (facing > kStrafeStartCosine)
                StartPassBurst(gun, Armament.GetAmmoOf(Armament.GetGunDesc(gun)));
        } else if (facing < kStrafeStopCosine) {
            StopPassBurst(gun);
        }
        if (IsGunArmed(gun)) gun.SetPosition(PatrolCentre);
    }
}

void Airplane::ReleaseBombs(std::int32_t bombGun) {
    Armament::Gun& gun = Armament.Guns[bombGun];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // Once per pass, and only over the target.
    if ((MovingFlags & kBombsReleasedFlag) || (Armament.ArmamentFlags & Armament::Firing) ||
        IsGunArmed(gun) || Armament.GetAmmoOf(desc) <= 0 || !IsInsidePatrolCircle())
        return;
    MovingFlags |= kBombsReleasedFlag;
    Armament.ArmamentFlags |= Armament::Firing;
    StartPassBurst(gun, desc.BurstShots);
}

void Airplane::SearchAndAttack() {
    if (CheckMicroAITimeout != 0 || GetHolder() || (MovingFlags & kBombsReleasedFlag) ||
        !HasLongPath())
        return;
    const float range = kFreeFireRangeFactor * GetUnitDesc().AlarmRange;
    const math::vec3 position = NextState().Transformation.GetPosition();
    const Player& owner = *GetPlayer();
    const std::int32_t bombGun = GetBombGun();
    GameObjectPtr best;
    std::int32_t bestGun = -1;
    float bestScore = 0.0f;
    owner.ForEachVisibleEnemyNear(position, range, false, [&](const GameObjectPtr& object) {
        if (!object || object->IsDyingOrDead() ||
            (object->GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) ||
            !object->IsEnemyOf(owner))
            return;
        const math::vec3 offset = object->GetPosition() - position;
        const float distanceSquared = offset.LengthSquared();
        if (distanceSquared > range * range) return;
        const float score = ScoreTarget(*object, distanceSquared);
        if (!(score > bestScore)) return;
        const math::vec3 toward = math::Normalized(math::vec3(offset.x, 0.0f, offset.z));
        for (const Armament::Gun& gun : Armament.Guns) {
            if (gun.Index == bombGun) continue;
            math::vec3 axis =
                math::TransformNormal(math::vec3::UNIT_X, GetGunLocatorWorld(gun.Index));
            axis.y = 0.0f;
            if (math::Dot(math::Normalized(axis), toward) < kFreeFireFacing) continue;
            best = object;
            bestGun = gun.Index;
            bestScore = score;
            break;
        }
    });
    if (!best) {
        MicroAITarget.reset();
        return;
    }
    MicroAITarget = best;
    AimGunAt(best, best->GetBoundingBox().Origin, bestGun);
}

void Airplane::AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                        std::int32_t gunIndex) {
    if (!target || !Armament.IsValidGunIndex(gunIndex)) return;
    Armament.Guns[gunIndex].SetTarget(target, pointOnObject,
                                      CurrentState().Transformation.GetMatrix());
    StartReload(gunIndex);
}

} // namespace objects
