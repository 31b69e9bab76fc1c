/*
 * Carries a gun's fire from the timer to the impact. UpdateBurst counts ticks and runs the
 * caller's shoot function for each shot. FollowShotsAndRecoil then traces the gun's direct shots,
 * again from call to call until their flight time is over, and after that moves the barrel. The
 * steps hand over to each other through GunFlags and gun.Next: the end of a burst sets the flag
 * that lets the recoil run, and the end of the recoil sets the one that lets the sequence end.
 */
#include "Common/GameComponents/GameObjects/Units/GunShots.h"

#include <cmath>
#include <exception>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/ShellObject.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

constexpr std::int32_t kGunShotUnitCategory = 0;
// How far a direct shot's path bows up over its length.
constexpr float kGunShotArc = 0.07f;
// Share of the dispersion that goes into height: a radius of 10 moves the end up or down by 2 at
// most.
constexpr float kGunShotRiseFactor = 0.2f;

float GunShotGroundHeight(const math::vec3& point) {
    // Preset to the point's own height, which stands as the answer if the map writes none.
    float height = point.y;
    map::GameMap::Instance().GetGroundHeight(point, height);
    return height;
}

} // namespace

GunShots::GunShots(GameObject& owner, Armament& armament, float spreadFactor)
    : owner_(owner), armament_(armament), spreadFactor_(spreadFactor) {}

// The radius grows in proportion to the distance: at 200 with an Accuracy of 0.05 and a factor of
// 1 it is 10, with a factor of 0.5 it is 5. A larger Accuracy therefore means a wider scatter.
float GunShots::GetSpread(const GunDescriptor& desc, float distance) const {
    return distance * desc.Accuracy * spreadFactor_;
}

// The shoot function has to lower BurstCount, since nothing here does and the burst would not end
// otherwise. With a ReloadTime of 3 and a timer of 0 the first call shoots, then the timer runs 2,
// 1, 0 and the third call after it shoots again. With no shots left the call goes straight to the
// recoil flags.
bool GunShots::UpdateBurst(Armament::Gun& gun, float burstTimerFactor,
                           const std::function<void()>& shoot) const {
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    if (gun.BurstCount > 0) {
        if (--gun.ReloadTimer <= 0) {
            shoot();
            if (gun.BurstCount > 0) {
                gun.ReloadTimer = desc.ReloadTime;
            } else {
                // The fraction is dropped: 0.5 of a BurstReloadTime of 25 gives 12. ReloadTimer
                // goes to 0 so that the first shot of the next burst does not wait.
                gun.BurstTimer = static_cast<std::int32_t>(
                    burstTimerFactor * static_cast<float>(desc.BurstReloadTime));
                gun.ReloadTimer = 0;
            }
        }
        if (gun.BurstCount > 0) {
            // Cleared so that FollowShotsAndRecoil does not drop the gun's target between two
            // shots of one burst.
            gun.GunFlags &= ~Armament::GunBurstDone;
            gun.Next.DelayFlag = true;
            return false;
        }
    }
    gun.GunFlags |= Armament::GunBurstDone | Armament::GunRecoiling;
    gun.GunFlags &= ~Armament::GunFromWindow;
    gun.Next.DelayFlag = false;
    return true;
}

partsys::ParticleSystemPtr GunShots::MakeMuzzleParticles(Armament::Gun& gun,
                                                         const math::mat4x4& fireTransform) const {
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    if (desc.Particles.empty()) return nullptr;
    const std::int32_t count = static_cast<std::int32_t>(desc.Particles.size());
    std::int32_t chosen = 0;
    if (desc.DirectOrder) {
        // A cursor outside the list starts again at 0; three systems play as 0, 1, 2, 0. The
        // cursor moves on even when the chosen name turns out to be empty.
        chosen = gun.ParticleCursor >= 0 && gun.ParticleCursor < count ? gun.ParticleCursor : 0;
        gun.ParticleCursor = chosen + 1 < count ? chosen + 1 : 0;
    } else {
        chosen = math::GetGameRandom().Next(count);
    }
    const std::wstring& name = desc.Particles[chosen];
    if (name.empty()) return nullptr;
    try {
        const partsys::ParticleSystemPtr system =
            PartSysManager::Instance().CreateParticleSystem(name);
        system->SetTransform(fireTransform);
        return system;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect partsysname(%s): %s") % owner_.DescName % name);
    }
    return nullptr;
}

