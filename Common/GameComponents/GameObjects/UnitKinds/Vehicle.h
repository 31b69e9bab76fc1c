#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

// The unit state alone, under "UnitState".
struct VehicleState : UnitState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The unit save record alone, under "UnitSave".
class VehicleSaveState : public UnitSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A ground vehicle that is not a tank: transports, suppliers and tractors. A vehicle whose
// cargo explodes counts down a few ticks before it dies for good.
class Vehicle : public GameObjectLeaf<Vehicle, Unit, VehicleState, VehicleSaveState, VehicleDesc,
                                      descs::kVehicleLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;

    Vehicle();
    Vehicle(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Vehicle() override;

    // The unit's binding; the explosion countdown starts again at 0.
    void ReinitializeFromDesc() override;
    // Once: an amphibian in water floods; a vehicle with ammunition or more than a tenth of
    // its fuel aboard sets off its cargo and dies for good when the countdown ends; any other
    // death is the unit's, with standing remains when asked for.
    void Die(Remains remains) override;
    // The leaf's tick, then the countdown of an exploded cargo.
    void Live(std::int32_t tick) override;
    // Loaded dead off the water, its cargo blew up: how many ticks it had left to jump is not
    // stored, and it dies for good in the next one.
    void ResumeDeath() override;
    // The tank's: the hull on the cell's height and slope, then the drawn hull.
    void FixPlacement() override;
    // The tank's drawn hull across its pivots, each shaken by the terrain under the vehicle.
    void FixPlacementRender() override;
    using LeafBase::PlaceRenderTransform;
    // On a carrier's deck as a tank, but drawn at the state's height.
    void PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset) override;
    // A jumping or rocking hull keeps being drawn.
    void DoUpdateAnimation(float factor) override;
    // The jump of an exploded cargo, else the tank's rocking pose.
    void InterpolateRenderTransform(float factor) override;
    // The unit's rule, or "Follow" toward an allied unit that is not a gun.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;
    // Braking from speed or starting from standstill rocks the hull.
    void SetMovingState(UnitState& state, std::int32_t value) override;

    // Ticks left until an exploded vehicle dies for good; 0 otherwise. Neither stored nor
    // cloned.
    std::int32_t ExplosionCountdown = 0;

private:
    void ExplodeCargo();

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Vehicle, "Vehicle")
BOOST_CLASS_EXPORT_KEY2(objects::VehicleSaveState, "VehicleSave")
