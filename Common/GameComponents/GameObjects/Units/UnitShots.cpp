// A unit's shots: bursts, muzzle effects and sounds, shells, the ray of a direct shot with its
// dispersion and flight time, hits and explosions, and the barrel's recoil.
#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/ShellObject.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

constexpr int kShotDetonationLeaf = 5;
constexpr int kShotHouseLeaf = 8;
constexpr int kShotShellLeaf = 12;
// How far a direct shot's path bows up over its length.
constexpr float kShotArc = 0.07f;
constexpr float kShotRiseFactor = 0.2f;

float ShotGroundHeight(const math::vec3& point) {
    float height = point.y;
    map::GameMap::Instance().GetGroundHeight(point, height);
    return height;
}

} // namespace

float Unit::GetShotSpread(const GunDescriptor& desc, float distance) const {
    return distance * desc.Accuracy * GetExperienceFactor(Armament.GetDesc()->DispersionDecCoef);
}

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
    if (!(gun.GunFlags & Armament::GunFirstShotChecked) && gun.BurstCount == gun.BurstShots &&
        !(GameObjectFlags & (object_flags::kAir | object_flags::kNaval))) {
        gun.GunFlags |= Armament::GunFirstShotChecked;
        if (desc.BurstShots > 1) gun.GunFlags |= Armament::GunFirstOfBurst;
    }
    if (IsInfantry()) {
        PlayFireAnimation((gun.GunFlags & Armament::GunArmed) != 0);
        FireFlags &= ~fire_flags::kInFirePosition;
        if (desc.IsBazooka && !IsInFirePosture()) return;
    }
    if (UpdateBurst(gun) && (Callbacks & callback_kinds::kFiring))
        OnCallback(callback_kinds::kFiring, 4, gun.Index);
}

