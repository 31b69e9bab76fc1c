#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"

namespace objects {

struct DetonationState : GameObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class DetonationSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The short-lived object of an explosion: particles and a sound by the terrain it went off
// on, one blast a moment later, then it lives out its lifetime.
class Detonation
    : public GameObjectLeaf<Detonation, GameObject, DetonationState, DetonationSaveState,
                            DetonationDesc, descs::kDetonationLeaf> {
public:
    static constexpr std::int32_t kCategory = 1;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFogged;
    static constexpr std::uint32_t kClassFlags = 0;
    // Terrain types with an entry in the desc; those up to kLastCraterTerrain leave a crater.
    static constexpr std::int32_t kLastTerrainEntry = 12;
    static constexpr std::int32_t kLastCraterTerrain = 9;

    Detonation();
    Detonation(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Detonation() override;

    // Once, by whoever made and placed the detonation: its particles and sound, the attacker
    // credited (one whose owner has no alliance is not) and the calibre.
    void Start(const GameObjectPtr& attacker, std::int32_t terrainType, float caliber);
    // At least one tick; the lifetime grows to cover it.
    void SetTimeToDamage(std::int32_t ticks);

    void Initialize() override;
    // Only the idle sound: a detonation is placed by its maker.
    void Activate() override;
    void Live(std::int32_t tick) override;
    void Render() override {}
    void RenderShadow() override {}
    // Under the debug word's kDetonationRings: a red ring of the blast radius.
    void RenderDebugInfo(map::DebugShapeBatch& batch) override;

    GameObjectPtr Attacker;
    std::int32_t TimeToDamage = 0; // ticks; 0 or below: no (further) blast
    std::int32_t TimeToLive = 0;   // ticks; 0 or below: never by itself
    std::int32_t TerrainType = 0;
    float Caliber = -1.0f;

    // The blast on the objects its sphere reaches: each but the transient ones takes the
    // splash on the damage zones the sphere touches, credited to the attacker (the detonation
    // itself when the attacker has no alliance).
    void Splash(const std::vector<GameObjectPtr>& reached);

protected:
    // The object's, then the cause let go.
    void LeavePlay() override;

private:
    // Once, when the damage countdown runs out: the alarm, the blast on the objects the desc's
    // radius reaches, credited to the attacker, which is then let go; on terrain up to
    // kLastCraterTerrain the rails break or a crater is left.
    void Explode();
    // The units whose spheres meet the widened blast hear of the attack.
    void Alarm(float radius);
    void LeaveCrater(const DetonationDesc& desc);

    friend class boost::serialization::access;
    // "Leaf", "Attacker", "TimeToDamage", "TimeToLive", "TerrainType", "Caliber".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Detonation, "Detonation")
BOOST_CLASS_EXPORT_KEY2(objects::DetonationSaveState, "DetonationSave")