void GunShots::PlayShotSound(Armament::Gun& gun, bool shared, std::int32_t& effectCount) const {
    constexpr std::int32_t kAttached = 0;
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    if (desc.BurstShots < 2) {
        owner_.PlaySound(desc.Sound, kAttached);
        return;
    }
    if (gun.BurstCount > 0 && (gun.GunFlags & Armament::GunFirstOfBurst)) {
        // With two guns sharing a sound, the first starts it and makes the count 1, the second
        // only makes it 2. As their bursts end the count falls to 1 and then to 0, and just the
        // last one stops the sound.
        if (!shared || effectCount == 0) owner_.PlaySound(desc.Sound, kAttached);
        if (shared) ++effectCount;
        gun.GunFlags &= ~Armament::GunFirstOfBurst;
    }
    if (gun.BurstCount <= 0) {
        if (shared) --effectCount;
        if (!shared || effectCount <= 0) {
            owner_.StopSound(desc.Sound);
            effectCount = 0;
        }
        gun.GunFlags &= ~(Armament::GunAutoFire | Armament::GunFirstOfBurst);
    }
}

void GunShots::LaunchShell(Armament::Gun& gun, const math::mat4x4& fireTransform,
                           const math::vec3& launchVelocity) const {
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    try {
        Transformation place;
        place.SetMatrix(fireTransform);
        const GameObjectPtr object = CreateGameObject(desc.ShellDesc, place);
        object->Activate();
        if (object->GetLeafId() == descs::kShellLeaf) {
            auto& shell = static_cast<ShellObject&>(*object);
            math::RandomGenerator& random = math::GetGameRandom();
            const math::vec3 start = shell.CurrentState().Transformation.GetPosition();
            const float r =
                random.NextFloat(1.0f) * GetSpread(desc, (start - gun.TargetPosition).Length());
            const float b = random.NextSignedFloat(math::PI);
            math::vec3 aim = gun.TargetPosition;
            aim.x += std::cos(b) * r;
            aim.z += std::sin(b) * r;
            aim.y = GunShotGroundHeight(aim);
            math::vec3 direction(aim.x - start.x, 0.0f, aim.z - start.z);
            const float across = direction.Length();
            // A target straight above or below leaves almost no horizontal part, which must not be
            // divided by its length; the check further down guards the whole direction likewise.
            if (across > math::EPSILON) direction = direction * (1.0f / across);
            direction.y = std::sin(desc.StockBallisticAngle);
            const float length = direction.Length();
            direction = length > math::EPSILON ? direction * (1.0f / length) : math::vec3();
            if (desc.DetonationDesc.empty())
                debug::Log(boost::wformat(L"Empty ExplosionDesc for(%s)") % owner_.DescName);
            shell.Launch(&owner_, desc.DetonationDesc, direction, aim, launchVelocity);
        }
        // Reached only if nothing above threw, so a shell that failed halfway does not enter the
        // map.
        map::GameMap::Instance().AddObject(object);
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect ShellDesc(%s) for Gun(%i)") % desc.ShellDesc %
                   gun.Index);
    }
}

bool GunShots::FollowShotsAndRecoil(Armament::Gun& gun, const math::vec3& origin) const {
    // The shots of this tick and those still in flight.
    if ((gun.Next.State == Armament::GS_BurstFire || (gun.GunFlags & Armament::GunBurstDone)) &&
        (gun.GunFlags & Armament::GunShotInFlight)) {
        // GunHasTarget stays until the burst is done, so its later shots are still traced by the
        // kind of target. Without the flag a shot is traced as a ground shot, whatever
        // TargetObject holds.
        if (gun.GunFlags & Armament::GunHasTarget) {
            const bool resolved = gun.TargetObject && IsFlyingAircraft(*gun.TargetObject)
                                      ? ResolveAirShot(gun, origin)
                                      : ResolveShot(gun, origin);
            if (resolved && (gun.GunFlags & Armament::GunBurstDone))
                gun.GunFlags &= ~(Armament::GunShotInFlight | Armament::GunHasTarget);
        } else {
            ResolveShot(gun, origin);
        }
    }
    // The sequence ends once, when the recoil of its last shot is over.
    if (!(gun.GunFlags & Armament::GunRecoiling)) return false;
    UpdateRecoil(gun);
    if (!(gun.GunFlags & Armament::GunReleased) || (gun.GunFlags & Armament::GunSequenceEnded) ||
        gun.Next.State == Armament::GS_Aiming || gun.Next.State == Armament::GS_Ready)
        return false;
    gun.GunFlags |= Armament::GunSequenceEnded;
    return true;
}