bool Unit::UpdateBurst(Armament::Gun& gun) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    if (gun.BurstCount > 0) {
        if (--gun.ReloadTimer <= 0) {
            Shoot(gun);
            if (gun.BurstCount > 0) {
                gun.ReloadTimer = desc.ReloadTime;
            } else {
                const float seatsFactor =
                    1.0f + static_cast<float>(Crew.GetFreeCount()) * desc.ReloadTimeIncCoef;
                const float factor =
                    GetExperienceFactor(Armament.GetDesc()->BurstReloadDecCoef * seatsFactor);
                gun.BurstTimer =
                    static_cast<std::int32_t>(factor * static_cast<float>(desc.BurstReloadTime));
                gun.ReloadTimer = 0;
            }
        }
        if (gun.BurstCount > 0) {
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

void Unit::Shoot(Armament::Gun& gun) {
    AttachGunParticles(gun, GetGunFireTransform(gun, GetRenderTransform()));
    ConsumeGunAmmo(gun.Index);
    if (gun.GunFlags & Armament::GunBallistic)
        CreateShell(gun, GetGunFireTransform(gun, CurrentState().Transformation.GetMatrix()));
    else
        gun.GunFlags |= Armament::GunShotInFlight;
}

void Unit::AttachGunParticles(Armament::Gun& gun, const math::mat4x4& fireTransform) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    if (!desc.Particles.empty()) {
        const std::int32_t count = static_cast<std::int32_t>(desc.Particles.size());
        std::int32_t chosen = 0;
        if (desc.DirectOrder) {
            chosen = gun.ParticleCursor >= 0 && gun.ParticleCursor < count ? gun.ParticleCursor : 0;
            gun.ParticleCursor = chosen + 1 < count ? chosen + 1 : 0;
        } else {
            chosen = math::GetGameRandom().Next(count);
        }
        const std::wstring& name = desc.Particles[chosen];
        if (!name.empty()) {
            try {
                const partsys::ParticleSystemPtr system =
                    PartSysManager::Instance().CreateParticleSystem(name);
                system->SetTransform(fireTransform);
                KeepParticleSystem(system);
            } catch (const std::exception&) {
                debug::Log(boost::wformat(L"Incorrect partsysname(%s): %s") % DescName % name);
            }
        }
    }
    --gun.BurstCount;
    PlayGunSound(gun, desc);
    if (desc.RockPower > 0.0f) SetRockImpulse(GetGunFireLocator(gun.Index), desc.RockPower);
}

void Unit::PlayGunSound(Armament::Gun& gun, const GunDescriptor& desc) {
    constexpr std::int32_t kAttached = 0;
    if (desc.BurstShots < 2) {
        PlaySound(desc.Sound, kAttached);
        return;
    }
    const bool shared = (FireFlags & kSharedBurstSoundFireFlag) != 0;
    if (gun.BurstCount > 0 && (gun.GunFlags & Armament::GunFirstOfBurst)) {
        // Guns sharing a sound keep one copy of it running for all of them.
        if (!shared || GunEffectCount == 0) PlaySound(desc.Sound, kAttached);
        if (shared) ++GunEffectCount;
        gun.GunFlags &= ~Armament::GunFirstOfBurst;
    }
    if (gun.BurstCount <= 0) {
        if (shared) --GunEffectCount;
        if (!shared || GunEffectCount <= 0) {
            StopSound(desc.Sound);
            GunEffectCount = 0;
        }
        gun.GunFlags &= ~(Armament::GunAutoFire | Armament::GunFirstOfBurst);
    }
}

void Unit::CreateShell(Armament::Gun& gun, const math::mat4x4& fireTransform) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    try {
        Transformation place;
        place.SetMatrix(fireTransform);
        const GameObjectPtr object = CreateGameObject(desc.ShellDesc, place);
        object->Activate();
        if (object->GetLeafId() == kShotShellLeaf) {
            auto& shell = static_cast<ShellObject&>(*object);
            math::RandomGenerator& random = math::GetGameRandom();
            const math::vec3 start = shell.CurrentState().Transformation.GetPosition();
            const float r =
                random.NextFloat(1.0f) * GetShotSpread(desc, (start - gun.TargetPosition).Length());
            const float b = random.NextSignedFloat(math::PI);
            math::vec3 aim = gun.TargetPosition;
            aim.x += std::cos(b) * r;
            aim.z += std::sin(b) * r;
            aim.y = ShotGroundHeight(aim);
            math::vec3 direction(aim.x - start.x, 0.0f, aim.z - start.z);
            const float across = direction.Length();
            if (across > math::EPSILON) direction = direction * (1.0f / across);
            direction.y = std::sin(desc.StockBallisticAngle);
            const float length = direction.Length();
            direction = length > math::EPSILON ? direction * (1.0f / length) : math::vec3();
            if (desc.DetonationDesc.empty())
                debug::Log(boost::wformat(L"Empty ExplosionDesc for(%s)") % DescName);
            const UnitState& current = CurrentUnitState();
            shell.Launch(this, desc.DetonationDesc, direction, aim,
                         GetForwardDirection(current) * current.CurrentSpeed);
        }
        map::GameMap::Instance().AddObject(object);
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect ShellDesc(%s) for Gun(%i)") % desc.ShellDesc %
                   gun.Index);
    }
}

void Unit::ComputeShotPoints(Armament::Gun& gun, const math::vec3& aimPoint, math::vec3& origin,
                             math::vec3& end) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    origin = math::TransformCoord(GetLocatorPosition(GetGunFireLocator(gun.Index)),
                                  CurrentState().Transformation.GetMatrix());
    if (!(gun.GunFlags & Armament::GunAimFixed)) gun.ExplosionPoint = aimPoint;
    math::RandomGenerator& random = math::GetGameRandom();
    const float r =
        random.NextFloat(1.0f) * GetShotSpread(desc, (gun.ExplosionPoint - origin).Length());
    const float a = random.NextSignedFloat(math::PI);
    const float b = random.NextSignedFloat(math::PI);
    end = gun.ExplosionPoint + math::vec3(r * std::cos(b) * std::cos(a),
                                          kShotRiseFactor * r * std::sin(b),
                                          r * std::cos(b) * std::sin(a));
}

bool Unit::ResolveShot(Armament::Gun& gun) {
    math::vec3 origin;
    math::vec3 end;
    ComputeShotPoints(gun, gun.TargetPosition, origin, end);
    const math::vec3 path = end - origin;
    const float length = path.Length();
    const float upward = length > math::EPSILON ? std::fabs(path.y / length) : 0.0f;
    const math::vec3 middle =
        (origin + end) * 0.5f + math::vec3(0.0f, (1.0f - upward) * length * kShotArc, 0.0f);
    const math::vec3 beyond = end + (end - middle) * 2.0f;
    bool landed = true;
    if (!TestHit(gun, origin, middle, false, landed) &&
        !TestHit(gun, middle, beyond, false, landed)) {
        const float height = ShotGroundHeight(beyond);
        if (height >= beyond.y)
            SpawnExplosion(gun.Index, math::vec3(beyond.x, height, beyond.z), 0.0f,
                           map::GameMap::Instance().GetTerrainType(beyond));
    }
    // A hit still in flight keeps the shot to resolve.
    if (landed) gun.GunFlags &= ~Armament::GunShotInFlight;
    return landed;
}

