// The stored form of an armament: guns and turrets with their states, timers in seconds and
// turret angles in degrees.
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

namespace objects {

namespace {

// GunFire: whether a target object follows.
constexpr std::int32_t kGunFireAtObject = 1;
constexpr std::int32_t kGunFireAtPlace = 2;

// A tick count stored as float seconds.
template <class Archive>
void ArmamentTimerItem(Archive& ar, const char* name, std::int32_t& ticks) {
    // On saving this is the value written; on loading the archive overwrites it and only then are
    // the ticks set.
    float seconds = units::TicksToSeconds(ticks);
    ar& boost::serialization::make_nvp(name, seconds);
    if constexpr (Archive::is_loading::value) ticks = units::SecondsToTicks(seconds);
}

} // namespace

template <class Archive>
void Armament::GunState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Comes first because it decides, for the reader as for the writer, whether the recoil items
    // follow. Reading an idle state leaves the recoil fields as they were.
    ar& make_nvp("State", State);
    if (State != GS_Idle) {
        ar& make_nvp("RecoilSpeed", RecoilSpeed);
        ar& make_nvp("RecoilAmount", RecoilAmount);
        ar& make_nvp("DelayFlag", DelayFlag);
    }
    ar& make_nvp("StockTurnAngle", StockTurnAngle);
    ar& make_nvp("FireType", FireType);
}

template <class Archive>
void Armament::Gun::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    constexpr bool loading = Archive::is_loading::value;
    ar& make_nvp("GunState", Current);
    // An idle gun stores its state alone. When one is read, the timers, flags and target already
    // in the object are not touched.
    if (Current.State != GS_Idle) {
        ArmamentTimerItem(ar, "ReloadTimer", ReloadTimer);
        ArmamentTimerItem(ar, "DelayTimer", DelayTimer);
        ArmamentTimerItem(ar, "WaitingCommandTimer", WaitingCommandTimer);
        ArmamentTimerItem(ar, "ExplosionTimer", ExplosionTimer);
        ar& make_nvp("ExplosionPoint", ExplosionPoint);
        ar& make_nvp("GunFlags", GunFlags);
        ar& make_nvp("TurnPosition", TurnPosition);
        ArmamentTimerItem(ar, "BurstTimer", BurstTimer);
        ar& make_nvp("BurstCount", BurstCount);
        ar& make_nvp("BurstShots", BurstShots);
        ar& make_nvp("AimingMode", AimingMode);
        // On loading this first value comes from the target the gun held before; the archive
        // replaces it before the branch below is taken.
        std::int32_t gunFire = TargetObject ? kGunFireAtObject : kGunFireAtPlace;
        ar& make_nvp("GunFire", gunFire);
        if (gunFire == kGunFireAtObject) {
            ar& make_nvp("TargetObject", TargetObject);
            ar& make_nvp("PointOnObject", PointOnObject);
        } else if (loading) {
            // Without this a gun read as firing at a place would keep following an object it held
            // earlier.
            TargetObject.reset();
        }
        ar& make_nvp("TargetPosition", TargetPosition);
    }
    // Next has no item of its own. Tick and UpdateTarget go by Next, so a restored gun would
    // otherwise carry on from a stale state.
    if (loading) Next = Current;
}

template <class Archive>
void Armament::Turret::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("TurnToZeroFlag", TurnToZeroFlag);
    ar& make_nvp("Locked", Locked);
    ar& make_nvp("TurretSoundPlayingFlag", TurretSoundPlayingFlag);
    float degrees = units::RadiansToDegrees(TurnAngle);
    ar& make_nvp("TurnAngle", degrees);
    // Both angles take the stored value, so Animate finds no turn to show after a restore.
    if constexpr (Archive::is_loading::value)
        TurnAngle = NextTurnAngle = units::DegreesToRadians(degrees);
}

template <class Archive>
void Armament::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    auto guns = poly::Collection(Guns);
    ar& make_nvp("Guns", guns);
    // The guns have been read by this point, so loading and saving take the same way out. The
    // turrets, flags and counters then keep their present values.
    if (Guns.empty()) return;
    auto turrets = poly::Collection(Turrets);
    ar& make_nvp("Turrets", turrets);
    ar& make_nvp("ArmamentFlags", ArmamentFlags);
    ar& make_nvp("Ammo1", Ammo1);
    ar& make_nvp("Ammo2", Ammo2);
}

} // namespace objects

// The serialize bodies are templates defined in a source file, so they have to be instantiated
// here for other sources to link against them.
HV3_INSTANTIATE_SERIALIZE(objects::Armament::GunState)
HV3_INSTANTIATE_SERIALIZE(objects::Armament::Gun)
HV3_INSTANTIATE_SERIALIZE(objects::Armament::Turret)
HV3_INSTANTIATE_SERIALIZE(objects::Armament)