math::vec3 GunShots::ComputeShotEnd(Armament::Gun& gun, const math::vec3& origin,
                                    const math::vec3& aimPoint) const {
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    // While GunAimFixed is set, the point kept from before is used and aimPoint is ignored;
    // SpawnExplosion clears the flag.
    if (!(gun.GunFlags & Armament::GunAimFixed)) gun.ExplosionPoint = aimPoint;
    math::RandomGenerator& random = math::GetGameRandom();
    const float r =
        random.NextFloat(1.0f) * GetSpread(desc, (gun.ExplosionPoint - origin).Length());
    // The angle a turns the offset around the vertical axis and b tilts it. The values are drawn
    // anew on each call, so a shot still in flight gets another end each time it is traced.
    const float a = random.NextSignedFloat(math::PI);
    const float b = random.NextSignedFloat(math::PI);
    return gun.ExplosionPoint + math::vec3(r * std::cos(b) * std::cos(a),
                                           kGunShotRiseFactor * r * std::sin(b),
                                           r * std::cos(b) * std::sin(a));
}

bool GunShots::ResolveShot(Armament::Gun& gun, const math::vec3& origin) const {
    const math::vec3 end = ComputeShotEnd(gun, origin, gun.TargetPosition);
    const math::vec3 path = end - origin;
    const float length = path.Length();
    // 0 for a level shot, 1 for a vertical one. A level path of 100 is raised by 7 at its middle,
    // a vertical one not at all.
    const float upward = length > math::EPSILON ? std::fabs(path.y / length) : 0.0f;
    const math::vec3 middle =
        (origin + end) * 0.5f + math::vec3(0.0f, (1.0f - upward) * length * kGunShotArc, 0.0f);
    // The second leg runs on through the end, so the shot can still strike what lies behind it.
    // For a level path of 100, middle is at 50 and 7 up, beyond at 200 and 14 down.
    const math::vec3 beyond = end + (end - middle) * 2.0f;
    bool landed = true;
    if (!TestHit(gun, origin, middle, false, landed) &&
        !TestHit(gun, middle, beyond, false, landed)) {
        // Without a hit on either leg landed stays true. An explosion follows just where the
        // ground reaches up to beyond; a shot that ends in the air leaves none.
        const float height = GunShotGroundHeight(beyond);
        if (height >= beyond.y)
            SpawnExplosion(gun.Index, math::vec3(beyond.x, height, beyond.z), 0.0f,
                           map::GameMap::Instance().GetTerrainType(beyond));
    }
    // A hit still in flight keeps the shot to resolve.
    if (landed) gun.GunFlags &= ~Armament::GunShotInFlight;
    return landed;
}

bool GunShots::ResolveAirShot(Armament::Gun& gun, const math::vec3& origin) const {
    const math::vec3 end = ComputeShotEnd(gun, origin, gun.TargetPosition);
    bool landed = true;
    // The ray is straight, without the bow of a ground shot, and a miss explodes in the air at the
    // end point.
    if (!TestHit(gun, origin, end, true, landed))
        SpawnExplosion(gun.Index, end, (end - origin).Length(), kHitAircraftTarget);
    if (landed) gun.GunFlags &= ~Armament::GunShotInFlight;
    return landed;
}