bool Unit::ResolveAirShot(Armament::Gun& gun) {
    math::vec3 origin;
    math::vec3 end;
    ComputeShotPoints(gun, gun.TargetPosition, origin, end);
    bool landed = true;
    if (!TestHit(gun, origin, end, true, landed))
        SpawnExplosion(gun.Index, end, (end - origin).Length(), kHitAircraftTarget);
    if (landed) gun.GunFlags &= ~Armament::GunShotInFlight;
    return landed;
}

bool Unit::TestHit(Armament::Gun& gun, const math::vec3& start, const math::vec3& end,
                   bool aircraftTarget, bool& landed) {
    map::MapObjectPtr object(this);
    int part = -1;
    math::vec3 point = end;
    if (!map::GameMap::Instance().Raycast(start, point, object, part, map::NearTrees::PassThrough))
        return false;
    const float distance = (point - start).Length();
    landed = gun.StartDelay(distance);
    if (!landed) return true;
    std::int32_t kind = 0;
    if (object && object->GetId() != 0) {
        const GunDescriptor& desc = Armament.GetGunDesc(gun);
        const GameObjectPtr hit = AsGameObject(object);
        hit->OnDirectHit(this, desc.Damage, desc.Caliber, part, point, distance);
        kind = aircraftTarget                       ? kHitAircraftTarget
               : hit->Category == 0                 ? kHitUnit
               : hit->GetLeafId() == kShotHouseLeaf ? kHitHouse
                                                    : kHitOtherObject;
    } else {
        kind = aircraftTarget ? kHitAircraftTarget : map::GameMap::Instance().GetTerrainType(point);
    }
    SpawnExplosion(gun.Index, point, distance, kind);
    return true;
}

void Unit::SpawnExplosion(std::int32_t gunIndex, const math::vec3& point, float distance,
                          std::int32_t kind) {
    if (!Armament.IsValidGunIndex(gunIndex) || Armament.GetDesc() == nullptr ||
        !Armament.GetDesc()->IsValidGunIndex(gunIndex))
        return;
    Armament::Gun& gun = Armament.Guns[gunIndex];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // The aim point of the shot is free again for the next one, exploding or not.
    gun.GunFlags &= ~Armament::GunAimFixed;
    if (desc.DetonationDesc.empty()) {
        debug::Log(boost::wformat(L"Empty ExplosionDesc for(%s)") % DescName);
        return;
    }
    try {
        Transformation place;
        place.Set(point, math::vec3::UNIT_Y, 0.0f);
        const GameObjectPtr object = CreateGameObject(desc.DetonationDesc, place);
        if (object->GetLeafId() == kShotDetonationLeaf) {
            auto& detonation = static_cast<Detonation&>(*object);
            detonation.Start(this, kind, desc.Caliber);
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

void Unit::UpdateRecoil(Armament::Gun& gun) {
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    const Armament::GunState& current = gun.Current;
    const float elapsed = static_cast<float>(NextState().Epoch - CurrentState().Epoch);
    const float amount = current.RecoilAmount + elapsed * current.RecoilSpeed;
    if (amount > 0.0f) {
        gun.Next.RecoilAmount = gun.Next.RecoilSpeed = 0.0f;
        gun.GunFlags &= ~Armament::GunRecoiling;
        gun.GunFlags |= Armament::GunReleased;
    } else {
        gun.Next.RecoilAmount = amount;
        gun.Next.RecoilSpeed =
            current.RecoilSpeed < 0.0f
                ? current.RecoilSpeed - current.RecoilAmount * desc.RecoilSpring
                : (desc.RecoilSpeed - current.RecoilAmount * desc.RecoilSpring) * 0.3f;
    }
    Armament.ArmamentFlags |= Armament::BarrelsMoved;
}

} // namespace objects
