#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace partsys {
class ParticleSystem;
}

namespace objects {

// The unit state alone, under "UnitState".
struct TankState : UnitState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The unit save record alone, under "UnitSave".
class TankSaveState : public UnitSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The tracked armoured unit: a unit whose hull draws track marks at its pivots "pivot_a" and
// "pivot_d" through the desc's "TrackParticles" system.
class Tank : public GameObjectLeaf<Tank, Unit, TankState, TankSaveState, TankDesc, 18> {
public:
    static constexpr std::int32_t kCategory = 0;
    // Pivots whose positions draw the two tracks.
    static constexpr std::int32_t kTrackPivots[2] = {0, 3};

    Tank();
    Tank(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Tank() override;

    // The unit's binding, then one stopped track system per pivot.
    void ReinitializeFromDesc() override;
    // An amphibian in water floods (once); any other death is the unit's, with standing
    // remains when asked for.
    void Die(Remains remains) override;
    // The unit's rule, or "Follow" toward an allied unit that is not a gun.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;
    // Braking from speed or starting from standstill rocks the hull.
    void SetMovingState(UnitState& state, std::int32_t value) override;

    // Neither is stored nor cloned: both are made again from the desc.
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>> TrackSystems;
    std::vector<math::vec3> TrackPositions;

private:
    void CreateTrackSystems();

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Tank, "Tank")
BOOST_CLASS_EXPORT_KEY2(objects::TankSaveState, "TankSave")
