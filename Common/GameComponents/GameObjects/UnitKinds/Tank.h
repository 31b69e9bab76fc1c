#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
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
class Tank
    : public GameObjectLeaf<Tank, Unit, TankState, TankSaveState, TankDesc, descs::kTankLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    // Pivots whose positions draw the two tracks.
    static constexpr std::int32_t kTrackPivots[2] = {0, 3};

    Tank();
    Tank(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Tank() override;

    // The unit's binding, then one stopped track system per pivot.
    void ReinitializeFromDesc() override;
    // The hull on the cell's height and slope, an amphibian in water at its waterline; then
    // the drawn hull.
    void FixPlacement() override;
    // The drawn hull across the ground under its four pivots; off the map it follows the state
    // and the placement stays pending.
    void FixPlacementRender() override;
    using LeafBase::PlaceRenderTransform;
    // On a carrier's deck: the hull on the higher of ground and deck, drawn across the pivots.
    void PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset) override;
    // A running rock keeps the hull drawn; a hull that moved or rocks leaves track marks.
    void DoUpdateAnimation(float factor) override;
    // Between the drawn placements, swayed by a running rock.
    void InterpolateRenderTransform(float factor) override;
    // Turret or body, one draw of two of the game generator.
    std::int32_t GetEffectLocator() const override;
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
    // Each track leaves one mark where its pivot has moved far enough since the last.
    void EmitTrackParticles();

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Tank, "Tank")
BOOST_CLASS_EXPORT_KEY2(objects::TankSaveState, "TankSave")