bool GunShots::TestHit(Armament::Gun& gun, const math::vec3& start, const math::vec3& end,
                       bool aircraftTarget, bool& landed) const {
    map::MapObjectPtr object(&owner_);
    int part = -1;
    math::vec3 point = end;
    if (!map::GameMap::Instance().Raycast(start, point, object, part, map::NearTrees::PassThrough))
        return false;
    const float distance = (point - start).Length();
    // On false the hit is reported but nothing is applied; damage and explosion wait for a later
    // call. The distance counts from start, which on the second leg of a ground shot is the middle
    // of its path.
    landed = gun.StartDelay(distance);
    if (!landed) return true;
    std::int32_t kind = 0;
    if (object && object->GetId() != 0) {
        const GunDescriptor& desc = armament_.GetGunDesc(gun);
        const GameObjectPtr hit = AsGameObject(object);
        hit->OnDirectHit(&owner_, desc.Damage, desc.Caliber, part, point, distance);
        // An aircraft target decides before what was struck does: a house in the way of such a
        // shot still gives kHitAircraftTarget.
        kind = aircraftTarget                          ? kHitAircraftTarget
               : hit->Category == kGunShotUnitCategory ? kHitUnit
               : hit->GetLeafId() == descs::kHouseLeaf ? kHitHouse
                                                       : kHitOtherObject;
    } else {
        kind = aircraftTarget ? kHitAircraftTarget : map::GameMap::Instance().GetTerrainType(point);
    }
    SpawnExplosion(gun.Index, point, distance, kind);
    return true;
}

void GunShots::SpawnExplosion(std::int32_t gunIndex, const math::vec3& point, float distance,
                              std::int32_t kind) const {
    if (!armament_.IsValidGunIndex(gunIndex) || armament_.GetDesc() == nullptr ||
        !armament_.GetDesc()->IsValidGunIndex(gunIndex))
        return;
    Armament::Gun& gun = armament_.Guns[gunIndex];
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    // The aim point of the shot is free again for the next one, exploding or not.
    gun.GunFlags &= ~Armament::GunAimFixed;
    if (desc.DetonationDesc.empty()) {
        debug::Log(boost::wformat(L"Empty ExplosionDesc for(%s)") % owner_.DescName);
        return;
    }
    try {
        Transformation place;
        place.Set(point, math::vec3::UNIT_Y, 0.0f);
        const GameObjectPtr object = CreateGameObject(desc.DetonationDesc, place);
        if (object->GetLeafId() == descs::kDetonationLeaf) {
            auto& detonation = static_cast<Detonation&>(*object);
            detonation.Start(&owner_, kind, desc.Caliber);
            // The delay is cut to a whole number: a distance of 150 at a Speed of 700 gives 1500 /
            // 700, so 2. Without a positive Speed there is no division and no time is set.
            if (desc.Speed > 0.0f)
                detonation.SetTimeToDamage(
                    static_cast<std::int32_t>(10.0f * distance / desc.Speed));
        }
        object->Activate();
        map::GameMap::Instance().AddObject(object);
    } catch (const common::exception& error) {
        debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s): %s") % desc.DetonationDesc %
                   error.GetText());
    } catch (const std::exception& error) {
        debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s): %s") % desc.DetonationDesc %
                   error.what());
    } catch (...) {
        debug::Log(boost::wformat(L"Incorrect ExplosionDesc(%s)") % desc.DetonationDesc);
    }
}

void GunShots::UpdateRecoil(Armament::Gun& gun) const {
    const GunDescriptor& desc = armament_.GetGunDesc(gun);
    const Armament::GunState& current = gun.Current;
    const float elapsed =
        static_cast<float>(owner_.NextState().Epoch - owner_.CurrentState().Epoch);
    // The amount is below 0 while the barrel is displaced, and passing above 0 means it is back at
    // rest, which ends the recoil.
    const float amount = current.RecoilAmount + elapsed * current.RecoilSpeed;
    if (amount > 0.0f) {
        gun.Next.RecoilAmount = gun.Next.RecoilSpeed = 0.0f;
        gun.GunFlags &= ~Armament::GunRecoiling;
        gun.GunFlags |= Armament::GunReleased;
    } else {
        gun.Next.RecoilAmount = amount;
        // The new speed uses the Current amount, not the one just computed. From an amount of -2,
        // a speed of -1 and a RecoilSpring of 0.5, one unit of time gives an amount of -3 and a
        // speed of -1 + 1 = 0.
        gun.Next.RecoilSpeed =
            current.RecoilSpeed < 0.0f
                ? current.RecoilSpeed - current.RecoilAmount * desc.RecoilSpring
                : (desc.RecoilSpeed - current.RecoilAmount * desc.RecoilSpring) * 0.3f;
    }
    armament_.ArmamentFlags |= Armament::BarrelsMoved;
}

} // namespace objects
