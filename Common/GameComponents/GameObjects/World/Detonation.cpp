/*
 * Plays an explosion's particles and sound at once, then counts down to a single blast and to its
 * own end. Start picks the look from the terrain and stores attacker, terrain and calibre; Live
 * runs both countdowns; Explode uses the stored values to alarm units, splash objects and mark the
 * ground. Start has to come after Initialize, which resets the terrain and calibre. The lifetime
 * is kept no shorter than the blast delay, so the object doesn't expire before it explodes.
 */
#include "Common/GameComponents/GameObjects/World/Detonation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

// A null object counts as having no alliance; otherwise the owner's alliance decides, with 0
// meaning none.
bool DetonationHasAlliance(const GameObjectPtr& object) {
    return object && object->GetPlayer()->AllianceId != 0;
}

// Detonations, effects, projectiles and triggers take no blast.
bool DetonationIsTransient(const map::MapObject& object) {
    return object.GetCategory() == 1;
}

} // namespace

Detonation::Detonation() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Detonation::Detonation(const std::wstring& descName, std::int32_t id,
                       const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Detonation::~Detonation() {
    Attacker.reset();
}

void Detonation::Initialize() {
    LeafBase::Initialize();
    // A fifth of a second: at 20 ticks per second the blast comes on the 4th tick. The lifetime is
    // raised to match, so a desc lifetime of 0 becomes 4 here.
    TimeToDamage = static_cast<std::int32_t>(GameTimer::Instance().GetTicksPerSecond() * 0.2f);
    TimeToLive = std::max(TimeToDamage, static_cast<const DetonationDesc&>(GetDesc()).TimeToLive);
    TerrainType = 0;
    Caliber = -1.0f;
}

void Detonation::Activate() {
    PlaySound(GetDesc().Sounds.IdleSound, 1);
}

void Detonation::Start(const GameObjectPtr& attacker, std::int32_t terrainType, float caliber) {
    const auto& desc = static_cast<const DetonationDesc&>(GetDesc());
    const int draw = math::GetGameRandom().Next(32767);
    // Types 0 to 12 use the desc's entry for that terrain; others, such as the 14 a bridge passes,
    // use the object particles and sound. This test also keeps the index into Terrains in range.
    const bool terrainEntry = terrainType >= 0 && terrainType <= kLastTerrainEntry;
    const std::vector<std::wstring>& particles =
        terrainEntry ? desc.Terrains[terrainType].ParticleSystems : desc.ObjectParticles;
    const std::wstring& sound = terrainEntry ? desc.Terrains[terrainType].Sound : desc.ObjectSound;
    if (!particles.empty()) {
        // The draw is wrapped to the list: 10 with three names picks index 1. An empty name means
        // no particles, though the sound still plays.
        const std::wstring& name = particles[static_cast<std::size_t>(draw) % particles.size()];
        if (!name.empty()) {
            partsys::ParticleSystemPtr system =
                PartSysManager::Instance().CreateParticleSystem(name);
            system->SetTransform(CurrentState().Transformation.GetMatrix());
            AttachParticleSystem(system);
        }
    }
    PlaySound(sound, 1);
    Caliber = caliber;
    TerrainType = terrainType;
    // Without an alliance the attacker is not stored and the owner stays as it was; Explode then
    // credits the detonation itself.
    if (DetonationHasAlliance(attacker)) {
        Attacker = attacker;
        SetPlayer(attacker->GetPlayer());
    }
    RenderFlags |= render_flags::kShown;
}

void Detonation::SetTimeToDamage(std::int32_t ticks) {
    // A delay of 0 would mean no blast at all in Live, so the least is 1. A delay of 10 also lifts
    // a lifetime of 4 to 10.
    TimeToDamage = std::max(ticks, 1);
    TimeToLive = std::max(TimeToLive, TimeToDamage);
}

void Detonation::Live(std::int32_t tick) {
    LeafBase::Live(tick);
    // The blast goes before the lifetime check, so when both run out on the same tick it explodes
    // first and then dies. A counter already at 0 is left alone, which keeps the blast from
    // repeating.
    if (TimeToDamage > 0 && --TimeToDamage == 0) Explode();
    if (TimeToLive > 0 && --TimeToLive == 0) Die(Remains::Without);
}

void Detonation::Explode() {
    // Set before Alarm and Splash, since both pass the attacker on.
    if (!DetonationHasAlliance(Attacker)) Attacker = this;
    const auto& desc = static_cast<const DetonationDesc&>(GetDesc());
    map::GameMap& gameMap = map::GameMap::Instance();
    // Units are alarmed even if the radius is zero and nothing can be damaged.
    Alarm(desc.Radius);
    if (std::fabs(desc.Radius) > math::EPSILON) {
        map::GameMap::ObjectList touched;
        gameMap.FindObjectsTouchingSphere(GetPosition(), desc.Radius, touched,
                                          &DetonationIsTransient);
        std::vector<GameObjectPtr> reached;
        reached.reserve(touched.size());
        for (const map::MapObjectPtr& object : touched)
            reached.push_back(AsGameObject(object));
        Splash(reached);
    }
    // Lets go of the attacker as soon as it is credited; when the detonation stood in for it, this
    // also ends its reference to itself.
    Attacker.reset();
    // Types 10 to 12 have their own particles but leave no crater, and 13 and above have neither.
    // The check also guards the Terrains index in LeaveCrater.
    if (TerrainType >= 0 && TerrainType <= kLastCraterTerrain) LeaveCrater(desc);
}

void Detonation::Alarm(float radius) {
    constexpr float kAlarmMargin = 12.0f;
    const math::vec3 centre = GetPosition();
    map::GameMap::ObjectList alarmed;
    // The margin rules for small blasts and doubling for large ones: radius 5 alarms out to 17,
    // radius 20 out to 40, and the two meet at 12.
    map::GameMap::Instance().FindObjectsInSphere(
        centre, std::max(radius + kAlarmMargin, 2.0f * radius), alarmed);
    for (const map::MapObjectPtr& object : alarmed) {
        if (Unit* unit = AsUnit(AsGameObject(object).get())) unit->ReactToAttack(Attacker, centre);
    }
}

void Detonation::LeaveCrater(const DetonationDesc& desc) {
    math::RandomGenerator& random = math::GetGameRandom();
    float size = desc.DecalSize;
    // Spreads the size to either side of the desc's value. The same size then serves for both the
    // rails and the decal.
    if (desc.DecalSizeDispersion > 0.0f) size += random.NextSignedFloat(desc.DecalSizeDispersion);
    const math::vec3 centre = GetPosition();
    map::GameMap& gameMap = map::GameMap::Instance();
    // Where rails break, no crater decal is added.
    if (gameMap.BreakRails(centre, size)) return;
    const std::vector<std::wstring>& decals = desc.Terrains[TerrainType].DecalDescs;
    const int draw = random.Next(32767);
    if (decals.empty()) return;
    const std::wstring& name = decals[static_cast<std::size_t>(draw) % decals.size()];
    if (name.empty()) return;
    // A random turn of up to half a circle either way keeps repeated craters from looking alike.
    const float angle = random.NextSignedFloat(math::PI);
    // A broken decal desc costs the crater, not the blast.
    try {
        gameMap.AddDecal(name, centre, size, angle);
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect DecalDesc(%s) in %s!") % name % DescName);
    }
}

void Detonation::Splash(const std::vector<GameObjectPtr>& reached) {
    const auto& desc = static_cast<const DetonationDesc&>(GetDesc());
    const float radius = desc.Radius;
    if (std::fabs(radius) <= math::EPSILON) return;
    const math::vec3 centre = GetPosition();
    // Repeats the fallback of Explode because Splash is public and can be called without it. The
    // local pointer also holds the attacker for the whole loop.
    const GameObjectPtr attacker = DetonationHasAlliance(Attacker) ? Attacker : GameObjectPtr(this);
    std::vector<models::Model::DamageZoneHit> zones;
    for (const GameObjectPtr& object : reached) {
        if (IsTransientObject(*object)) continue;
        // Only objects that report a hit are splashed. The zones can be empty even then, a case
        // Bridge::OnSplashHit handles by its bounding box.
        if (object->CollectDamageZoneHits(centre, radius, zones))
            object->OnSplashHit(attacker, desc.Damage, Caliber, zones, centre, radius);
    }
}

void Detonation::LeavePlay() {
    LeafBase::LeavePlay();
    // A detonation taken out of play before its blast would otherwise keep its attacker
    // referenced.
    Attacker.reset();
}

void Detonation::RenderDebugInfo(map::DebugShapeBatch& batch) {
    static constexpr std::uint32_t kRingColour = 0xFFFF0000;
    if (!(DebugFlags() & debug_flags::kDetonationRings)) return;
    batch.AddRing(static_cast<const DetonationDesc&>(GetDesc()).Radius, kRingColour, GetPosition());
}

template <class Archive>
void DetonationState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void DetonationSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

template <class Archive>
void Detonation::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& poly::LeafItem<LeafBase>(*this);
    // The attacker and both countdowns are stored, so a detonation saved before its blast can
    // still go off with the right credit after loading.
    ar& make_nvp("Attacker", Attacker);
    ar& make_nvp("TimeToDamage", TimeToDamage);
    ar& make_nvp("TimeToLive", TimeToLive);
    ar& make_nvp("TerrainType", TerrainType);
    ar& make_nvp("Caliber", Caliber);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::DetonationState)
HV3_INSTANTIATE_SERIALIZE(objects::DetonationSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Detonation::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Detonation)
