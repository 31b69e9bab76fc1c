#pragma once
// The shots of a gun, shared by every object that fires one (units and houses): the muzzle
// effects and the sound of a burst, the shell of a ballistic gun, the ray of a direct shot with
// its dispersion and flight time, hits and explosions, and the barrel's recoil.
#include <cstdint>
#include <functional>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

namespace partsys {
class ParticleSystem;
}

namespace objects {

class GameObject;
struct GunDescriptor;

class GunShots {
public:
    // Explosion kinds of hits (below them the terrain types 0..9).
    enum HitKind : std::int32_t {
        kHitUnit = 10,
        kHitHouse = 11,
        kHitAircraftTarget = 12,
        kHitOtherObject = 14
    };

    // owner: the attacker of every hit and explosion; spreadFactor scales the guns' Accuracy
    // (a crew's experience; 1 where there is none).
    GunShots(GameObject& owner, Armament& armament, float spreadFactor);

    // The burst of a gun: while shots remain, every ReloadTime ticks one shot; when the last
    // one is out the burst timer is burstTimerFactor × BurstReloadTime. True when the burst
    // is over (the gun then recoils).
    bool UpdateBurst(Armament::Gun& gun, float burstTimerFactor,
                     const std::function<void()>& shoot) const;
    // The muzzle particle system of this shot at the transform (in turn or at random among
    // the gun's); null when the gun has none or it cannot be made (logged).
    boost::intrusive_ptr<partsys::ParticleSystem>
    MakeMuzzleParticles(Armament::Gun& gun, const math::mat4x4& fireTransform) const;
    // The shot sound: once per single shot, once per burst for a burst. Guns sharing a sound
    // keep one copy running for all of them (effectCount counts them).
    void PlayShotSound(Armament::Gun& gun, bool shared, std::int32_t& effectCount) const;
    // A ballistic gun's shell from the fire transform toward the gun's target, with the
    // dispersion; the shell desc that cannot be made is logged.
    void LaunchShell(Armament::Gun& gun, const math::mat4x4& fireTransform,
                     const math::vec3& launchVelocity) const;
    // The shots in flight and the recoil of one gun, after its shots of this tick; origin:
    // the gun's fire locator (world). True when its firing sequence ends now (once, when the
    // recoil of the last shot is over; the gun is marked so).
    bool FollowShotsAndRecoil(Armament::Gun& gun, const math::vec3& origin) const;
    // A stray shot explodes where it ends; a gun that names no detonation leaves nothing.
    void SpawnExplosion(std::int32_t gunIndex, const math::vec3& point, float distance,
                        std::int32_t kind) const;
    float GetSpread(const GunDescriptor& desc, float distance) const;

private:
    // The end (world) of a direct shot at the aim point, with its dispersion.
    math::vec3 ComputeShotEnd(Armament::Gun& gun, const math::vec3& origin,
                              const math::vec3& aimPoint) const;
    // False while the shot is still in flight.
    bool ResolveShot(Armament::Gun& gun, const math::vec3& origin) const;
    bool ResolveAirShot(Armament::Gun& gun, const math::vec3& origin) const;
    // The ray of a shot: what it hits, after the flight time, takes the hit and the explosion;
    // true when anything was hit, even while the shot is in flight.
    bool TestHit(Armament::Gun& gun, const math::vec3& start, const math::vec3& end,
                 bool aircraftTarget, bool& landed) const;
    void UpdateRecoil(Armament::Gun& gun) const;

    GameObject& owner_;
    Armament& armament_;
    float spreadFactor_;
};

} // namespace objects
